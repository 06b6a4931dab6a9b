// The page capture.
#include "retrieval/page_capture.h"

#include <cctype>
#include <string_view>

#include "gis/error.h"
#include "gis/filesystem.h"
#include "retrieval/frmSplash.h"
#include "runstate/modGlobals.h"
#include "toolkit/clipboard.h"

namespace durv {

namespace {
// A page that starts, after blanks, with an HTML document's tag: a portal's or a login page
// where the service was meant, never rdb text (whose lines start with "#" or a column name).
bool looksLikeWebPage(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string_view::npos || text[start] != '<') return false;
    std::string head(text.substr(start, 15));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.starts_with("<!doctype html") || head.starts_with("<html") ||
           head.starts_with("<head") || head.starts_with("<body");
}
}  // namespace

void DownloadGageData(const std::string& url, const std::string& tempPath, std::string siteNumber, bool& errorFlag,
                      DownloadNotes* notes, const DownloadRequest& request) {
    try {
        ui::unloadForm<frmSplash>();
        auto& splash = ui::form<frmSplash>();
        // The window's close box unloads it; its outcome is still read from this instance.
        const auto keepAlive = splash.shared_from_this();
        splash.URL(url);
        splash.Gage(std::move(siteNumber));
        splash.Sites(request.sites);
        splash.Interface(request.interface);
        splash.Period(request.beginDate, request.endDate);
        splash.Windows(request.windowUrls, request.maxRecords);
        splash.Series(request.series);
        splash.Accept(request.interface == ServiceInterface::Features ? kFeaturesAccept : "");
        splash.LargestLimit(request.largestLimit);
        splash.KeepPages(request.pagesInMemory);
        splash.showModal();
        splash.hide();
        if (notes) notes->outsidePeriod = splash.outsidePeriod();
        if (splash.g_blnWebErr) {
            if (notes) {
                notes->failure = splash.failureText();
                notes->quotaUsedUp = splash.quotaUsedUp();
                notes->refused = splash.refused();
                notes->listRefused = splash.listRefused();
            }
            splash.unload();
            errorFlag = true;
        } else if (g_blnCancel) {
            splash.unload();
        } else {
            // Replaced whole, the run's claimed page file in place and any other through a new
            // file renamed over the old: a symbolic link planted under the name is never
            // followed. Only this run reads it back, at once, so it need not reach the disk.
            if (notes) notes->httpStatus = splash.httpStatus();
            if (notes) notes->errorPageSender = splash.errorPageSender();
            if (notes) notes->webPage = looksLikeWebPage(ui::clipboard().text());
            if (notes && request.pagesInMemory) {
                if (auto pages = splash.takePages()) {
                    notes->pages = std::move(pages);
                    splash.unload();
                    return;
                }
                if (auto continuous = splash.takeContinuous()) {
                    notes->continuous = std::move(continuous);
                    splash.unload();
                    return;
                }
            }
            try {
                fileSystem().writeTextFile(tempPath, ui::clipboard().text(), Durability::Scratch);
            } catch (const HostError&) {
                if (notes) notes->notSaved = true;
                throw;
            }
            splash.unload();
            // The page is in the file now; a large one is not kept a second time meanwhile.
            ui::clipboard().clear();
        }
    } catch (const HostError& e) {
        if (notes) notes->failure = e.description();
        errorFlag = true;
    }
}

FetchedDocument FetchServiceDocument(const std::string& url) {
    FetchedDocument fetched;
    try {
        ui::unloadForm<frmSplash>();
        auto& splash = ui::form<frmSplash>();
        const auto keepAlive = splash.shared_from_this();
        splash.URL(url);
        splash.Gage("(the data service)");
        splash.Interface(ServiceInterface::Rdb);  // the page's text as it comes
        splash.Accept(kDocumentAccept);
        splash.LargestLimit(std::nullopt);
        splash.showModal();
        splash.hide();
        if (splash.g_blnWebErr) {
            fetched.failure = splash.failureText();
        } else if (g_blnCancel) {
            fetched.cancelled = true;
        } else {
            fetched.status = splash.httpStatus() == 0 ? 200 : splash.httpStatus();
            fetched.text = ui::clipboard().text();
        }
        splash.unload();
        ui::clipboard().clear();
    } catch (const HostError& e) {
        fetched.failure = e.description();
    }
    return fetched;
}

}  // namespace durv
