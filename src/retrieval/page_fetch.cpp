// Fetching one page whole through the installed browser.
#include "retrieval/page_fetch.h"

#include "gis/error.h"
#include "retrieval/features_pages.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_setting.h"
#include "toolkit/browser.h"
#include "toolkit/clipboard.h"

namespace durv {

namespace {

// The longest a page may take: the browser's own time limit ends a slow one before.
constexpr std::chrono::hours kNoLimit{24};

// The first words of an error answer's body, for the message.
std::string excerpt(const std::string& text) {
    std::string out = text.substr(0, 300);
    // Line ends and tabs turn into blanks, so the quoted body stays on one line of the message.
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
    // letters would be blanked too.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

}  // namespace

PageFetcher::PageFetcher(EventWait wait) : wait_(std::move(wait)) {}

// One browser serves all the tries, and the page's text is taken from it through the clipboard,
// whose earlier content is lost.
std::string PageFetcher::fetch(const std::string& url) {
    auto browser = ui::newPlainWebBrowser();
    if (!browser) throw HostError(err::ObjectNotSet, "No web browser is installed to fetch " + url);
    bool done = false;
    std::string failure;
    browser->onProgressChange = [&](std::int64_t progress, std::int64_t maximum) {
        if (maximum > 0 && progress == maximum && browser->readyState() == ui::READYSTATE_COMPLETE) done = true;
    };
    // An empty failure means "none so far" to the wait below, so an error without a description
    // still needs a word.
    browser->onNavigateError = [&](const std::string& description) { failure = description.empty() ? "failed" : description; };
    const std::string& key = serviceApiKey();
    const bool ownService = !key.empty() && urlOrigin(url) == urlOrigin(serviceBaseAddress());
    browser->setRequestHeader(kApiKeyHeader, ownService ? key : std::string());
    const auto isCancelled = [this] { return cancelled && cancelled(); };

    for (int tries = 1;; ++tries) {
        // The handlers write to these two by reference; left over from the last try, they would
        // end the next wait at once.
        done = false;
        failure.clear();
        browser->navigate(url);
        wait_([&] { return done || !failure.empty() || isCancelled(); }, kNoLimit);
        if (isCancelled()) {
            browser->stop();
            throw HostError(kFetchCancelled, "cancelled");
        }
        std::optional<std::string> reason;
        std::string retryAfter;
        if (!failure.empty()) {
            reason = retryReasonForFailure(browser->failure());
        } else if (done) {
            reason = retryReasonForStatus(browser->httpStatus());
            retryAfter = browser->retryAfter();
        } else {
            // The wait ran out with neither event. No reason is set, so this is not tried again.
            failure = "no answer";
        }
        const RetrySettings& settings = retrySettings();
        // With retries = 2, tries 1 and 2 may go round again and the third falls through: three
        // requests at most.
        if (reason && tries <= settings.retries) {
            const auto delay = retryDelay(tries, retryAfter, settings, std::chrono::system_clock::now());
            if (onRetry) onRetry(*reason, delay);
            // A cancel cuts this pause short; the check after the next wait then throws.
            wait_(isCancelled, delay);
            continue;
        }
        if (!failure.empty()) throw HostError(err::PathFileAccess, url + ": " + failure);
        browser->execWB(ui::OLECMDID_SELECTALL, ui::OLECMDEXECOPT_DODEFAULT);
        // Emptied first, so that a copy that yields nothing cannot pass off older clipboard text
        // as the page.
        ui::clipboard().clear();
        browser->execWB(ui::OLECMDID_COPY, ui::OLECMDEXECOPT_DODEFAULT);
        std::string text = ui::clipboard().text();
        ui::clipboard().clear();
        // Checked only after the copy, because the message quotes the error page's body.
        if (const int status = browser->httpStatus(); status >= 400)
            throw HostError(err::PathFileAccess, url + ": " +
                                                     (browser->errorPageSender().empty() ? std::string("the service")
                                                                                         : browser->errorPageSender()) +
                                                     " answered " + statusText(status) + " (" + excerpt(text) + ")");
        return text;
    }
}

}  // namespace durv
