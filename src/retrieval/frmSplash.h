// The download window: a small modal window that stands on the screen while one gage's page
// is fetched. Its embedded browser Web1 loads the request URL outside the visible area; the
// user sees the station, the progress in percent and two buttons that give up the gage or
// the whole run. When the page is complete the window copies its text to the in-process
// clipboard and hides. Its outcome: g_blnWebErr (the gage was given up) and the run state's
// g_blnCancel (the run is to end).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/browser.h"
#include "toolkit/form.h"

namespace durv {

// The image shown by Image1 (a Qt resource of durv_retrieval_resources).
inline constexpr const char* kSplashImage = ":/durv/retrieval/splash.png";

class frmSplash : public ui::Form {
public:
    frmSplash();

    // Write-only properties.
    void URL(std::string vNewValue) { url_ = std::move(vNewValue); }
    void Gage(std::string vNewValue) { gage_ = std::move(vNewValue); }

    bool g_blnWebErr = false;
    // Why the gage was given up, in words for the user; empty when it was not.
    const std::string& failureText() const { return failure_; }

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

    std::string url_;
    std::string gage_;
    std::string failure_;
    std::unique_ptr<ui::IWebBrowser> web1_;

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
};

}  // namespace durv
