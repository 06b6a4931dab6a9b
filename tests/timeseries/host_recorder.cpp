// Recording progress dialogs and cancel trackers.
#include "host_recorder.h"

namespace durv::test {

namespace {

// Routes what the code under test asks of the host into one shared record that the test can read
// during and after a run. The factories installed by RecordingHostServices count each creation and
// hand out trackers and dialogs that write to the same HostRecord. Control runs the other way
// through cancelAfter, which the test sets before the run to decide when a tracker begins to
// answer stop.
class RecordingCancelTracker final : public ICancelTracker {
public:
    explicit RecordingCancelTracker(std::shared_ptr<HostRecord> record) : record_(std::move(record)) {}
    bool continues() override {
        // The count rises before it is compared: with cancelAfter 3, questions 1 to 3 get true and
        // the fourth gets false. The flag then keeps this tracker stopped.
        if (++record_->questions > record_->cancelAfter) cancelled_ = true;
        return !cancelled_;
    }
    void cancel() override { cancelled_ = true; }

private:
    std::shared_ptr<HostRecord> record_;
    bool cancelled_ = false;
};

class RecordingProgressDialog final : public IProgressDialog {
public:
    explicit RecordingProgressDialog(std::shared_ptr<HostRecord> record) : record_(std::move(record)) {}
    void setRange(std::int64_t minimum, std::int64_t maximum) override {
        log("range " + std::to_string(minimum) + " " + std::to_string(maximum));
    }
    void setPosition(std::int64_t position) override { log("position " + std::to_string(position)); }
    void setAnimation(int kind) override { log("animation " + std::to_string(kind)); }
    void setCancelEnabled(bool enabled) override { log(enabled ? "cancel enabled" : "cancel disabled"); }
    void setTitle(const std::string& title) override { log("title " + title); }
    void setDescription(const std::string& description) override { log("description " + description); }
    void show() override { log("show"); }
    void hide() override { log("hide"); }

private:
    void log(std::string event) { record_->dialogEvents.push_back(std::move(event)); }
    std::shared_ptr<HostRecord> record_;
};

}  // namespace

std::vector<std::string> HostRecord::descriptions() const {
    const std::string prefix = "description ";
    std::vector<std::string> out;
    for (const auto& event : dialogEvents)
        if (event.starts_with(prefix)) out.push_back(event.substr(prefix.size()));
    return out;
}

RecordingHostServices::RecordingHostServices() {
    // The factories capture a copy of the shared pointer, so they and the objects they make keep
    // the record alive independently of this object.
    auto record = record_;
    hostServices().cancelTracker = [record] {
        ++record->trackersCreated;
        return std::make_unique<RecordingCancelTracker>(record);
    };
    hostServices().progressDialog = [record](ICancelTracker&, WindowHandle) -> std::unique_ptr<IProgressDialog> {
        ++record->dialogsCreated;
        return std::make_unique<RecordingProgressDialog>(record);
    };
}

RecordingHostServices::~RecordingHostServices() {
    // The factories are cleared, not put back to what was there before, so two of these objects
    // must not overlap.
    hostServices().cancelTracker = nullptr;
    hostServices().progressDialog = nullptr;
}

}  // namespace durv::test
