// The download window: a small modal window that stands on the screen while one gage's page
// is fetched. Its embedded browser Web1 loads the request URL outside the visible area; the
// user sees the station, the progress in percent and two buttons that give up the gage or
// the whole run. When the page is complete the window copies its text to the in-process
// clipboard and hides. Its outcome: g_blnWebErr (the gage was given up) and the run state's
// g_blnCancel (the run is to end).
//
// A busy service's answer (429, 502, 503, 504) and a failure before any answer are tried
// again as the retry settings say, after a wait the window shows ("Waiting 4 s: the service
// is busy (503)"); both buttons work while it waits. With the features interface the window
// follows the pages' next links to the end and leaves the rdb page text of all of them on the
// clipboard, the days in order.
//
// lblQuota shows what the service's answers say of its request quota. When the quota is used
// up the window sends nothing: it gives up the gage as not visited, or, when the user asked to
// wait for the quota, counts the wait down and goes on (both buttons work while it waits).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "retrieval/continuous_pages.h"
#include "retrieval/features_pages.h"
#include "retrieval/service_setting.h"
#include "toolkit/browser.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

namespace durv {

// The image shown by Image1 (a Qt resource of durv_retrieval_resources).
inline constexpr const char* kSplashImage = ":/durv/retrieval/splash.png";

class frmSplash : public ui::Form {
public:
    frmSplash();

    // Write-only properties.
    void URL(std::string vNewValue) { url_ = std::move(vNewValue); }
    void Gage(std::string vNewValue) { gage_ = std::move(vNewValue); }
    // The gages URL asks for together (features' daily values): each feature goes to its own
    // site's days. None or one: Gage alone.
    void Sites(std::vector<std::string> vNewValue) { sites_ = std::move(vNewValue); }
    // The interface URL asks; rdb unless set. With features, URL is the first page's.
    void Interface(ServiceInterface vNewValue) { interface_ = vNewValue; }
    // The period URL asks for, which bounds how many pages the features interface may send.
    void Period(std::string beginDate, std::string endDate) {
        beginDate_ = std::move(beginDate);
        endDate_ = std::move(endDate);
    }
    // The series URL asks for, whose unit the features' pages must give; daily mean discharge
    // unless set.
    void Series(SeriesChoice vNewValue) { series_ = std::move(vNewValue); }
    // For a continuous series: the first page of each window of the period, in order, and
    // the most readings the period may hold. The window fetches them all, one after another.
    void Windows(std::vector<std::string> urls, std::int64_t maxRecords) {
        windowUrls_ = std::move(urls);
        maxRecords_ = maxRecords;
    }
    // The Accept header sent with every page (none unless set).
    void Accept(std::string vNewValue) { accept_ = std::move(vNewValue); }
    // The most features a page of the server may hold, when it says: a 400 that names limit is
    // tried once more with it.
    void LargestLimit(std::optional<int> vNewValue) { largestLimit_ = vNewValue; }

    // With the features interface: keep the pages captured for takePages() (the continuous
    // record's for takeContinuous()) instead of leaving their rdb page text on the clipboard.
    void KeepPages(bool vNewValue) { keepPages_ = vNewValue; }
    // The pages the window captured and kept; none when it kept none.
    std::unique_ptr<FeaturesPages> takePages() { return std::move(keptPages_); }
    std::unique_ptr<ContinuousPages> takeContinuous() { return std::move(keptContinuous_); }

    bool g_blnWebErr = false;
    // Why the gage was given up, in words for the user; empty when it was not.
    const std::string& failureText() const { return failure_; }
    // The HTTP status of the page captured (0 when the browser does not say): an error page
    // the service answered with is captured like any other, and the reader rejects it.
    int httpStatus() const { return httpStatus_; }
    // Who sent the error page captured when that may not have been the service (a proxy's
    // words, see ui::IWebBrowser::errorPageSender); empty: the service.
    const std::string& errorPageSender() const { return errorPageSender_; }
    // The gage was given up because the service's request quota is used up: nothing of it was
    // asked for that the service would answer. failureText() says until when.
    bool quotaUsedUp() const { return quotaUsedUp_; }
    // The gage was given up because a features page held what was not asked for (or could
    // not be right): the page came, DURV refused it.
    bool refused() const { return refused_; }
    // Of gages asked together: a feature of a site not asked for came, so the server did not
    // take the list of sites as one.
    bool listRefused() const { return listRefused_; }
    // Features of days outside the period that the pages held and that were left out.
    std::int64_t outsidePeriod() const { return outsidePeriod_; }

    // The caption of lblProg for a progress notification (maximum above 0): the percentage
    // in the shortest form of up to 15 significant digits, then " % Complete".
    static std::string progressCaption(std::int64_t progress, std::int64_t progressMax);

protected:
    void onLoad() override;
    void onUnload() override;

private:
    // Handlers of the browser's notifications and the buttons.
    void Web1_ProgressChange(std::int64_t progress, std::int64_t progressMax);
    void Web1_NavigateError(const std::string& description);
    void cmdCancelGage_Click();
    void cmdCancelAll_Click();
    void giveUpGage(std::string why);
    // Before a request: true when it may go out now; else the window waits for the quota
    // (and then navigates) or has given up the gage.
    bool quotaAllowsRequest();
    void showQuota();

    void navigate();  // one try of the current page
    void pageComplete();
    void copyPage();  // select-all, clear the clipboard, copy
    void featuresPageComplete();
    void continuousPageComplete();
    // A 400 that names limit, tried again once with the server's largest limit; false when not.
    bool retryWithLargestLimit();
    void captured();
    // Tries the current page again after a wait when the reason allows another try; false
    // when it was the last.
    bool tryAgain(const std::optional<std::string>& reason, const std::string& retryAfter);
    void waitTick();
    void stopWaiting();

    std::string url_;
    std::string gage_;
    std::vector<std::string> sites_;
    ServiceInterface interface_ = ServiceInterface::Rdb;
    std::string beginDate_, endDate_;
    SeriesChoice series_;
    std::vector<std::string> windowUrls_;
    std::int64_t maxRecords_ = 0;
    std::string failure_;
    int httpStatus_ = 0;
    std::string errorPageSender_;
    bool quotaUsedUp_ = false;
    bool refused_ = false;
    bool listRefused_ = false;
    std::int64_t outsidePeriod_ = 0;
    std::string accept_;
    std::optional<int> largestLimit_;
    bool limitRetried_ = false;  // the 400 naming limit was tried again once
    std::unique_ptr<ui::IWebBrowser> web1_;

    std::string currentUrl_;  // the page being fetched: URL, or a next page of the features
    int tries_ = 0;           // of the current page
    std::unique_ptr<FeaturesPages> pages_;
    std::unique_ptr<ContinuousPages> continuous_;
    bool keepPages_ = false;
    std::unique_ptr<FeaturesPages> keptPages_;
    std::unique_ptr<ContinuousPages> keptContinuous_;
    std::unique_ptr<ui::ITimer> wait_;
    std::chrono::milliseconds waitLeft_{0};
    std::string waitReason_;

public:
    // The controls, public as a form's controls are: scripts and tests reach them by member,
    // so that a renamed control does not compile rather than fail at run time.
    ui::Label& Label1;
    ui::Picture& Image1;
    ui::Label& lblProg;
    ui::Label& lblGageID;
    ui::CommandButton& cmdCancelGage;
    ui::CommandButton& cmdCancelAll;
    ui::EmbeddedArea& Web1Area;
    ui::Label& lblQuota;
};

}  // namespace durv
