// The desktop's Add Database Table: a PostgreSQL table of a real server (started by the test)
// joins the map from its connection string, shows as a time series, draws as a hydrograph and
// stays in the saved map; a connection string with a password is refused without showing it.
#include <QAction>

#include <gmock/gmock.h>

#include <unistd.h>

#include "desktop/hydrograph_window.h"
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

}  // namespace
}  // namespace durv::test
