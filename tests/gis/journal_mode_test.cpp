// The journal mode of a geodatabase that DURV writes: a write-ahead log while the file is
// open for writing, the file's own mode back when it is closed; a file that another program
// keeps in WAL mode stays so.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gis/host.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"
#include "services/services_scope.h"
#include "support/sqlite_query.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

std::string journalMode(const std::string& path, const char* set = nullptr) {
    return test::queryValue(path, set ? std::string("PRAGMA journal_mode = ") + set : "PRAGMA journal_mode",
                            test::SqliteAccess::ReadWrite);
}

Fields fields() {
    Fields f;
    f.addField({"OBJECTID", FieldType::OID, "OBJECTID", 0});
    f.addField({"FeatureID", FieldType::Integer, {}, 0});
    return f;
}

void writeRows(const std::shared_ptr<ITable>& table, int count) {
    for (int i = 0; i < count; ++i) {
        auto row = table->createRow();
        row->setValue(1, std::int32_t{i});
        row->store();
    }
    table->flush();
}

class JournalModeTest : public ::testing::Test {
protected:
    void SetUp() override { platform::gdal::installGdalHost(); }
    ServicesScope services_;  // first: the services go after everything that uses them
    test::TempDir dir;
    platform::geopackage::GeodatabaseFactory factory;
};

TEST_F(JournalModeTest, WritesGoThroughALogThatIsGoneWhenTheFileCloses) {
    const std::string path = dir.file("Ours.mdb");
    {
        auto table = factory.create(dir.path().string(), "Ours")->createTable("TS", fields());
        writeRows(table, 10);
        EXPECT_TRUE(std::filesystem::exists(path + "-wal"));  // committed, without a sync of the file
        EXPECT_EQ(journalMode(path), "wal");
    }
    EXPECT_EQ(journalMode(path), "delete");
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
}

TEST_F(JournalModeTest, AFileKeptInWalModeByAnotherProgramStaysInIt) {
    const std::string path = dir.file("Theirs.mdb");
    factory.create(dir.path().string(), "Theirs");
    ASSERT_EQ(journalMode(path, "WAL"), "wal");
    {
        auto table = factory.openFromFile(path)->createTable("TS", fields());
        writeRows(table, 10);
    }
    EXPECT_EQ(journalMode(path), "wal");
    auto table = factory.openFromFile(path)->openTable("TS");
    EXPECT_EQ(table->rowCount(), 10);
}

}  // namespace
}  // namespace durv
