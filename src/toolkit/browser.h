// The embedded web browser of the download window, as the window uses it: navigate, stop,
// the ready state, progress notifications and the select-all and copy commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace durv::ui {

inline constexpr int READYSTATE_UNINITIALIZED = 0;
inline constexpr int READYSTATE_LOADING = 1;
inline constexpr int READYSTATE_COMPLETE = 4;

inline constexpr int OLECMDID_COPY = 12;
inline constexpr int OLECMDID_SELECTALL = 17;
inline constexpr int OLECMDEXECOPT_DODEFAULT = 0;
// The page text a browser copies has at least this many bytes of capacity beyond its size,
// so that a JSON page is parsed in place (simdjson reads up to 64 bytes past the end)
// instead of being copied once more.
inline constexpr std::size_t kPageTextPadding = 64;

// What kind of network failure ended a navigation, for callers that try again.
enum class NavigateFailure {
    Other,              // anything that trying again would not mend
    ConnectionRefused,  // nothing listens at the address (yet)
    ConnectionClosed,   // the connection was closed or reset before the page was whole
    NoAnswer,           // the time limit passed before the first byte of an answer
};

class IWebBrowser {
public:
    virtual ~IWebBrowser() = default;
    virtual void navigate(const std::string& url) = 0;
    virtual void stop() = 0;
    virtual int readyState() const = 0;
    // Select-all (17) then copy (12) puts the displayed page's text, each line ended by
    // CR LF, on the in-process clipboard.
    virtual void execWB(int command, int option) = 0;

    // A header sent with the navigations from now on (an empty value removes it). While one
    // is set, redirects are followed only within the same scheme, host and port, so that the
    // header never reaches another host.
    virtual void setRequestHeader(const std::string& name, const std::string& value) {
        (void)name;
        (void)value;
    }
    // Of the page last completed: its HTTP status (0 when not known) and its Retry-After
    // header (empty when there was none).
    virtual int httpStatus() const { return 0; }
    // Of the page last completed with an error status, who sent it when that may not have been
    // the service: "the proxy HOST:PORT" or "the service or the proxy HOST:PORT" (never the
    // proxy's password); empty: the service.
    virtual std::string errorPageSender() const { return {}; }
    virtual std::string retryAfter() const { return {}; }
    // Of the navigation last failed (after onNavigateError).
    virtual NavigateFailure failure() const { return NavigateFailure::Other; }
    // A header of the answer last completed (empty when it had none), for what the service says
    // beyond the page: its request quota (X-RateLimit-Remaining, X-RateLimit-Limit).
    virtual std::string responseHeader(const std::string& name) const {
        (void)name;
        return {};
    }
    // For a page fetched ahead of its window: while held, a compressed page that has all
    // arrived stays compressed (some twentieth of its size) and does not complete yet; when
    // the hold ends it is decompressed, and completes or fails as it would have then.
    virtual void holdCompressedPage(bool hold) { (void)hold; }

    // Progress notifications (progress, maximum). When the page completes there is always a
    // last one with progress equal to maximum while the ready state is 4.
    std::function<void(std::int64_t progress, std::int64_t maximum)> onProgressChange;
    // A transfer that failed at the network level (never a partial page).
    std::function<void(const std::string& description)> onNavigateError;
    // The request has gone out to the service (a browser that cannot tell never calls it).
    std::function<void()> onRequestSent;
};

// Watches the requests every browser sends: a program's account of what the service still
// takes (its request quota). `sent` when a request goes out; `settled` once for each, when the
// answer's headers arrive (`status` and `header` of that answer) or when the transfer ends
// without an answer (`status` 0, `header` empty). Process-wide; empty members: not watched.
struct RequestWatch {
    std::function<void(const std::string& url)> sent;
    std::function<void(const std::string& url, int status, const std::function<std::string(const std::string&)>& header)>
        settled;
};
void setRequestWatch(RequestWatch watch);
const RequestWatch& requestWatch();

// Makes the browsers; the programs install a real one (Qt Network).
using BrowserFactory = std::function<std::unique_ptr<IWebBrowser>()>;
void setBrowserFactory(BrowserFactory factory);
// The installed factory, empty when there is none.
const BrowserFactory& browserFactory();
// A new browser of the installed factory; while a PagePrefetch is open, one that takes over
// the prefetched transfer of the address it navigates to (toolkit/page_prefetch.h).
std::unique_ptr<IWebBrowser> newWebBrowser();
// A new browser of the installed factory, never one that takes over a prefetched page.
std::unique_ptr<IWebBrowser> newPlainWebBrowser();

// Runs a call at the event loop's next turn, as a browser's notifications arrive; the
// programs install Qt's with their browser. Without one, the call runs at once.
using DeferredCaller = std::function<void(std::function<void()>)>;
void setDeferredCaller(DeferredCaller caller);
// The installed one, empty when there is none.
const DeferredCaller& deferredCaller();
void callLater(std::function<void()> call);

}  // namespace durv::ui
