// The download window.
#include "retrieval/frmSplash.h"

#include "gis/error.h"
#include "gis/value.h"
#include "runstate/modGlobals.h"
#include "toolkit/clipboard.h"

namespace durv {

frmSplash::frmSplash()
    : ui::Form("frmSplash", "Retrieving Data", 2784, 3120),
      Label1(add<ui::Label>("Label1", "Retrieving DURV Data", ui::Rect{240, 120, 2295, 375})),
      Image1(add<ui::Picture>("Image1", kSplashImage, ui::Rect{240, 480, 2295, 1050})),
      lblProg(add<ui::Label>("lblProg", "0 % Complete", ui::Rect{240, 1680, 2175, 255})),
      lblGageID(add<ui::Label>("lblGageID", "Station ID", ui::Rect{240, 2040, 2175, 255})),
      cmdCancelGage(add<ui::CommandButton>("cmdCancelGage", "Cancel Current Gage", ui::Rect{240, 2400, 1095, 495}, 0)),
      cmdCancelAll(add<ui::CommandButton>("cmdCancelAll", "Cancel All Gages", ui::Rect{1440, 2400, 1095, 495}, 1)),
      // Below the client area's bottom edge: the page itself is never seen.
      Web1Area(add<ui::EmbeddedArea>("Web1", ui::Rect{960, 3600, 855, 495})) {
    Label1.setBold(true);
    cmdCancelGage.onClick = [this] { cmdCancelGage_Click(); };
    cmdCancelAll.onClick = [this] { cmdCancelAll_Click(); };
}

void frmSplash::onLoad() {
    try {
        g_blnWebErr = false;
        failure_.clear();
        g_blnCancel = true;  // until the page is captured or the gage given up
        lblGageID.setCaption("Station ID " + gage_);
        web1_ = ui::newWebBrowser();
        web1_->onProgressChange = [this](std::int64_t p, std::int64_t m) { Web1_ProgressChange(p, m); };
        web1_->onNavigateError = [this](const std::string& description) { Web1_NavigateError(description); };
        if (!url_.empty()) web1_->navigate(url_);
    } catch (const HostError& e) {
        giveUpGage(e.description());
    }
}

void frmSplash::onUnload() {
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

void frmSplash::Web1_ProgressChange(std::int64_t progress, std::int64_t progressMax) {
    if (progressMax <= 0) return;
    try {
        lblProg.setCaption(progressCaption(progress, progressMax));
        if (web1_ && web1_->readyState() == ui::READYSTATE_COMPLETE && progress == progressMax) {
            web1_->execWB(ui::OLECMDID_SELECTALL, ui::OLECMDEXECOPT_DODEFAULT);
            ui::clipboard().clear();
            web1_->execWB(ui::OLECMDID_COPY, ui::OLECMDEXECOPT_DODEFAULT);
            g_blnCancel = false;
            hide();
        }
    } catch (const HostError& e) {
        giveUpGage(e.description());
    }
}

// A transfer that failed at the network level (or went beyond the programs' limits) is a
// failure inside the window: the gage is given up, and no part of the page is captured.
void frmSplash::Web1_NavigateError(const std::string& description) { giveUpGage(description); }

void frmSplash::cmdCancelGage_Click() {
    if (web1_) web1_->stop();
    g_blnWebErr = true;
    failure_ = "given up by the user (Cancel Current Gage)";
    g_blnCancel = false;
    hide();
}

void frmSplash::cmdCancelAll_Click() {
    if (web1_) web1_->stop();
    g_blnCancel = true;
    hide();
}

void frmSplash::giveUpGage(std::string why) {
    g_blnWebErr = true;
    failure_ = std::move(why);
    g_blnCancel = false;
    hide();
}

}  // namespace durv
