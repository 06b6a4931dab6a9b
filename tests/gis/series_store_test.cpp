// The series store of a geodatabase table: the index it adds (used by the look-ups, kept by
// GDAL when GDAL rebuilds the table), the look-ups themselves, removal by day, and a gage's
// writing kept or undone as a whole, rows held back for many-row statements included.
#include <gdal.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "gis/host.h"
#include "gis/series_store.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

using ::testing::HasSubstr;

// Positions of the feature, type, date and code fields in the table built below, where 0 is
// OBJECTID. Position 4, TSValue, is left out because the store does not need it. The last position
// may be -1 for a table without a code field.
constexpr SeriesFields kSeries{1, 2, 3, 5};

// A geodatabase Flows.mdb with an empty table Daily and a store on it, made anew for each test.
// The store is declared last and so is released first, before the table, the workspace and the
// folder that holds the file.
class SeriesStoreTest : public ::testing::Test {
protected:
    SeriesStoreTest() {
        platform::gdal::installGdalHost();
        workspace_ = platform::geopackage::GeodatabaseFactory().create(dir_.path().string(), "Flows");
        Fields f;
        f.addField({"OBJECTID", FieldType::OID, {}, 0});
        f.addField({"FeatureID", FieldType::Integer, {}, 0});
        f.addField({"TSTypeID", FieldType::Integer, {}, 0});
        f.addField({"TSDateTime", FieldType::Date, {}, 0});
        f.addField({"TSValue", FieldType::Double, {}, 0});
        f.addField({"TSCode", FieldType::String, {}, 0});
        table_ = workspace_->createTable("Daily", f);
        store_ = table_->seriesStore(kSeries);
    }
    // Adds one day to the series of the given feature and type 7. Storing a row does not by itself
    // commit it, and it may be held back to be written together with others, so a test that reads
    // through query() flushes or keeps the gage first.
    void add(std::int32_t feature, const std::string& day, const std::string& code, double value = 1) {
        auto row = table_->createRow();
        row->setValue(1, feature);
        row->setValue(2, std::int32_t{7});
        row->setValue(3, day);
        row->setValue(4, value);
        row->setValue(5, code);
        row->store();
    }
    std::string path() const { return (dir_.path() / "Flows.mdb").string(); }
    // One column of an SQL query, read by another connection.
    std::vector<std::string> query(const std::string& sql) const {
        // A new read-only connection for each call sees only what has been committed. That is what
        // lets the tests tell written rows from kept ones.
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        // Declared after the connection's owner and therefore finalized before it closes; SQLite
        // refuses to close a connection that still has an open statement.
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(s, sqlite3_finalize);
        std::vector<std::string> out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The last column, because EXPLAIN QUERY PLAN puts its readable text there, after
            // three numbers. For a query of one column it is that column.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, sqlite3_column_count(s) - 1));
            // Copied at once, as the next step invalidates SQLite's pointer. NULL becomes an empty
            // string.
            out.emplace_back(t ? t : "");
        }
        return out;
    }

    ServicesScope services_;  // first: the services go after everything that uses them
    test::TempDir dir_;
    std::shared_ptr<IWorkspace> workspace_;
    std::shared_ptr<ITable> table_;
    std::unique_ptr<ISeriesStore> store_;
};

TEST_F(SeriesStoreTest, AddsTheIndexOnceAndTheLookUpsUseIt) {
    ASSERT_NE(store_, nullptr);
    // True means that the index was made by this call, false that a suitable one was already
    // there.
    EXPECT_TRUE(store_->ensureSeriesIndex());
    EXPECT_FALSE(store_->ensureSeriesIndex());
    EXPECT_EQ(query("SELECT name FROM pragma_index_info('Daily_series_idx') ORDER BY seqno"),
              (std::vector<std::string>{"FeatureID", "TSTypeID", "TSDateTime"}));
    for (const char* sql :
         {"SELECT max(TSDateTime) FROM Daily WHERE FeatureID = 1 AND TSTypeID = 7",
          "SELECT min(TSDateTime) FROM Daily WHERE FeatureID = 1 AND TSTypeID = 7 AND substr(TSCode, 1, 1) = 'P'",
          "SELECT TSDateTime, TSCode FROM Daily WHERE FeatureID = 1 AND TSTypeID = 7 AND TSDateTime >= '2000-01-01'",
          "DELETE FROM Daily WHERE FeatureID = 1 AND TSTypeID = 7 AND TSDateTime = '2000-01-01'"}) {
        // Only explains the statement, so the DELETE removes nothing and a read-only connection is
        // enough.
        const auto plan = query(std::string("EXPLAIN QUERY PLAN ") + sql);
        ASSERT_FALSE(plan.empty()) << sql;
        // The expected text has no closing bracket, so a plan that also narrows by TSDateTime
        // passes too. Both equalities must come from the index; a scan of the table fails.
        EXPECT_THAT(plan.front(), HasSubstr("INDEX Daily_series_idx (FeatureID=? AND TSTypeID=?")) << sql;
    }
    // An index another tool made on the same leading fields serves as well.
    auto other = workspace_->openTable("Daily")->seriesStore(SeriesFields{1, 2, 3, -1});
    // The code field is no part of the index, so a store without one finds the same index
    // sufficient.
    EXPECT_FALSE(other->ensureSeriesIndex());
}

