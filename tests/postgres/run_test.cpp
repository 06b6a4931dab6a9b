// `durv run` into a PostgreSQL database, as the program itself: the sample's gages give the
// same rows as the file target, GDAL reads the table with the right types, TSType in the
// schema is read and extended, the map document keeps the connection string, two runs at
// once lose nothing, and a password is never taken or shown.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <gdal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/gdal/map_document.h"
#include "platform/gdal/map_model.h"
#include "support/child_process.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// FeatureID, TSTypeID, day, value (none for Null).
using SeriesRow = std::tuple<long long, long long, std::string, std::optional<double>>;

// The process id separates test processes that share a server, and the counter separates the
// databases within one process, as in "runs4711_0" and "runs4711_1".
std::string newDatabase() {
    static std::atomic<int> next{0};
    const std::string name = "runs" + std::to_string(::getpid()) + "_" + std::to_string(next++);
    pgServer().createDatabase(name);
    return name;
}

std::vector<SeriesRow> rowsFromFile(const std::string& gdb, const std::string& table) {
    sqlite3* raw = nullptr;
    // Opened read-only and without the create flag, so a missing file is not quietly made by the
    // check itself.
    sqlite3_open_v2(gdb.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    sqlite3_stmt* rawStatement = nullptr;
    const std::string text = "SELECT FeatureID, TSTypeID, TSDateTime, TSValue FROM \"" + table + "\"";
    if (sqlite3_prepare_v2(db.get(), text.c_str(), -1, &rawStatement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.get()));
    // Declared after the connection and therefore destroyed before it: sqlite3_close refuses to
    // close a connection that still has an unfinalized statement.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(rawStatement, sqlite3_finalize);
    std::vector<SeriesRow> rows;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        std::optional<double> value;
        // The type has to be asked first, because sqlite3_column_double turns NULL into 0.0 and a
        // missing value would pass for a measured zero.
        if (sqlite3_column_type(statement.get(), 3) != SQLITE_NULL) value = sqlite3_column_double(statement.get(), 3);
        rows.emplace_back(sqlite3_column_int64(statement.get(), 0), sqlite3_column_int64(statement.get(), 1),
                          reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 2)), value);
    }
    // The query gives no order, so both readers sort their rows; the vectors can then be compared
    // directly, whatever order the two targets return.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<SeriesRow> rowsFromDatabase(const std::string& database, const std::string& qualifiedTable) {
    // Joining anything to NULL with || gives NULL, so without COALESCE a row with a missing value
    // would come back blank instead of ending in "null".
    std::istringstream lines(pgServer().sql(
        database, "SELECT \"FeatureID\" || '|' || \"TSTypeID\" || '|' || \"TSDateTime\" || '|' || "
                  "COALESCE(\"TSValue\"::text, 'null') FROM " + qualifiedTable));
    std::vector<SeriesRow> rows;
    std::string line;
    while (std::getline(lines, line)) {
        long long feature = 0, type = 0;
        char day[11] = {};
        char value[64] = {};
        // The widths leave room for the terminator: 10 characters of day in 11 bytes, 63 of value
        // in 64. A day with a time behind it would not meet its '|' after ten characters, so fewer
        // than four fields are read and the row is reported.
        if (std::sscanf(line.c_str(), "%lld|%lld|%10[^|]|%63s", &feature, &type, day, value) != 4)
            throw std::runtime_error("unexpected row " + line);
        std::optional<double> number;
        if (std::string(value) != "null") number = std::stod(value);
        rows.emplace_back(feature, type, day, number);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The status starts at -1 so that a result no run has filled in cannot be taken for success.
struct Said {
    int status = -1;
    std::string output;  // stdout and stderr
};

// The streams are joined one after the other, not interleaved: a message is found whichever stream
// it went to, but its place in the output says nothing about time.
Said said(const ProgramResult& result) { return {result.exitStatus, result.out + result.err}; }

// Each test gets its own database, service and temporary folder, so row counts and the service's
// list of requests belong to that test alone.
class PgRunTest : public ::testing::Test {
protected:
    PgRunTest() : database(newDatabase()), service(sourceDir() / "sample" / "service") {}

    // `durv run` on the sample's map into `gdb`, with the extra options: its exit status and
    // everything it wrote.
    Said run(const std::string& gdb, const std::string& table, std::vector<std::string> extra = {},
             std::map<std::string, std::string> environment = {}) const {
        // The same --gdb option takes a file path or a connection string, which lets one helper
        // drive both targets.
        std::vector<std::string> argv = {DURV_PROGRAM, "run", "--map", (sourceDir() / "sample" / "potomac.durvmap").string(),
                                         "--gdb", gdb, "--table", table, "--service", service.baseUrl()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ProgramOptions options;
        options.environment = std::move(environment);
        return said(runProgram(argv, options));
    }

    std::string sql(const std::string& statements) const { return pgServer().sql(database, statements); }

    std::string database;
    TestService service;
    TempDir tmp;
};

TEST_F(PgRunTest, WritesTheSameRowsAsTheFileTarget) {
    const Said file = run(tmp.file("Potomac.mdb"), "DailyFlow");
    const Said pg = run(pgServer().connection(database), "DailyFlow", {"--schema", "hydro"});
    ASSERT_EQ(file.status, 3) << file.output;  // three of the sample's gages are unknown to the service
    ASSERT_EQ(pg.status, 3) << pg.output;
    EXPECT_THAT(pg.output, HasSubstr("Data for 9 gages were downloaded successfully."));

    const auto expected = rowsFromFile(tmp.file("Potomac.mdb"), "DailyFlow");
    // Nine gages with 1249 days each make 11241 rows. Checking the size first keeps two equally
    // empty tables from passing the comparison below.
    ASSERT_EQ(expected.size(), 9u * 1249u);
    EXPECT_EQ(rowsFromDatabase(database, "hydro.\"DailyFlow\""), expected);
    // The identifiers are the server's, one per row, never repeated.
    EXPECT_EQ(sql("SELECT count(DISTINCT \"OBJECTID\") FROM hydro.\"DailyFlow\""), "11241\n");
    // The page file went with the run's private folder; nothing was left beside anything.
    EXPECT_FALSE(std::filesystem::exists(tmp.file("tempDURVdata.txt")));
}

TEST_F(PgRunTest, GdalReadsTheTableWithItsTypes) {
    // Exit status 3 is the expected end of a run over the whole sample, as some of its gages are
    // unknown to the service.
    ASSERT_EQ(run(pgServer().connection(database), "Flows", {"--schema", "hydro"}).status, 3);
    // GDAL's own tool looks at the table from outside the program; active_schema makes it find the
    // unqualified name in the schema the run wrote to.
    const Said info = said(runProgram(
        {"/usr/bin/ogrinfo", "-ro", "-so", pgServer().connection(database) + " active_schema=hydro", "Flows"}));
    ASSERT_EQ(info.status, 0) << info.output;
    for (const char* line : {"Feature Count: 11241", "FID Column = OBJECTID", "FeatureID: Integer (0.0)",
                             "TSTypeID: Integer (0.0)", "TSDateTime: Date (0.0)", "TSValue: Real (0.0)"})
        EXPECT_THAT(info.output, HasSubstr(line));
    // The inner quotes are needed because PostgreSQL folds unquoted names to lower case and would
    // not find these mixed-case ones.
    const Said feature = said(runProgram({"/usr/bin/ogrinfo", "-ro", "-q", pgServer().connection(database) +
                                                  " active_schema=hydro", "-sql",
                                              "SELECT * FROM \"Flows\" WHERE \"FeatureID\" = 2001 AND \"TSDateTime\" = '1998-08-01'"}));
    EXPECT_THAT(feature.output, HasSubstr("TSDateTime (Date) = 1998/08/01"));
}

TEST_F(PgRunTest, TheTypeTableOfTheSchemaIsReadAndExtended) {
    // The identifiers 1, 2 and 4 leave a gap on purpose: the new type is expected to take 3, while
    // counting on from the highest would give 5.
    sql("CREATE SCHEMA hydro; CREATE TABLE hydro.\"TSType\" (\"OBJECTID\" serial PRIMARY KEY, \"TSTypeID\" integer, "
        "\"Variable\" text, \"Units\" text, \"IsRegular\" integer, \"TSInterval\" integer, \"DataType\" integer, "
        "\"Origin\" integer); INSERT INTO hydro.\"TSType\" (\"TSTypeID\", \"Variable\") VALUES (1, 'Stage'), (2, 'Rain'), "
        "(4, 'Temp')");
    const Said out = run(pgServer().connection(database), "DailyFlow", {"--schema", "hydro"});
    ASSERT_EQ(out.status, 3) << out.output;
    // A single NULL would blank the whole joined text, so this also proves that each of the seven
    // columns was filled.
    EXPECT_EQ(sql("SELECT \"TSTypeID\" || ' ' || \"Variable\" || ' ' || \"Units\" || ' ' || \"IsRegular\" || ' ' || "
                  "\"TSInterval\" || ' ' || \"DataType\" || ' ' || \"Origin\" FROM hydro.\"TSType\" WHERE \"TSTypeID\" = 3"),
              "3 Daily Streamflow cfs 1 17 4 1\n");
    // The stored rows must carry the identifier just added to the type table, and no other.
    EXPECT_EQ(sql("SELECT DISTINCT \"TSTypeID\" FROM hydro.\"DailyFlow\""), "3\n");
}

TEST_F(PgRunTest, TheMapDocumentKeepsTheConnectionAndReopensTheTable) {
    const std::string map = tmp.file("result.durvmap");
    ASSERT_EQ(run(pgServer().connection(database), "DailyFlow", {"--schema", "hydro", "--save-map", map}).status, 3);
    const std::string text = readFile(map);
    EXPECT_THAT(text, HasSubstr("\"source\": \"PG:user=postgres dbname=" + database));
    EXPECT_THAT(text, HasSubstr("active_schema=hydro"));

    // The run happened in a child process, so this process has to register GDAL's drivers itself
    // before the document can reopen its table.
    GDALAllRegister();
    auto document = platform::gdal::loadMapDocument(map);
    auto& tables = *document->map();
    std::shared_ptr<ITable> table;
    for (int i = 0; i < tables.standaloneTableCount(); ++i)
        if (tables.standaloneTable(i)->name() == "DailyFlow") table = tables.standaloneTable(i)->table();
    // The pointer stays null when no standalone table has the name, and the test stops here before
    // using it.
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 11241);
}

TEST_F(PgRunTest, TwoRunsAtOnceLoseNothing) {
    // A first run makes the table; then two runs write different gages of it while a third
    // writes a table of its own, all at the same time.
    const std::string target = pgServer().connection(database);
    ASSERT_EQ(run(target, "Shared", {"--select", "HydroID = 2001"}).status, 0);
    Said low, high, other;
    std::thread a([&] { low = run(target, "Shared", {"--select", "HydroID > 2001 AND HydroID <= 2006"}); });
    std::thread b([&] { high = run(target, "Shared", {"--select", "HydroID > 2006"}); });
    std::thread c([&] { other = run(target, "Other"); });
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(low.status, 0) << low.output;
    EXPECT_EQ(high.status, 3) << high.output;
    EXPECT_EQ(other.status, 3) << other.output;
    EXPECT_EQ(sql("SELECT count(*) || ' ' || count(DISTINCT \"FeatureID\") FROM public.\"Shared\""), "11241 9\n");
    EXPECT_EQ(sql("SELECT count(*) FROM public.\"Other\""), "11241\n");
    EXPECT_EQ(sql("SELECT count(*) FROM (SELECT 1 FROM public.\"Shared\" GROUP BY \"FeatureID\", \"TSDateTime\" "
                  "HAVING count(*) > 1) twice"),
              "0\n");
    EXPECT_EQ(sql("SELECT string_agg(\"TargetTable\" || ' ' || \"GagesWritten\", ',' ORDER BY \"TargetTable\", "
                  "\"GagesWritten\") FROM public.\"DURV_Runs\""),
              "Other 9,Shared 1,Shared 3,Shared 5\n");
}

TEST_F(PgRunTest, FirstRunsAtOnceMakeOneRecordOfRunsAndAreAllInIt) {
    const std::string target = pgServer().connection(database);
    std::vector<Said> said(4);
    std::vector<std::thread> runs;
    for (int i = 0; i < 4; ++i)
        runs.emplace_back([&, i] {
            said[static_cast<std::size_t>(i)] =
                run(target, "T" + std::to_string(i), {"--select", "HydroID = " + std::to_string(2001 + i)});
        });
    for (auto& r : runs) r.join();
    for (const Said& s : said) {
        EXPECT_EQ(s.status, 0) << s.output;
        EXPECT_THAT(s.output, Not(HasSubstr("could not be recorded")));
    }
    EXPECT_EQ(sql("SELECT string_agg(\"TargetTable\", ',' ORDER BY \"TargetTable\") FROM public.\"DURV_Runs\""),
              "T0,T1,T2,T3\n");
}

TEST_F(PgRunTest, APasswordIsNeitherTakenNorShown) {
    const std::string uri =
        "postgresql://postgres:s3cret@/" + database + "?host=" + pgServer().socketDir().string();
    const Said out = run(uri, "DailyFlow");
    EXPECT_EQ(out.status, 2);
    EXPECT_THAT(out.output, HasSubstr("~/.pgpass"));
    // Naming the reason for the refusal must not repeat the connection string with its password.
    EXPECT_THAT(out.output, Not(HasSubstr("s3cret")));
    // libpq's own places work: PGPASSWORD is simply there for the server that asks.
    const Said withEnvironment =
        run(pgServer().connection(database), "DailyFlow", {"--select", "HydroID = 2001"}, {{"PGPASSWORD", "s3cret"}});
    EXPECT_EQ(withEnvironment.status, 0) << withEnvironment.output;
    EXPECT_THAT(withEnvironment.output, Not(HasSubstr("s3cret")));
}

TEST_F(PgRunTest, AConnectionDroppedMidRunFailsOneGageAndTheNextConnectAgain) {
    // The sixth gage's page is held back; meanwhile the server ends the run's connection.
    service.setFault(ServiceFault::Stall, "01613000");
    Said out;
    std::thread runner([&] { out = run(pgServer().connection(database), "DailyFlow"); });
    service.waitForRequest("site_no=01613000");
    EXPECT_EQ(sql("SELECT count(*) FROM (SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                  "current_database() AND application_name = 'durv') ended"),
              "1\n");
    service.reset();  // the page comes
    runner.join();
    EXPECT_EQ(out.status, 3) << out.output;
    // The gage being written when the database connection went, if one was (pages come ahead
    // of their gage), fails saying why and keeps nothing; the gages after it are written on a
    // new connection, and the table holds exactly the rows of the gages reported written.
    for (const char* later : {"01610000", "01619500", "01643000"})
        EXPECT_THAT(out.output, HasSubstr(std::string(later) + ": written, 1249 rows"));
    if (out.output.find("failed while its rows were written") != std::string::npos) {
        EXPECT_THAT(out.output, HasSubstr("the connection to the database server was lost"));
    }
    std::size_t written = 0;
    for (std::size_t at = out.output.find(": written, 1249 rows"); at != std::string::npos;
         at = out.output.find(": written, 1249 rows", at + 1))
        ++written;
    EXPECT_EQ(sql("SELECT count(*) FROM public.\"DailyFlow\""), std::to_string(written * 1249) + "\n") << out.output;
}

// A first run and an update run (whose gage's rows are written in one transaction of its own).
class PgServerGoneTest : public PgRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PgServerGoneTest, EndsTheRunAfterTheGageThatFoundIt) {
    // A server of the test's own, stopped while the sixth gage's page is held back.
    std::optional<PgServer> own(std::in_place);
    own->createDatabase("gone");
    const std::string target = own->connection("gone");
    const std::string report = tmp.file("report.json");
    std::vector<std::string> options = {"--prefetch", "0", "--report-json", report};
    if (GetParam()) options.push_back("--update");
    service.setFault(ServiceFault::Stall, "01613000");
    Said out;
    std::thread runner([&] { out = run(target, "DailyFlow", options); });
    service.waitForRequest("site_no=01613000");
    own.reset();
    service.reset();
    runner.join();
    EXPECT_EQ(out.status, 1) << out.output;
    // The gage that found the server gone is the last one visited; those after it are not,
    // and the reason is told once.
    const auto last = out.output.rfind("gage ");
    ASSERT_NE(last, std::string::npos) << out.output;
    const int position = std::atoi(out.output.c_str() + last + 5);
    const std::string lastLine = out.output.substr(last, out.output.find('\n', last) - last);
    EXPECT_THAT(lastLine, HasSubstr("failed while its rows were written, 0 rows"));
    EXPECT_THAT(out.output, HasSubstr(std::to_string(12 - position) + " gages were not visited"));
    std::size_t told = 0;
    for (auto at = out.output.find("Cannot connect"); at != std::string::npos; at = out.output.find("Cannot connect", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << out.output;
    // The record of the run cannot go to the database either; that is said without the reason again.
    EXPECT_THAT(out.output, HasSubstr("The run could not be recorded in DURV_Runs: the database cannot be reached."));
    // The JSON report's problem is what ended the run, not the message about its record after it.
    std::ifstream json(report);
    const std::string text{std::istreambuf_iterator<char>(json), std::istreambuf_iterator<char>()};
    EXPECT_THAT(text, HasSubstr("\"problem\": \"Cannot connect to the database")) << text;
}

INSTANTIATE_TEST_SUITE_P(FirstAndUpdateRuns, PgServerGoneTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& run) { return run.param ? "Update" : "First"; });

TEST_F(PgRunTest, AnUpdateRunAfterAFirstRunStoresNoDayTwice) {
    const std::string target = pgServer().connection(database);
    // Three gages of 1249 days give the 3747 rows expected below. Codes are kept so that the last
    // check has something to find.
    ASSERT_EQ(run(target, "DailyFlow", {"--select", "HydroID <= 2003", "--keep-codes"}).status, 0);
    const Said update = run(target, "DailyFlow", {"--select", "HydroID <= 2003", "--update"});
    EXPECT_LT(update.status, 5) << update.output;
    // The same number after the second run shows that the update neither added the days again nor
    // lost any.
    EXPECT_EQ(sql("SELECT count(*) FROM public.\"DailyFlow\""), "3747\n") << update.output;
    EXPECT_EQ(sql("SELECT count(*) FROM (SELECT 1 FROM public.\"DailyFlow\" GROUP BY \"FeatureID\", \"TSDateTime\" "
                  "HAVING count(*) > 1) twice"),
              "0\n");
    // count(DISTINCT ...) ignores NULL, so "t" means that at least one real code is still there
    // after the update.
    EXPECT_EQ(sql("SELECT count(DISTINCT \"TSCode\") > 0 FROM public.\"DailyFlow\""), "t\n");
}

TEST_F(PgRunTest, TheTableCommandSummarisesADatabaseTableAsItDoesTheFilesOne) {
    const std::string target = pgServer().connection(database);
    ASSERT_EQ(run(tmp.file("Potomac.gpkg"), "DailyFlow", {"--select", "HydroID <= 2003"}).status, 0);
    ASSERT_EQ(run(target, "DailyFlow", {"--select", "HydroID <= 2003", "--schema", "hydro"}).status, 0);
    const auto table = [](std::vector<std::string> args) {
        args.insert(args.begin(), {DURV_PROGRAM, "table"});
        return said(runProgram(args));
    };
    const Said file = table({tmp.file("Potomac.gpkg"), "DailyFlow"});
    ASSERT_EQ(file.status, 0) << file.output;
    ASSERT_THAT(file.output, HasSubstr("2003 "));
    EXPECT_EQ(table({target, "DailyFlow", "--schema", "hydro"}).output, file.output);
    EXPECT_EQ(table({target + " active_schema=hydro", "DailyFlow"}).output, file.output);

    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refused[] = {
        {{target, "DailyFlow"}, 2, "has no table \"DailyFlow\""},  // it is in hydro, not in public
        {{target, "DailyFlow", "--schema", "elsewhere"}, 2, "--schema: The database"},
        {{target, "DailyFlow", "--schema", ""}, 2, "the schema's name is empty"},
        {{tmp.file("Potomac.gpkg"), "DailyFlow", "--schema", "hydro"}, 2, "only a PostgreSQL database"},
        {{"PG:dbname=hydro host=/nonexistent/socket", "DailyFlow"}, 1, "Cannot connect to the database"},
    };
    for (const auto& c : refused) {
        const Said out = table(c.args);
        EXPECT_EQ(out.status, c.status) << out.output;
        EXPECT_THAT(out.output, HasSubstr(c.says));
    }
}

TEST_F(PgRunTest, RunsAreRecordedInTheDatabaseAndAnUpdateRepeatsEachRecordedSeries) {
    const std::string target = pgServer().connection(database);
    const std::vector<std::string> asked = {"--interface", "features", "--select", "HydroID <= 2002", "--schema", "hydro"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), asked.begin(), asked.end());
        return more;
    };
    // A type table of the schema's own, as its users make it, so each series gets its type row.
    sql("CREATE SCHEMA hydro; CREATE TABLE hydro.\"TSType\" (\"OBJECTID\" serial PRIMARY KEY, \"TSTypeID\" integer, "
        "\"Variable\" text, \"Units\" text, \"IsRegular\" integer, \"TSInterval\" integer, \"DataType\" integer, "
        "\"Origin\" integer)");
    ASSERT_EQ(run(target, "Flows", with({"--from", "1/1/1998", "--to", "1/31/1998"})).status, 0);
    ASSERT_EQ(run(target, "Flows", with({"--from", "1/1/1998", "--to", "1/20/1998", "--parameter", "gage-height"})).status, 0);
    EXPECT_EQ(sql("SELECT \"TSTypeID\" || ':' || count(*) FROM hydro.\"Flows\" GROUP BY \"TSTypeID\" ORDER BY 1"), "1:62\n2:40\n");

    // An update without a series brings each recorded one up to date, from each gage's last day.
    const Said update = run(target, "Flows", with({"--update", "--from", "1/1/1998", "--to", "2/28/1998"}));
    ASSERT_EQ(update.status, 0) << update.output;
    EXPECT_THAT(update.output, HasSubstr("durv: updating the daily streamflow\n"));
    EXPECT_THAT(update.output, HasSubstr("durv: updating the daily gage height\n"));
    EXPECT_EQ(sql("SELECT \"TSTypeID\" || ':' || count(*) || ':' || count(DISTINCT (\"FeatureID\", \"TSDateTime\")) "
                  "FROM hydro.\"Flows\" GROUP BY \"TSTypeID\" ORDER BY 1"),
              "1:118:118\n2:118:118\n");

    // The record: one row a run, the series of each, as the file's record has them.
    EXPECT_EQ(sql("SELECT \"ParameterCode\" || '/' || \"StatisticCode\" || ' ' || \"TSTypeID\" || ' ' || \"UpdateRun\" || "
                  "' ' || \"RowsAdded\" || ' ' || \"Outcome\" FROM hydro.\"DURV_Runs\" ORDER BY \"OBJECTID\""),
              "00060/00003 1 0 62 success\n00065/00003 2 0 40 success\n"
              "00060/00003 1 1 56 success\n00065/00003 2 1 78 success\n");
    EXPECT_EQ(sql("SELECT count(*) FROM hydro.\"DURV_Runs\" WHERE \"RunTime\" > now() - interval '1 hour' AND "
                  "\"TargetTable\" = 'Flows' AND \"Interface\" = 'features' AND \"Service\" = '" + service.baseUrl() + "'"),
              "4\n");
    EXPECT_EQ(sql("SELECT column_name || ' ' || data_type FROM information_schema.columns WHERE table_schema = 'hydro' "
                  "AND table_name = 'DURV_Runs' AND column_name IN ('RunTime', 'RowsAdded', 'PeriodBegin') "
                  "ORDER BY column_name"),
              "PeriodBegin date\nRowsAdded integer\nRunTime timestamp with time zone\n");
    // Only in the run's schema.
    EXPECT_EQ(sql("SELECT string_agg(schemaname, ',') FROM pg_tables WHERE tablename = 'DURV_Runs'"), "hydro\n");
}

