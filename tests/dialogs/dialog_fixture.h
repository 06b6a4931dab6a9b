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
#include "services/services_scope.h"
#include "support/fields.h"
#include "support/temp_dir.h"

namespace durv::test {

// One entry of a test map: a feature layer of a geometry kind, a standalone table, or a
// group layer with its members. Feature layers carry an object identifier and a shape
// besides the fields given.
struct MapItem {
    enum Kind { Points, Junctions, Lines, Polygons, Multipoints, Table, Group };
    MapItem(std::string itemName, Kind itemKind, std::vector<Field> itemFields = {}, std::vector<MapItem> groupMembers = {})
        : name(std::move(itemName)), kind(itemKind), fields(std::move(itemFields)), members(std::move(groupMembers)) {}

    std::string name;
    Kind kind = Points;
    std::vector<Field> fields;
    std::vector<MapItem> members;  // group layers
};

class DialogTest : public testing::Test {
protected:
    DialogTest();
    ~DialogTest() override;

    // The catalog browse dialog answers with this geodatabase file and table name (an
    // empty name cancels); every request is kept in browseRequests.
    void answerBrowse(std::string location, std::string name);
    // A new personal geodatabase folder/<name>.mdb, returned as its workspace.
    std::shared_ptr<IWorkspace> createGeodatabase(const std::string& name);
    // The fields of a table of a geodatabase in the temporary folder.
    Fields tableFields(const std::string& databaseName, const std::string& tableName) const;
    std::string geodatabasePath(const std::string& name) const { return dir.file(name + ".mdb"); }

    // A host application whose focus map shows the items in their order, each layer and
    // table with its data in a GeoPackage of the temporary folder. The layer named
    // `brokenLayer` points at a dataset that is not there.
    std::shared_ptr<IApplication> openMap(const std::vector<MapItem>& items, const std::string& brokenLayer = {});

    // Shows the period and target table dialog as the gage layer dialog's OK does.
    void showInputsDialog();

    // The transcript lines of the windows and boxes shown so far.
    std::vector<std::string> shown() const { return ui.transcriptLines(); }
    // The message boxes shown so far.
    std::vector<ui::TranscriptEntry> messages() const;
    // How many times a window of that class was shown.
    int timesShown(const std::string& className) const;

    ServicesScope services;  // first: the services go after everything that uses them
    TempDir dir;
    platform::scripted::ScriptedToolkit ui;
    std::vector<platform::scripted::CatalogBrowseRequest> browseRequests;
};

}  // namespace durv::test