TEST_F(SeriesStoreTest, GdalKeepsTheIndexWhenItRebuildsTheTable) {
    store_->ensureSeriesIndex();
    // The table, the store and the workspace are all let go before GDAL opens the same file for
    // update.
    table_.reset();
    store_.reset();
    workspace_.reset();
    GDALAllRegister();
    // Names the GeoPackage driver explicitly, since the file carries the extension .mdb.
    const char* drivers[] = {"GPKG", nullptr};
    GDALDatasetH ds = GDALOpenEx(path().c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, "Daily");
    // TSValue is not one of the indexed fields, so the index still makes sense for the rebuilt
    // table and can be expected to survive.
    ASSERT_NE(layer, nullptr);
    // Deleting a field makes GDAL copy the table into a new one.
    EXPECT_EQ(OGR_L_DeleteField(layer, OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "TSValue")), OGRERR_NONE);
    // Closing completes GDAL's writing; only then does the query look at the file.
    GDALClose(ds);
    EXPECT_EQ(query("SELECT name FROM pragma_index_info('Daily_series_idx') ORDER BY seqno"),
              (std::vector<std::string>{"FeatureID", "TSTypeID", "TSDateTime"}));
}

TEST_F(SeriesStoreTest, FindsTheLastAndTheFirstProvisionalDayOfEachSeries) {
    store_->ensureSeriesIndex();
    // A series without rows has no last day. This is an empty optional, not an error.
    EXPECT_EQ(store_->lastDay(1, 7), std::nullopt);
    add(1, "2000-01-01", "A");
    add(1, "2000-01-02", "P");
    add(1, "2000-01-03", "P:e");
    add(2, "2000-02-01", "A");
    // No flush comes between the adds and the look-ups, so rows just stored have to be found. The
    // last day counts whatever its code is.
    EXPECT_EQ(store_->lastDay(1, 7), (Date{2000, 1, 3}));
    EXPECT_EQ(store_->firstProvisionalDay(1, 7), (Date{2000, 1, 2}));
    // Feature 2 has rows, but none provisional. Below, feature 1 has rows but none of type 8: both
    // parts of the key have to match.
    EXPECT_EQ(store_->firstProvisionalDay(2, 7), std::nullopt);
    EXPECT_EQ(store_->lastDay(1, 8), std::nullopt);
    // The starting day is included, and each day maps to whether its code is provisional. "P:e"
    // counts just as "P" does.
    const auto days = store_->daysFrom(1, 7, Date{2000, 1, 2});
    EXPECT_EQ(days, (std::map<Date, bool>{{Date{2000, 1, 2}, true}, {Date{2000, 1, 3}, true}}));
    // Without a code field nothing is provisional.
    auto plain = table_->seriesStore(SeriesFields{1, 2, 3, -1});
    EXPECT_EQ(plain->firstProvisionalDay(1, 7), std::nullopt);
    EXPECT_EQ(plain->daysFrom(1, 7, Date{2000, 1, 1}).at(Date{2000, 1, 2}), false);
}

TEST_F(SeriesStoreTest, AGageKeptIsCommittedAndAGageUndoneLeavesTheOldRows) {
    add(1, "2000-01-01", "A");
    add(1, "2000-01-02", "P", 5);
    // Commits the two rows that the undo further down has to bring back.
    table_->flush();
    store_->beginGage();
    EXPECT_EQ(store_->removeDays(1, 7, {Date{2000, 1, 2}}), 1);
    for (int d = 2; d <= 9; ++d) add(1, "2000-01-0" + std::to_string(d), "A", 10);  // many, some held back
    table_->flush();  // the population's flush commits nothing inside a gage
    // The removal and the eight new rows exist only inside the open gage, so the other connection
    // still counts the two old rows.
    EXPECT_EQ(query("SELECT count(*) FROM Daily"), std::vector<std::string>{"2"});
    store_->undoGage();
    // Ordering by OBJECTID shows the old rows back in their places, day 2 with its old code and
    // value. The double 5 turns into the text "5.0" when joined.
    EXPECT_EQ(query("SELECT TSDateTime || TSCode || TSValue FROM Daily ORDER BY OBJECTID"),
              (std::vector<std::string>{"2000-01-01A1.0", "2000-01-02P5.0"}));

    store_->beginGage();
    // Two days are asked for and one is removed: January 5 was written only in the gage that was
    // undone. The result counts rows deleted, not days passed in.
    EXPECT_EQ(store_->removeDays(1, 7, {Date{2000, 1, 2}, Date{2000, 1, 5}}), 1);
    add(1, "2000-01-02", "A", 6);
    // No flush comes before this, so keeping the gage has to write any row still held back before
    // it commits.
    store_->keepGage();
    EXPECT_EQ(query("SELECT TSDateTime || TSCode || TSValue FROM Daily ORDER BY TSDateTime"),
              (std::vector<std::string>{"2000-01-01A1.0", "2000-01-02A6.0"}));
}

// Only the first character decides, so a qualifier after it, as in "P:e", changes nothing. An
// empty code and a null are not provisional.
TEST(ProvisionalCode, IsACodeBeginningWithP) {
    EXPECT_TRUE(isProvisionalCode(std::string("P")));
    EXPECT_TRUE(isProvisionalCode(std::string("P:e")));
    EXPECT_FALSE(isProvisionalCode(std::string("A")));
    EXPECT_FALSE(isProvisionalCode(std::string("")));
    EXPECT_FALSE(isProvisionalCode(Null{}));
}

}  // namespace
}  // namespace durv
