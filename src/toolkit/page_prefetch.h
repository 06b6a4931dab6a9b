// Pages fetched ahead of the download windows that will show them. While gage k is read and
// written, the pages of the next gages are already on their way; the window of a gage then
// takes over its transfer (finished or still under way) instead of starting one, and sees
// exactly the notifications it would have seen: the last progress so far, the completion or
// the failure. The run names each next page once, in visiting order; the pool starts each
// request once the one before it has gone out, so the service receives them in that order.
// Closing the pool ends every transfer no window has taken over.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/browser.h"

namespace durv::ui {

class PagePrefetch {
public:
    // Opens the pool of the process (one at a time); `depth` bounds the pages held ahead.
    explicit PagePrefetch(std::size_t depth);
    ~PagePrefetch();
    PagePrefetch(const PagePrefetch&) = delete;
    PagePrefetch& operator=(const PagePrefetch&) = delete;

    std::size_t depth() const { return depth_; }
    // Pages named and not yet taken over by a window.
    std::size_t held() const { return entries_.size(); }
    // A header sent with every page fetched ahead from now on (an API key); an empty value
    // removes it.
    void setRequestHeader(const std::string& name, const std::string& value);
    // Asked before each request goes out: false holds it (and those after it) back until a
    // later turn of the pool asks again (a service's quota that takes no more requests now).
    void setRequestGate(std::function<bool()> gate) { gate_ = std::move(gate); }
    // Whether the page of `url` is held with its request gone out (or answered).
    bool hasStarted(const std::string& url) const;
    // Names the next page to fetch ahead; ignored when `depth` pages are held already.
    void prefetch(const std::string& url);
    // Starts the next request the gate lets out, if one is waiting (after a window sent the page
    // it took over itself).
    void resume() { startNext(); }
    // Ends every transfer not taken over (Cancel All Gages, the end of the run).
    void cancelAll();

    // The open pool, or none.
    static PagePrefetch* current();
    // A browser that takes over the pool's transfer of the address it navigates to, if any.
    static std::unique_ptr<IWebBrowser> newAdoptingBrowser();

    // What a transfer notified before a window took it over.
    struct Heard {
        std::int64_t progress = 0, maximum = 0;
        std::optional<std::string> failure;
        bool sent = false;
    };
    struct Entry {
        std::string url;
        std::unique_ptr<IWebBrowser> browser;  // null until its request may start
        std::shared_ptr<Heard> heard;
    };
    // The first transfer named for `url`, taken out of the pool; none when there is none.
    std::optional<Entry> take(const std::string& url);

private:
    void startNext();
    void start(Entry& entry);

    std::size_t depth_;
    std::map<std::string, std::string> headers_;
    std::function<bool()> gate_;
    std::deque<Entry> entries_;
    PagePrefetch* previous_;
};

}  // namespace durv::ui
