// Stand-ins for the host's progress dialog, cancel tracker and application that record
// what the time series routines ask of them, installed into the host services by a test.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gis/host.h"

namespace durv::test {

// What the routines did with the progress dialogs and cancel trackers they created.
struct HostRecord {
    std::vector<std::string> dialogEvents;  // "range 0 31", "title ...", "show", "description ...", "hide"
    int dialogsCreated = 0;
    int trackersCreated = 0;
    std::int64_t questions = 0;  // cancel tracker questions, over all trackers
    // The tracker answers "go on" to this many questions, then "stop" from then on.
    std::int64_t cancelAfter = std::numeric_limits<std::int64_t>::max();

    std::vector<std::string> descriptions() const;
};

// Puts recording cancel trackers and progress dialogs into hostServices() while it lives.
class RecordingHostServices {
public:
    RecordingHostServices();
    ~RecordingHostServices();
    RecordingHostServices(const RecordingHostServices&) = delete;
    RecordingHostServices& operator=(const RecordingHostServices&) = delete;

    HostRecord& record() { return *record_; }

private:
    std::shared_ptr<HostRecord> record_ = std::make_shared<HostRecord>();
};

// An application reference with no document; it owns no window.
class TestApplication final : public IApplication {
public:
    std::shared_ptr<IDocument> document() override { return nullptr; }
    WindowHandle mainWindow() const override { return nullptr; }
};

}  // namespace durv::test
