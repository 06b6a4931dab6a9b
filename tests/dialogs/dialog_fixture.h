// The fixture of the dialog tests: the scripted toolkit and catalog browse dialog, the GDAL
// host on a temporary folder, a fresh run state and no form instances left from before.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gis/host.h"
#include "platform/scripted/scripted_catalog_browse.h"
#include "platform/scripted/scripted_toolkit.h"
#include "support/temp_dir.h"

namespace durv::test {

// A field description of that name and type.
inline Field field(std::string name, FieldType type) {
    Field f;
    f.name = std::move(name);
    f.type = type;
    return f;
}

class DialogTest : public testing::Test {
protected:
    DialogTest();
    ~DialogTest() override;

    // The catalog browse dialog answers with this geodatabase file and table name (an
    // empty name cancels); every request is kept in browseRequests.
    void answerBrowse(std::string location, std::string name);
    // A new personal geodatabase folder/<name>.mdb, returned as its workspace.
    std::shared_ptr<IWorkspace> createGeodatabase(const std::string& name);
    std::string geodatabasePath(const std::string& name) const { return dir.file(name + ".mdb"); }

    // Shows the period and target table dialog as the gage layer dialog's OK does.
    void showInputsDialog();

    // The transcript lines of the windows and boxes shown so far.
    std::vector<std::string> shown() const { return ui.transcriptLines(); }
    // How many times a window of that class was shown.
    int timesShown(const std::string& className) const;

    TempDir dir;
    ui::ScriptedToolkit ui;
    std::vector<platform::CatalogBrowseRequest> browseRequests;
};

}  // namespace durv::test
