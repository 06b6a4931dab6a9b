// The download window.
#include "retrieval/frmSplash.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "gis/error.h"
#include "gis/value.h"
#include "retrieval/discharge_url.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_quota.h"
#include "toolkit/page_prefetch.h"
#include "runstate/modGlobals.h"
#include "toolkit/clipboard.h"

namespace durv {

namespace {
constexpr const char* kAgency = "USGS";
using std::chrono::milliseconds;
}  // namespace

frmSplash::frmSplash()
    : ui::Form("frmSplash", "Retrieving Data", 2784, 3120),
      Label1(add<ui::Label>("Label1", "Retrieving DURV Data", ui::Rect{240, 120, 2295, 375})),
      Image1(add<ui::Picture>("Image1", kSplashImage, ui::Rect{240, 480, 2295, 1050})),
      lblProg(add<ui::Label>("lblProg", "0 % Complete", ui::Rect{240, 1680, 2175, 255})),
      lblGageID(add<ui::Label>("lblGageID", "Station ID", ui::Rect{240, 2040, 2175, 255})),
      cmdCancelGage(add<ui::CommandButton>("cmdCancelGage", "Cancel Current Gage", ui::Rect{240, 2400, 1095, 495}, 0)),
      cmdCancelAll(add<ui::CommandButton>("cmdCancelAll", "Cancel All Gages", ui::Rect{1440, 2400, 1095, 495}, 1)),
      // Below the client area's bottom edge: the page itself is never seen.
      Web1Area(add<ui::EmbeddedArea>("Web1", ui::Rect{960, 3600, 855, 495})),
      // Below the buttons: empty until an answer says what the quota leaves.
      lblQuota(add<ui::Label>("lblQuota", "", ui::Rect{240, 2910, 2295, 210})) {
    Label1.setBold(true);
    cmdCancelGage.onClick = [this] { cmdCancelGage_Click(); };
    cmdCancelAll.onClick = [this] { cmdCancelAll_Click(); };
}

void frmSplash::onLoad() {
    try {
        g_blnWebErr = false;
        failure_.clear();
        httpStatus_ = 0;
        errorPageSender_.clear();
        quotaUsedUp_ = false;
        showQuota();
        refused_ = false;
        listRefused_ = false;
        outsidePeriod_ = 0;
        limitRetried_ = false;
        g_blnCancel = true;  // until the page is captured or the gage given up
        lblGageID.setCaption("Station ID " + gage_);
        web1_ = ui::newWebBrowser();
        web1_->onProgressChange = [this](std::int64_t p, std::int64_t m) { Web1_ProgressChange(p, m); };
        web1_->onNavigateError = [this](const std::string& description) { Web1_NavigateError(description); };
        currentUrl_ = url_;
        tries_ = 0;
        pages_.reset();
        continuous_.reset();
        keptPages_.reset();
        keptContinuous_.reset();
        if (interface_ == ServiceInterface::Features && series_.collection == SeriesCollection::Continuous) {
            std::vector<std::string> windows = windowUrls_.empty() ? std::vector<std::string>{url_} : windowUrls_;
            continuous_ = std::make_unique<ContinuousPages>(kAgency, gage_, std::move(windows), maxRecords_, series_);
        } else if (interface_ == ServiceInterface::Features) {
            pages_ = std::make_unique<FeaturesPages>(kAgency, sites_.size() > 1 ? sites_ : std::vector<std::string>{gage_},
                                                     url_, featuresLimitsForPeriod(beginDate_, endDate_), series_,
                                                     beginDate_, endDate_);
        }
        if (!url_.empty()) navigate();
    } catch (const HostError& e) {
        giveUpGage(e.description());
    }
}

void frmSplash::onUnload() {
    stopWaiting();
    wait_.reset();
    // The browser goes with the window: nothing of this page arrives any more.
    if (web1_) {
        web1_->onProgressChange = nullptr;
        web1_->onNavigateError = nullptr;
        web1_->stop();
        web1_.reset();
    }
}

std::string frmSplash::progressCaption(std::int64_t progress, std::int64_t progressMax) {
    // In double precision throughout: any page size gives a percentage, none overflows.
    const double percent = static_cast<double>(progress) * 100.0 / static_cast<double>(progressMax);
    return valueText(Value{percent}) + " % Complete";
}

void frmSplash::showQuota() { lblQuota.setCaption(quotaLeftText()); }

bool frmSplash::quotaAllowsRequest() {
    // A page fetched ahead went out while the quota took it; it is not asked again.
    if (const auto* pool = ui::PagePrefetch::current(); pool && pool->hasStarted(currentUrl_)) return true;
    const auto now = QuotaClock::now();
    const auto wait = quotaWait(now);
    if (!wait) return true;
    if (durv::quotaUsedUp(now) && !waitForQuota()) {
        quotaUsedUp_ = true;
        giveUpGage(quotaUsedUpText(*quotaUsedUpUntil(now)));
        return false;
    }
    // Pacing: the quota takes requests again soon, or the user waits for its next window.
    if (!wait_) wait_ = ui::newTimer();
    waitLeft_ = *wait;
    waitReason_ = durv::quotaUsedUp(now) ? quotaUsedUpText(now + *wait) : "the service's request quota is spent for now";
    --tries_;  // the try after the wait is the same try
    waitTick();
    return false;
}

void frmSplash::navigate() {
    ++tries_;
    if (!quotaAllowsRequest()) return;
    // The key goes to the service's own address only, never to a host a page links to.
    const std::string& key = serviceApiKey();
    const bool ownService = !key.empty() && urlOrigin(currentUrl_) == urlOrigin(serviceBaseAddress());
    web1_->setRequestHeader(kApiKeyHeader, ownService ? key : std::string());
    if (!accept_.empty()) web1_->setRequestHeader("Accept", accept_);
    web1_->navigate(currentUrl_);
}

void frmSplash::Web1_ProgressChange(std::int64_t progress, std::int64_t progressMax) {
    if (progressMax <= 0) return;
    try {
        // The features' label counts records or pages, not the bytes of one page.
        if (!pages_ && !continuous_) lblProg.setCaption(progressCaption(progress, progressMax));
        if (web1_ && web1_->readyState() == ui::READYSTATE_COMPLETE && progress == progressMax) pageComplete();
    } catch (const HostError& e) {
        giveUpGage(e.description());
    }
}

void frmSplash::pageComplete() {
    const int status = web1_->httpStatus();
    showQuota();
    // Refused because the quota is used up: not a busy service to try again in a moment.
    if (status == 429 && durv::quotaUsedUp(QuotaClock::now())) {
        --tries_;
        return navigate();
    }
    // A busy answer through a proxy says who gave it when that may not be the service.
    auto reason = retryReasonForStatus(status);
    if (const std::string sender = web1_->errorPageSender(); reason && status != 429 && !sender.empty())
        reason = sender + " answered " + statusText(status);
    if (tryAgain(reason, web1_->retryAfter())) return;
    httpStatus_ = status;
    errorPageSender_ = status >= 400 ? web1_->errorPageSender() : std::string();
    if (pages_ && status < 400) return featuresPageComplete();
    if (continuous_ && status < 400) return continuousPageComplete();
    if (pages_ && status == 400 && retryWithLargestLimit()) return;
    // The page, or the service's error page after the last try, goes to the clipboard whole.
    copyPage();
    captured();
}

void frmSplash::copyPage() {
    web1_->execWB(ui::OLECMDID_SELECTALL, ui::OLECMDEXECOPT_DODEFAULT);
    ui::clipboard().clear();
    web1_->execWB(ui::OLECMDID_COPY, ui::OLECMDEXECOPT_DODEFAULT);
}

bool frmSplash::retryWithLargestLimit() {
    if (limitRetried_) return false;
    copyPage();
    const std::string body = ui::clipboard().text();
    if (body.find("limit") == std::string::npos) return false;
    // The largest number the server's words name below the limit asked for (its API document
    // may say more than it takes), else the largest limit that document declares.
    const auto at = currentUrl_.find("limit=");
    const long asked = at == std::string::npos ? 0 : std::strtol(currentUrl_.c_str() + at + 6, nullptr, 10);
    std::optional<int> largest;
    {
        for (std::size_t i = 0; i < body.size();) {
            if (!std::isdigit(static_cast<unsigned char>(body[i]))) {
                ++i;
                continue;
            }
            const long n = std::strtol(body.c_str() + i, nullptr, 10);
            if (n >= 1 && n < asked && (!largest || n > *largest)) largest = static_cast<int>(n);
            while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i;
        }
    }
    if (!largest && largestLimit_ && *largestLimit_ < asked) largest = largestLimit_;
    if (!largest) return false;
    limitRetried_ = true;
    currentUrl_ = withLimit(currentUrl_, *largest);
    tries_ = 0;
    navigate();
    return true;
}

void frmSplash::featuresPageComplete() {
    copyPage();
    std::string next;
    try {
        next = pages_->addPage(ui::clipboard().text());
    } catch (const HostError&) {
        refused_ = true;
        listRefused_ = pages_->listRefused();
        throw;
    }
    outsidePeriod_ = pages_->outsidePeriod();
    if (const auto matched = pages_->numberMatched(); matched && *matched > 0)
        lblProg.setCaption(progressCaption(std::min(pages_->records(), *matched), *matched));
    else
        lblProg.setCaption(std::to_string(pages_->pages()) + (pages_->pages() == 1 ? " page" : " pages") + " received");
    if (next.empty()) {
        if (keepPages_) {
            ui::clipboard().clear();
            keptPages_ = std::move(pages_);
        } else {
            ui::clipboard().setText(pages_->pageText());
        }
        return captured();
    }
    currentUrl_ = next;
    tries_ = 0;
    navigate();
}

void frmSplash::continuousPageComplete() {
    copyPage();
    const std::string next = continuous_->addPage(ui::clipboard().text());
    ui::clipboard().clear();  // its readings are taken: the page is not held while the next one comes
    std::string caption = std::to_string(continuous_->records()) + " readings received";
    if (continuous_->windows() > 1)
        caption += " (" + std::to_string(continuous_->window() > continuous_->windows() ? continuous_->windows()
                                                                                        : continuous_->window()) +
                   " of " + std::to_string(continuous_->windows()) + " periods)";
    lblProg.setCaption(caption);
    if (next.empty()) {
        if (keepPages_) keptContinuous_ = std::move(continuous_);
        else ui::clipboard().setText(continuous_->pageText());
        return captured();
    }
    currentUrl_ = next;
    tries_ = 0;
    navigate();
}

void frmSplash::captured() {
    g_blnCancel = false;
    hide();
}

// A transfer that failed at the network level (or went beyond the programs' limits) is a
// failure inside the window: the gage is given up, and no part of the page is captured,
// unless the failure is one that another try may mend.
void frmSplash::Web1_NavigateError(const std::string& description) {
    try {
        if (web1_ && tryAgain(retryReasonForFailure(web1_->failure()), {})) return;
    } catch (const HostError& e) {
        return giveUpGage(e.description());
    }
    giveUpGage(description);
}

bool frmSplash::tryAgain(const std::optional<std::string>& reason, const std::string& retryAfter) {
    const RetrySettings& settings = retrySettings();
    if (!reason || tries_ > settings.retries) return false;
    if (!wait_) wait_ = ui::newTimer();
    waitLeft_ = retryDelay(tries_, retryAfter, settings, std::chrono::system_clock::now());
    waitReason_ = *reason;
    waitTick();
    return true;
}

// Counts the wait down on the label, a second at a time, then tries again.
void frmSplash::waitTick() {
    if (waitLeft_ <= milliseconds(0)) return navigate();
    lblProg.setCaption(waitingCaption(waitLeft_, waitReason_));
    milliseconds step = waitLeft_ % milliseconds(1000);
    if (step == milliseconds(0)) step = milliseconds(1000);
    wait_->start(step, [this, step] {
        waitLeft_ -= step;
        try {
            waitTick();
        } catch (const HostError& e) {
            giveUpGage(e.description());
        }
    });
}

void frmSplash::stopWaiting() {
    if (wait_) wait_->stop();
}

void frmSplash::cmdCancelGage_Click() {
    stopWaiting();
    if (web1_) web1_->stop();
    g_blnWebErr = true;
    failure_ = "given up by the user (Cancel Current Gage)";
    g_blnCancel = false;
    hide();
}

void frmSplash::cmdCancelAll_Click() {
    stopWaiting();
    if (web1_) web1_->stop();
    g_blnCancel = true;
    hide();
}

void frmSplash::giveUpGage(std::string why) {
    stopWaiting();
    g_blnWebErr = true;
    failure_ = std::move(why);
    g_blnCancel = false;
    hide();
}

}  // namespace durv
