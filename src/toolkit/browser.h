// The embedded web browser of the download window, as the window uses it: navigate, stop,
// the ready state, progress notifications and the select-all and copy commands.
#pragma once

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

class IWebBrowser {
public:
    virtual ~IWebBrowser() = default;
    virtual void navigate(const std::string& url) = 0;
    virtual void stop() = 0;
    virtual int readyState() const = 0;
    // Select-all (17) then copy (12) puts the displayed page's text, each line ended by
    // CR LF, on the in-process clipboard.
    virtual void execWB(int command, int option) = 0;

    // Progress notifications (progress, maximum). When the page completes there is always a
    // last one with progress equal to maximum while the ready state is 4.
    std::function<void(std::int64_t progress, std::int64_t maximum)> onProgressChange;
    // A transfer that failed at the network level (never a partial page).
    std::function<void(const std::string& description)> onNavigateError;
};

// Makes the browsers; the programs install a real one (Qt Network).
using BrowserFactory = std::function<std::unique_ptr<IWebBrowser>()>;
void setBrowserFactory(BrowserFactory factory);
std::unique_ptr<IWebBrowser> newWebBrowser();

}  // namespace durv::ui
