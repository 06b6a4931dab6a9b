// Progress dialogs and cancel trackers of the command line, on stderr: a bar redrawn in
// place with the title and description when stderr is a terminal, plain lines otherwise
// (only for work that takes a while, so that a log of many quick gages stays readable).
// Ctrl-C makes every cancel tracker answer "stop" from then on; a second Ctrl-C ends the
// program at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "gis/host.h"

namespace durv::platform::console {

// Whether the user pressed Ctrl-C since the handler was installed.
bool interruptRequested();
// Installs the Ctrl-C handler (idempotent); clearInterrupt() forgets an earlier Ctrl-C.
void installInterruptHandler();
void clearInterrupt();

class ConsoleCancelTracker final : public ICancelTracker {
public:
    bool continues() override { return !cancelled_ && !interruptRequested(); }
    void cancel() override { cancelled_ = true; }

private:
    bool cancelled_ = false;
};

class ConsoleProgressDialog final : public IProgressDialog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Plain lines start once the dialog has been shown this long, and come at most this often.
    static constexpr std::chrono::seconds kPlainLineInterval{1};

    // Writes to out; `terminal` chooses the redrawn bar over plain lines.
    ConsoleProgressDialog(std::FILE* out, bool terminal, Clock clock = std::chrono::steady_clock::now)
        : out_(out), terminal_(terminal), clock_(std::move(clock)) {}
    ~ConsoleProgressDialog() override;

    void setRange(std::int64_t minimum, std::int64_t maximum) override;
    void setPosition(std::int64_t position) override;
    void setAnimation(int) override {}
    void setCancelEnabled(bool) override {}
    void setTitle(const std::string& title) override;
    void setDescription(const std::string& description) override;
    void show() override;
    void hide() override;

private:
    int percent() const;
    void changed(bool force);
    void drawBar();

    std::FILE* out_;
    bool terminal_;
    Clock clock_;
    bool visible_ = false;
    bool drawn_ = false;
    std::int64_t minimum_ = 0, maximum_ = 0, position_ = 0;
    std::string title_, description_;
    bool printedLine_ = false;  // plain lines: whether this showing has written one
    std::chrono::steady_clock::time_point lastDraw_{};  // the bar's last redraw, or the last plain line
};

// Installs the console tracker and progress dialog (on stderr) and the desktop-less mouse
// cursor into hostServices(), and the Ctrl-C handler.
void installConsoleHost();

}  // namespace durv::platform::console
