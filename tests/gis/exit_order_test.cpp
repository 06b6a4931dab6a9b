// A table or workspace that a program keeps in a global outlives every function-local static
// of the geodatabase layer at exit; releasing it then must be harmless (no use of a destroyed
// registry). The program's exit runs in a forked child, under the sanitizers in check-asan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "gis/host.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

// Made before main, so destroyed after everything made later, the layer's statics included.
std::shared_ptr<IWorkspace> workspaceHeldPastMain;
std::shared_ptr<ITable> tableHeldPastMain;

void holdATableAndExit(const std::string& folder) {
    platform::gdal::installGdalHost();
    platform::geopackage::GeodatabaseFactory factory;
    factory.create(folder, "Held");
    // Opened, as a run opens its target: the open file is in the registry of open files.
    workspaceHeldPastMain = factory.openFromFile(folder + "/Held.mdb");
    Fields fields;
    fields.addField({"OBJECTID", FieldType::OID, {}, 0});
    fields.addField({"TSValue", FieldType::Double, {}, 0});
    tableHeldPastMain = workspaceHeldPastMain->createTable("Daily", fields);
    auto row = tableHeldPastMain->createRow();
    row->setValue(1, 1.5);
    row->store();  // not yet committed: the release at exit commits it
    std::exit(0);
}

TEST(ExitOrder, ATableHeldPastMainIsHarmless) {
    test::TempDir dir;
    EXPECT_EXIT(holdATableAndExit(dir.path().string()), ::testing::ExitedWithCode(0), "");
    const ServicesScope services;
    platform::gdal::installGdalHost();
    auto table = platform::geopackage::GeodatabaseFactory().openFromFile(dir.file("Held.mdb"))->openTable("Daily");
    EXPECT_EQ(table->rowCount(), 1);
}

}  // namespace
}  // namespace durv
