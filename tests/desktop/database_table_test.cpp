// The desktop's Add Database Table: a PostgreSQL table of a real server (started by the test)
// joins the map from its connection string, shows as a time series, draws as a hydrograph and
// stays in the saved map; a connection string with a password is refused without showing it.
#include <QAction>
#include <QTableView>

#include <gmock/gmock.h>

#include <unistd.h>

#include "desktop/attribute_window.h"
#include "desktop/hydrograph_window.h"
#include "desktop/rows_model.h"
#include "desktop_fixture.h"
#include "support/pg_server.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

class DatabaseTableTest : public DesktopTest {
protected:
    // A database with a time series table flows."DailyFlow": three gages, ten days each.
    std::string databaseWithSeries() {
        const std::string name = "desktop" + std::to_string(::getpid());
        pgServer().createDatabase(name);
        pgServer().sql(name,
                       "CREATE SCHEMA flows; CREATE TABLE flows.\"DailyFlow\" (\"OBJECTID\" bigint GENERATED ALWAYS AS "
                       "IDENTITY PRIMARY KEY, \"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, "
                       "\"TSValue\" double precision); INSERT INTO flows.\"DailyFlow\" (\"FeatureID\", \"TSTypeID\", "
                       "\"TSDateTime\", \"TSValue\") SELECT f, 1, DATE '2000-01-01' + d, 100 + d "
                       "FROM generate_series(2001, 2003) f, generate_series(0, 9) d");
        return pgServer().connection(name) + " active_schema=flows";
    }

    desktop::EntryKey tableKey(const std::string& name) {
        for (const auto& entry : window->session().standaloneTables())
            if (entry.name() == name) return entry.key();
        return {};
    }
};

TEST_F(DatabaseTableTest, ATableOfTheDatabaseIsAddedAndDrawnAsAHydrograph) {
    openSample();
    const std::string connection = databaseWithSeries();
    prompts->texts = {QString::fromStdString(connection)};
    window->findChild<QAction*>("addDatabaseTableAction")->trigger();  // the only table: no question
    ASSERT_THAT(prompts->notices, IsEmpty());
    desktop::EntryKey key = tableKey("DailyFlow");
    ASSERT_TRUE(key);

    auto* hydrograph = window->openHydrograph(key);
    ASSERT_NE(hydrograph, nullptr);
    EXPECT_THAT(hydrograph->legendLabels(), SizeIs(3));
    screenshot(*hydrograph, "hydrograph_database_table");

    // Saved and opened again, the map reads the table from the database.
    const auto saved = dir.file("with-database.durvmap");
    ASSERT_TRUE(window->saveDocument(QString::fromStdString(saved)));
    EXPECT_THAT(readFile(saved), HasSubstr("active_schema=flows"));
    window->newDocument();
    ASSERT_TRUE(window->openDocument(QString::fromStdString(saved)));
    key = tableKey("DailyFlow");
    ASSERT_TRUE(key);
    hydrograph = window->openHydrograph(key);
    ASSERT_NE(hydrograph, nullptr);
    EXPECT_THAT(hydrograph->legendLabels(), SizeIs(3));
}

TEST_F(DatabaseTableTest, AConnectionStringWithAPasswordIsRefusedWithoutShowingIt) {
    openSample();
    prompts->texts = {"PG:dbname=hydro host=/nowhere password=s3cret"};
    window->findChild<QAction*>("addDatabaseTableAction")->trigger();
    ASSERT_THAT(prompts->notices, SizeIs(1));
    EXPECT_THAT(prompts->notices.front().toStdString(), HasSubstr("~/.pgpass"));
    EXPECT_THAT(prompts->notices.front().toStdString(), Not(HasSubstr("s3cret")));
    EXPECT_FALSE(tableKey("DailyFlow"));
}