TEST_F(PgRunTest, AnUnreachableServerStopsTheRunBeforeAnyDownload) {
    // The socket folder does not exist, so the connection fails without depending on any server.
    const Said out = run("PG:dbname=hydro host=/nonexistent/socket", "DailyFlow");
    EXPECT_EQ(out.status, 1);
    EXPECT_THAT(out.output, HasSubstr("Cannot connect to the database PG:dbname=hydro host=/nonexistent/socket"));
    // An empty list of requests proves the order: the database is tried before the first page is
    // asked for.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(PgRunTest, TheContinuousRecordGoesIntoATablePartitionedByYear) {
    const std::string gdb = pgServer().connection(database);
    const std::vector<std::string> period = {"--collection", "continuous", "--from", "12/31/2023 23:00", "--to",
                                             "1/1/2024 00:59", "--schema", "hydro"};
    const Said first = run(gdb, "Flow15", period);
    ASSERT_EQ(first.status, 3) << first.output;  // the sample's unknown gages
    EXPECT_THAT(first.output, HasSubstr("Data for 9 gages were downloaded successfully."));
    EXPECT_EQ(sql("SELECT relkind FROM pg_class WHERE relname = 'Flow15'"), "p\n");
    EXPECT_EQ(sql("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'hydro.\"Flow15\"'::regclass "
                  "AND attname = 'TSDateTime'"),
              "timestamp with time zone\n");
    // The partitions of the years written only, made as their first readings came; no default.
    EXPECT_EQ(sql("SELECT string_agg(c.relname, ',' ORDER BY c.relname) FROM pg_inherits i JOIN pg_class c ON c.oid = "
                  "i.inhrelid WHERE i.inhparent = 'hydro.\"Flow15\"'::regclass"),
              "Flow15_2023,Flow15_2024\n");
    // Eight readings a gage, four in each year's partition.
    EXPECT_EQ(sql("SELECT count(*) FROM hydro.\"Flow15_2023\""), "36\n");
    EXPECT_EQ(sql("SELECT count(*) FROM hydro.\"Flow15_2024\""), "36\n");
    EXPECT_EQ(sql("SELECT to_char(min(\"TSDateTime\") AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI') FROM hydro.\"Flow15\""),
              "2023-12-31 23:00\n");
    EXPECT_EQ(sql("SELECT count(*) FROM pg_indexes WHERE schemaname = 'hydro' AND tablename = 'Flow15_2024' "
                  "AND indexdef LIKE '%FeatureID%TSDateTime%'"),
              "1\n");
    // An update adds only the readings it lacks.
    std::vector<std::string> later = period;
    later[5] = "1/1/2024 01:59";
    later.push_back("--update");
    const Said update = run(gdb, "Flow15", later);
    ASSERT_EQ(update.status, 3) << update.output;
    EXPECT_THAT(update.output, HasSubstr("written, 4 rows (4 added, 0 replaced)"));
    EXPECT_EQ(sql("SELECT count(*) || ' ' || count(DISTINCT (\"FeatureID\", \"TSDateTime\")) FROM hydro.\"Flow15\""),
              "108 108\n");
}

}  // namespace
}  // namespace durv::test
