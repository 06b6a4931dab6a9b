// The console progress dialog, cancel tracker and Ctrl-C handling.
#include "platform/console/console_progress.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/console/silent.h"

namespace durv::platform::console {

namespace {

std::atomic<int> g_interrupts{0};

extern "C" void onInterrupt(int) {
    if (g_interrupts.fetch_add(1) >= 1) {
        // The second Ctrl-C: stop now, as the shell expects of it.
        ::signal(SIGINT, SIG_DFL);
        ::raise(SIGINT);
    }
}

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

bool interruptRequested() { return g_interrupts.load() > 0; }

void clearInterrupt() { g_interrupts.store(0); }

void installInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

ConsoleProgressDialog::~ConsoleProgressDialog() { hide(); }

void ConsoleProgressDialog::setRange(std::int64_t minimum, std::int64_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    changed(false);
}

void ConsoleProgressDialog::setPosition(std::int64_t position) {
    position_ = position;
    changed(false);
}

void ConsoleProgressDialog::setTitle(const std::string& title) {
    title_ = title;
    changed(true);
}

void ConsoleProgressDialog::setDescription(const std::string& description) {
    description_ = description;
    if (visible_ && !terminal_) {
        // Plain lines: one a second for work that lasts, none for work done at once. The
        // callers set the position first and then the description, so the line is written here.
        const auto now = clock_();
        if (now - lastDraw_ >= kPlainLineInterval) {
            std::fprintf(out_, "%s: %s (%d%%)\n", title_.c_str(), description_.c_str(), percent());
            std::fflush(out_);
            printedLine_ = true;
            lastDraw_ = now;
        }
    }
    changed(false);
}

void ConsoleProgressDialog::show() {
    if (visible_) return;
    visible_ = true;
    printedLine_ = false;
    if (!terminal_) lastDraw_ = clock_();  // the first plain line waits a while
    changed(true);
}

void ConsoleProgressDialog::hide() {
    if (!visible_) return;
    if (terminal_) {
        drawBar();
        std::fputc('\n', out_);
    } else if (printedLine_) {
        std::fprintf(out_, "%s: %s\n", title_.c_str(), description_.c_str());
    }
    std::fflush(out_);
    visible_ = false;
    drawn_ = false;
}

int ConsoleProgressDialog::percent() const {
    if (maximum_ <= minimum_) return 0;
    const long double share = static_cast<long double>(position_ - minimum_) / static_cast<long double>(maximum_ - minimum_);
    return static_cast<int>(std::clamp(share, 0.0L, 1.0L) * 100);
}

void ConsoleProgressDialog::changed(bool force) {
    if (!visible_ || !terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    drawBar();
}

void ConsoleProgressDialog::drawBar() {
    const int p = percent();
    const int filled = p * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    // Carriage return, the line, then "erase to end of line" for what a longer line left.
    std::fprintf(out_, "\r%s [%s] %3d%%  %s\x1b[K", title_.c_str(), bar.c_str(), p, description_.c_str());
    std::fflush(out_);
    drawn_ = true;
}

void installConsoleHost() {
    installInterruptHandler();
    auto& services = hostServices();
    services.cancelTracker = [] { return std::make_unique<ConsoleCancelTracker>(); };
    services.progressDialog = [](ICancelTracker&, WindowHandle) {
        return std::make_unique<ConsoleProgressDialog>(stderr, ::isatty(STDERR_FILENO) == 1);
    };
    services.mouseCursor = [] { return std::make_unique<NoMouseCursor>(); };
}

}  // namespace durv::platform::console
