// Single-shot timers on QTimer.
#include "platform/network/qt_timer.h"

#include <QTimer>

#include "toolkit/timer.h"

namespace durv::platform::network {

namespace {

// Holds one callback beside one QTimer: start() replaces both the stored callback and the running
// delay, stop() drops both, and a timeout hands control to the callback once.
class QtTimer final : public ui::ITimer {
public:
    QtTimer() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The callback is moved to a local first, so a start() made inside it can store a new
            // one without destroying the function that is running.
            auto due = std::move(due_);
            due_ = nullptr;
            if (due) due();  // last: it may start the timer again or destroy it
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> due) override {
        due_ = std::move(due);
        timer_.start(delay);
    }
    void stop() override {
        timer_.stop();
        due_ = nullptr;
    }

private:
    QTimer timer_;
    std::function<void()> due_;
};

}  // namespace

void installQtTimer() {
    ui::setTimerFactory([]() -> std::unique_ptr<ui::ITimer> { return std::make_unique<QtTimer>(); });
}

}  // namespace durv::platform::network
