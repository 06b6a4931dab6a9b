// One page fetched whole, outside the download window: for requests that are not a gage's
// discharge (the monitoring locations a gage layer is made from). The page goes through the
// installed browser, so proxies, the API key (to the service's own address only), the size
// limit and the request log are those of the run's downloads, and busy answers and lost
// connections are tried again as the retry settings say.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace durv {

class PageFetcher {
public:
    // Lets the program's event loop run until the condition holds or the time passes; true
    // when it holds.
    using EventWait = std::function<bool(const std::function<bool()>& condition, std::chrono::milliseconds timeout)>;

    explicit PageFetcher(EventWait wait);

    // Asked between events; true ends the fetch (HostError 18, "cancelled").
    std::function<bool()> cancelled;
    // Told of each wait before another try: the reason and how long.
    std::function<void(const std::string& reason, std::chrono::milliseconds wait)> onRetry;

    // The page's text (lines ended by CR LF). Throws HostError: the network failure, or the
    // service's error answer with its status, after the last try.
    std::string fetch(const std::string& url);

private:
    EventWait wait_;
};

// The error number of a fetch the user cancelled.
inline constexpr int kFetchCancelled = 18;

}  // namespace durv