// The attribute table of a database table reads its rows on demand from the server: the
// first rows, every key, a sort by value in the server's order, a page far down, and a filter
// in the server's SQL; a second statement in the filter is refused and changes nothing.
TEST_F(DatabaseTableTest, TheAttributeTableReadsTheRowsOnDemandSortsAndFiltersOnTheServer) {
    openSample();
    const std::string name = "attributes" + std::to_string(::getpid());
    pgServer().createDatabase(name);
    constexpr int kRows = 50000;
    pgServer().sql(name, "CREATE SCHEMA flows; CREATE TABLE flows.\"Big\" (\"OBJECTID\" bigint GENERATED ALWAYS AS "
                         "IDENTITY PRIMARY KEY, \"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, "
                         "\"TSValue\" double precision); INSERT INTO flows.\"Big\" (\"FeatureID\", \"TSTypeID\", "
                         "\"TSDateTime\", \"TSValue\") SELECT i % 50, 1, DATE '1950-01-01' + i / 50, (i * 7919) % 10007 "
                         "FROM generate_series(0, " + std::to_string(kRows - 1) + ") i");
    prompts->texts = {QString::fromStdString(pgServer().connection(name) + " active_schema=flows")};
    window->findChild<QAction*>("addDatabaseTableAction")->trigger();
    ASSERT_THAT(prompts->notices, IsEmpty());
    const desktop::EntryKey key = tableKey("Big");
    ASSERT_TRUE(key);

    auto* table = window->openTable(key);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(rowsRead(*table));
    auto* model = table->view()->model();
    EXPECT_TRUE(table->model()->busy() == false);
    ASSERT_EQ(model->rowCount(), kRows);
    EXPECT_EQ(model->index(0, 0).data().toString(), "1");
    int value = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == "TSValue") value = c;
    ASSERT_GE(value, 0);

    table->view()->sortByColumn(value, Qt::DescendingOrder);
    ASSERT_TRUE(rowsRead(*table));
    const std::string top = pgServer().sql(name, "SELECT string_agg(\"OBJECTID\"::text, ',') FROM (SELECT \"OBJECTID\" FROM "
                                                 "flows.\"Big\" ORDER BY \"TSValue\" DESC, \"OBJECTID\" LIMIT 5) top");
    std::string shown;
    for (int r = 0; r < 5; ++r) shown += (r ? "," : "") + std::to_string(table->model()->oid(r));
    EXPECT_EQ(shown + "\n", top);
    const std::string last = pgServer().sql(name, "SELECT \"TSValue\" FROM flows.\"Big\" ORDER BY \"TSValue\" DESC, "
                                                  "\"OBJECTID\" OFFSET " + std::to_string(kRows - 1));
    EXPECT_EQ(model->index(kRows - 1, value).data(Qt::EditRole).toDouble(), std::stod(last));
    // A sort cancelled at once (its statement cancelled on the server) keeps the order shown.
    const std::int64_t first = table->model()->oid(0);
    table->view()->sortByColumn(0, Qt::DescendingOrder);
    table->model()->cancel();
    EXPECT_FALSE(table->model()->busy());
    EXPECT_EQ(table->model()->oid(0), first);

    ASSERT_TRUE(table->selectWhere("\"FeatureID\" = 7 AND \"TSValue\" > 5000"));
    const std::string count =
        pgServer().sql(name, "SELECT count(*) FROM flows.\"Big\" WHERE \"FeatureID\" = 7 AND \"TSValue\" > 5000");
    EXPECT_EQ(std::to_string(window->session().entry(key)->selection()->count()) + "\n", count);
    EXPECT_FALSE(table->selectWhere("1 = 1); DROP TABLE flows.\"Big\"; SELECT (1"));
    EXPECT_FALSE(table->selectWhere("\"NoSuchField\" = 3"));
    EXPECT_EQ(pgServer().sql(name, "SELECT count(*) FROM flows.\"Big\""), std::to_string(kRows) + "\n");
    EXPECT_EQ(std::to_string(window->session().entry(key)->selection()->count()) + "\n", count);
    screenshot(*table, "attribute_table_database");

    // The table dropped on the server meanwhile: rows not read yet show as <Null>, a new order
    // is refused and the one shown stays; nothing ends the program.
    pgServer().sql(name, "DROP TABLE flows.\"Big\"");
    const std::int64_t topShown = table->model()->oid(0);
    EXPECT_EQ(model->index(kRows / 2, value).data().toString(), "<Null>");
    table->view()->sortByColumn(value, Qt::AscendingOrder);
    EXPECT_FALSE(table->model()->busy());
    EXPECT_EQ(table->model()->oid(0), topShown);
    EXPECT_EQ(model->rowCount(), kRows);
}

}  // namespace
}  // namespace durv::test
