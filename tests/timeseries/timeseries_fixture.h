// The common ground of the time series tests: a temporary folder, the GDAL host's
// geodatabases and local file system, the scripted toolkit's transcript, recording progress
// dialogs and cancel trackers, and a clean run state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "host_recorder.h"
#include "platform/scripted/scripted_toolkit.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"

namespace durv::test {

class TimeseriesTest : public ::testing::Test {
protected:
    TimeseriesTest();
    ~TimeseriesTest() override;

    // Writes the bytes as they are to a file of the temporary folder; returns its path.
    std::string writeFile(const std::string& name, std::string_view bytes) const;

    // A new personal geodatabase <name>.mdb in the temporary folder.
    std::shared_ptr<IWorkspace> makeGeodatabase(const std::string& name) const;
    // A table of the given fields (the geodatabase puts an object identifier field first).
    static std::shared_ptr<ITable> makeTable(IWorkspace& workspace, const std::string& name,
                                             const std::vector<Field>& fields);

    // The message boxes shown so far.
    const std::vector<ui::TranscriptEntry>& shown() const { return toolkit_.transcript(); }
    HostRecord& host() { return services_.record(); }
    std::string folder() const { return dir_.path().string(); }

    const std::shared_ptr<IApplication> app_ = std::make_shared<TestApplication>();

private:
    ServicesScope scope_;  // first: the services go after everything that uses them
    // The GDAL host and silent progress go in first, so that the recording services below
    // replace the silent ones.
    struct GdalHost {
        GdalHost();
    } gdalHost_;
    platform::scripted::ScriptedToolkit toolkit_;
    RecordingHostServices services_;
    TempDir dir_;
};

}  // namespace durv::test
