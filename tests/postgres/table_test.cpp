// The schema's tables through the workspace: the standard time series table as the server
// keeps it, rows committed on flush and read back, rows a table refuses, the server's errors
// as the geodatabase's numbers, and a connection dropped while rows are written.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gis/error.h"
#include "gis/host.h"
#include "gis/series_readings.h"
#include "platform/postgres/pg_session.h"
#include "platform/postgres/pg_table.h"
#include "platform/postgres/pg_workspace.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"
#include "timeseries/modMorvane.h"

namespace durv::test {
namespace {

using platform::postgres::parseTarget;
using platform::postgres::Target;
using ::testing::HasSubstr;

// A database of its own for each test.
std::string newDatabase() {
    // The counter keeps the databases of one process apart and the process id those of processes
    // running at the same time, giving names such as tables4711_0 and tables4711_1.
    static std::atomic<int> next{0};
    const std::string name = "tables" + std::to_string(::getpid()) + "_" + std::to_string(next++);
    pgServer().createDatabase(name);
    return name;
}

// Gives each test a database of its own and puts a factory for it into hostServices(). MakeTSTable
// and GetTSFields take only a folder and a name, so this global hook is how they reach the test's
// server. A test may therefore mix three ways in: those functions, a workspace or session opened
// on target, and plain statements through sql(), which run on another connection and see committed
// rows only.
class PgTableTest : public ::testing::Test {
protected:
    PgTableTest() : database(newDatabase()), target(parseTarget(pgServer().connection(database), "hydro")) {
        // Kept before it is replaced, for the destructor to put back. The new function captures
        // this, so it must not stay in the global services once the fixture is gone.
        previous = hostServices().workspaceFactory;
        hostServices().workspaceFactory = [this] {
            return std::make_unique<platform::postgres::TargetFactory>(kStandIn, target, nullptr);
        };
    }
    ~PgTableTest() override { hostServices().workspaceFactory = previous; }

    std::string sql(const std::string& statements) const { return pgServer().sql(database, statements); }

    // The workspace is created first, because the table is made inside it. The folder and name
    // given to MakeTSTable correspond to kStandIn, the path the fixture hands its factory.
    std::shared_ptr<ITable> newSeriesTable(const std::string& name = "DailyFlow") {
        platform::postgres::createWorkspace(target);
        auto table = MakeTSTable(name, "/stand/in", "db");
        if (!table) throw std::runtime_error("MakeTSTable gave no table");
        return table;
    }

    // Sets fields by position: 1 FeatureID, 2 TSTypeID (7 for all these rows), 3 TSDateTime, 4
    // TSValue. Position 0 is OBJECTID, which the server assigns and which refuses a value. The row
    // is not committed here; that takes a flush of the table.
    static void storeRow(ITable& table, std::int32_t featureId, const std::string& date, const Value& value) {
        auto row = table.createRow();
        row->setValue(1, featureId);
        row->setValue(2, std::int32_t{7});
        row->setValue(3, date);
        row->setValue(4, value);
        row->store();
    }

    static constexpr const char* kStandIn = "/stand/in/db.mdb";
    // Must stay declared before target: members are initialized in the order of their declaration,
    // and the initializer of target reads this name.
    std::string database;
    Target target;
    std::function<std::unique_ptr<IWorkspaceFactory>()> previous;
};

TEST_F(PgTableTest, MakesTheStandardTableWithIdentityKeyAndSeriesIndex) {
    auto table = newSeriesTable();
    const Fields fields = table->fields();
    ASSERT_EQ(fields.fieldCount(), 5);
    // The order matters as much as the names, since the other tests and storeRow address the
    // fields by these positions.
    const std::vector<std::pair<std::string, FieldType>> expected = {{"OBJECTID", FieldType::OID},
                                                                     {"FeatureID", FieldType::Integer},
                                                                     {"TSTypeID", FieldType::Integer},
                                                                     {"TSDateTime", FieldType::Date},
                                                                     {"TSValue", FieldType::Double}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fields.field(i).name, expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(fields.field(i).type, expected[static_cast<std::size_t>(i)].second);
    }
    // Starts at -1, which is no field position, so a position that GetTSFields left unset would
    // show in the comparison below.
    int f = -1, t = -1, d = -1, v = -1;
    EXPECT_TRUE(GetTSFields("/stand/in", "db", "DailyFlow", f, t, d, v));
    EXPECT_EQ(std::vector<int>({f, t, d, v}), std::vector<int>({1, 2, 3, 4}));

    // As the server keeps it.
    EXPECT_EQ(sql("SELECT column_name || ':' || data_type || ':' || is_identity FROM information_schema.columns "
                  "WHERE table_schema = 'hydro' AND table_name = 'DailyFlow' ORDER BY ordinal_position"),
              "OBJECTID:bigint:YES\nFeatureID:integer:NO\nTSTypeID:integer:NO\nTSDateTime:date:NO\n"
              "TSValue:double precision:NO\n");
    // The query gives one line for each index of the table, so a substring is looked for. The
    // column order counts: gage and type come first, so the days of one series lie together in the
    // index.
    EXPECT_THAT(sql("SELECT indexdef FROM pg_indexes WHERE schemaname = 'hydro' AND tablename = 'DailyFlow'"),
                HasSubstr("(\"FeatureID\", \"TSTypeID\", \"TSDateTime\")"));
    EXPECT_THAT(sql("SELECT indexdef FROM pg_indexes WHERE schemaname = 'hydro' AND tablename = 'DailyFlow'"),
                HasSubstr("UNIQUE INDEX \"DailyFlow_pkey\""));
}

TEST_F(PgTableTest, RowsAreCommittedOnFlushAndReadBackInOrder) {
    auto table = newSeriesTable();
    // The three rows cover a plain value, a missing value, and a date before 1900 with a small
    // fraction.
    storeRow(*table, 2001, "2001-01-01", 12.5);
    storeRow(*table, 2001, "2001-01-02", Value(Null{}));
    storeRow(*table, 2002, "1898-12-31", 1.5e-3);
    // Another connection sees nothing before the commit, everything after it.
    EXPECT_EQ(sql("SELECT count(*) FROM hydro.\"DailyFlow\""), "0\n");
    table->flush();
    EXPECT_EQ(sql("SELECT count(*) FROM hydro.\"DailyFlow\""), "3\n");
    EXPECT_EQ(table->rowCount(), 3);

    auto cursor = table->search();
    std::vector<std::string> seen;
    // Identifiers have to be above 0 and rise strictly from row to row, which shows that the
    // cursor returns the rows in the order they were stored.
    std::int64_t lastOid = 0;
    while (auto row = cursor->nextRow()) {
        EXPECT_GT(row->oid(), lastOid);
        lastOid = row->oid();
        seen.push_back(valueText(row->value(1)) + " " + valueText(row->value(3)) + " " +
                       (isNull(row->value(4)) ? "Null" : valueText(row->value(4))));
        // The date went in as text; it has to come back as a Date, not as the text that was set.
        EXPECT_TRUE(std::holds_alternative<Date>(row->value(3)));
    }
    EXPECT_EQ(seen, std::vector<std::string>({"2001 2001-01-01 12.5", "2001 2001-01-02 Null", "2002 1898-12-31 0.0015"}));
}

TEST_F(PgTableTest, ACursorReadsPastItsFirstPage) {
    auto table = newSeriesTable();
    // Inserted by one statement on the server, so nothing waits in the table object and the cursor
    // has all 25000 rows to fetch.
    sql("INSERT INTO hydro.\"DailyFlow\" (\"FeatureID\", \"TSTypeID\", \"TSDateTime\", \"TSValue\") "
        "SELECT g, 1, DATE '2000-01-01' + g, g FROM generate_series(1, 25000) g");
    auto cursor = table->search();
    int rows = 0;
    double sum = 0;
    while (auto row = cursor->nextRow()) {
        ++rows;
        sum += std::get<double>(row->value(4));
    }
    EXPECT_EQ(rows, 25000);
    // The values are 1 to 25000, so a page skipped or read twice would change the sum, 312512500.
    // Whole numbers of this size are exact in a double, which permits the comparison without a
    // tolerance.
    EXPECT_EQ(sum, 25000.0 * 25001.0 / 2);
}

// The readings a drawing takes, read by the table itself: the rows of every type or of one,
// in parts read at once and past each part's first page, the same as its cursor gives them;
// rows without a value left out.
TEST_F(PgTableTest, TheSeriesReadingsOfOneTypeAreWhatTheCursorGives) {
    auto table = newSeriesTable();
    // Each run of six rows shares a day and holds every pairing of three gages and two types once.
    // The values are quarters, exact in a double. Identifiers start at 1, so identifier 1000
    // belongs to i = 999: the rows set to NULL all have an odd i and hence type 2.
    sql("INSERT INTO hydro.\"DailyFlow\" (\"FeatureID\", \"TSTypeID\", \"TSDateTime\", \"TSValue\") "
        "SELECT 2000 + i % 3, 1 + i % 2, DATE '1900-01-01' + i / 6, i / 4.0 FROM generate_series(0, 450000) i; "
        "UPDATE hydro.\"DailyFlow\" SET \"TSValue\" = NULL WHERE \"OBJECTID\" % 1000 = 0");
    // Collects each part in a vector of its own. The vectors are laid out once in beginParts, and
    // take then touches only the vector of its part, so parts arriving at the same time need no
    // lock as long as the calls for one part do not overlap.
    struct Sink final : ISeriesReadingSink {
        std::vector<std::vector<SeriesReading>> parts;
        void beginParts(std::size_t count) override { parts.resize(count); }
        void take(std::size_t part, std::span<const SeriesReading> r) override {
            parts.at(part).insert(parts[part].end(), r.begin(), r.end());
        }
        // Joins by part number, not by arrival. The result can equal the cursor's order only if
        // the parts are consecutive stretches of the table.
        std::vector<SeriesReading> all() const {
            std::vector<SeriesReading> joined;
            for (const auto& p : parts) joined.insert(joined.end(), p.begin(), p.end());
            return joined;
        }
    };
    // Builds the expected readings the slow way, row by row, with the same conversions a reading
    // needs: an identifier, a number and a time. A row lacking one of them is left out.
    const auto byCursor = [&](std::optional<std::int32_t> type) {
        std::vector<SeriesReading> all;
        auto cursor = table->search();
        while (auto row = cursor->nextRow()) {
            SeriesReading r;
            const auto id = readingId(row->value(1));
            const auto number = readingNumber(row->value(4));
            // With no type asked for, every row passes. Otherwise a row whose type cannot be read
            // gives an empty optional, which differs from the wanted type, and is skipped.
            if (type && readingId(row->value(2)) != type) continue;
            if (!id || !number || !readingWhen(row->value(3), r.day, r.second)) continue;
            r.featureId = *id;
            r.value = *number;
            all.push_back(r);
        }
        return all;
    };
    const auto same = [](const std::vector<SeriesReading>& a, const std::vector<SeriesReading>& b) {
        // The sizes are compared first, since std::equal with one end would otherwise read beyond
        // a shorter second list.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.featureId == y.featureId && x.day == y.day && x.second == y.second && x.value == y.value;
               });
    };
    // The empty optional reads all types; type 2 is the one that holds the rows without a value,
    // so the filter and the leaving out are tested together.
    for (std::optional<std::int32_t> type : {std::optional<std::int32_t>{}, std::optional<std::int32_t>{2}}) {
        Sink sink;
        SeriesReadFields read{1, 3, 4};
        if (type) read.type = 2, read.typeId = *type;
        ASSERT_TRUE(table->readSeries(read, sink));
        // Asks for two parts where the machine has two or more threads and for one on a single
        // one. hardware_concurrency may return 0 when it does not know, and then nothing is asked.
        EXPECT_GE(sink.parts.size(), std::min(2u, std::thread::hardware_concurrency()));
        const auto expected = byCursor(type);
        const auto all = sink.all();
        // i runs from 0 to 450000, which makes 450001 rows, 225000 of them with an odd i. One row
        // in a thousand lost its value, 450 in all, leaving 449551 readings of both types and
        // 224550 of type 2.
        EXPECT_EQ(all.size(), type ? 225000u - 450u : 450001u - 450u);  // the rows without a value are of type 2
        EXPECT_TRUE(same(all, expected)) << all.size() << " readings, the cursor " << expected.size();
    }
}

TEST_F(PgTableTest, AValueTheFieldDoesNotTakeIsRefusedAtItsSet) {
    auto table = newSeriesTable();
    auto row = table->createRow();
    try {
        // February has no 30th day. The refusal must come from setValue itself, before any store
        // or flush, and name the field.
        row->setValue(3, std::string("2001-02-30"));
        FAIL() << "accepted";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::GdbValueRefused);
        EXPECT_THAT(e.description(), HasSubstr("TSDateTime"));
    }
    EXPECT_THROW(row->setValue(0, std::int32_t{5}), HostError);  // the identifier is the server's
}

TEST_F(PgTableTest, ATableWithRulesRefusesARowAtItsStoreAndKeepsTheOthers) {
    newSeriesTable();
    sql("ALTER TABLE hydro.\"DailyFlow\" ADD CHECK (\"TSValue\" >= 0)");
    // Opened after the constraint was added, so that the table object is set up from a table that
    // already has the rule.
    auto table = platform::postgres::openWorkspace(target)->openTable("DailyFlow");
    storeRow(*table, 1, "2001-01-01", 5.0);
    try {
        // The row before this one is stored but not yet committed. The refused row must leave it,
        // and the transaction it is in, usable: a failed statement in PostgreSQL otherwise blocks
        // the rest of its transaction.
        storeRow(*table, 1, "2001-01-02", -1.0);
        FAIL() << "accepted";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::GdbValueRefused);
        EXPECT_THAT(e.description(), HasSubstr("check constraint"));
    }
    storeRow(*table, 1, "2001-01-03", 7.0);
    table->flush();
    EXPECT_EQ(sql("SELECT string_agg(\"TSValue\"::text, ',' ORDER BY 1) FROM hydro.\"DailyFlow\""), "5,7\n");
}

TEST_F(PgTableTest, TheServersErrorsBecomeTheGeodatabasesNumbers) {
    newSeriesTable();
    auto workspace = platform::postgres::openWorkspace(target);
    // Turns a call into the number of the HostError it throws, or 0 if it throws nothing, so a
    // missing error shows as a mismatch. Any other exception passes through and fails the test.
    const auto number = [](auto&& f) {
        try {
            f();
        } catch (const HostError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { workspace->openTable("NoSuchTable"); }), err::GdbTableNotFound);
    EXPECT_EQ(number([&] { workspace->openTable("dailyflow"); }), err::GdbTableNotFound);  // names are exact
    EXPECT_EQ(number([&] { workspace->createTable("DailyFlow", Fields({Field{"A", FieldType::Integer, {}, 0}})); }),
              err::GdbTableExists);
    // PostgreSQL keeps at most 63 bytes of a name and cuts longer ones, so 64 characters is the
    // shortest name that has to be refused.
    EXPECT_EQ(number([&] { workspace->createTable(std::string(64, 'x'), Fields()); }), err::GdbBadName);
    // The database exists but the schema does not; the two cases below fail earlier, at the
    // connection.
    EXPECT_EQ(number([&] { platform::postgres::openWorkspace(parseTarget(pgServer().connection(database), "nowhere")); }),
              err::GdbNotAGeodatabase);
    EXPECT_EQ(number([&] { platform::postgres::openWorkspace(parseTarget(pgServer().connection("no_such_db"))); }),
              err::GdbConnection);
    // libpq takes a host that begins with a slash as the directory of a socket, so this fails on
    // the spot with no name look-up.
    EXPECT_EQ(number([&] { platform::postgres::openWorkspace(parseTarget("PG:dbname=x host=/nonexistent/socket")); }),
              err::GdbConnection);

    // A user that may read but not write.
    sql("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'reader') THEN CREATE ROLE reader LOGIN; "
        "END IF; END$$; GRANT USAGE ON SCHEMA hydro TO reader; GRANT SELECT ON hydro.\"DailyFlow\" TO reader");
    const Target reader = parseTarget(pgServer().connection(database) + " user=reader", "hydro");
    auto table = platform::postgres::openWorkspace(reader)->openTable("DailyFlow");
    // The store and the flush stand in one call because the refusal may surface at either,
    // depending on when the row is sent.
    EXPECT_EQ(number([&] {
                  storeRow(*table, 1, "2001-01-01", 1.0);
                  table->flush();
              }),
              err::GdbReadOnly);
}

// Sets an environment variable for the length of a scope.
class ScopedVariable {
public:
    // Only the pointer to the name is kept for the destructor, so the name must outlive the
    // object, as a string literal does.
    ScopedVariable(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedVariable() { ::unsetenv(name_); }

private:
    const char* name_;
};

TEST_F(PgTableTest, APasswordComesFromLibpqsPlacesAndAMissingOneSaysWhere) {
    // Roles belong to the whole server and not to one database, so the role may be there from an
    // earlier run of the test. CREATE ROLE has no IF NOT EXISTS, hence the block.
    sql("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'keeper') THEN "
        "CREATE ROLE keeper LOGIN PASSWORD 'k33p'; END IF; END$$");
    static bool required = false;
    // The server uses the first authentication line that matches a connection, so this one has to
    // come before the general ones. The static flag adds it once per process, even when the test
    // is repeated.
    if (!required) pgServer().requireFirst("local all keeper scram-sha-256");
    required = true;
    const Target keeper = parseTarget(pgServer().connection(database) + " user=keeper");
    // Returns the error of an attempt to open the workspace, or nothing when the login succeeded,
    // so that each step below can try again under other surroundings.
    const auto failure = [&]() -> std::optional<HostError> {
        try {
            platform::postgres::openWorkspace(keeper);
        } catch (const HostError& e) {
            return e;
        }
        return std::nullopt;
    };
    const auto none = failure();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->number(), err::PermissionDenied);
    EXPECT_THAT(none->description(), HasSubstr("asks for a password and none was found"));
    EXPECT_THAT(none->description(), HasSubstr("~/.pgpass"));
    {
        // Lives only in this block. libpq prefers PGPASSWORD to a password file, so if it stayed
        // set, the file tried further down would never be read.
        ScopedVariable wrong("PGPASSWORD", "wr0ng");
        const auto refused = failure();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->number(), err::PermissionDenied);
        EXPECT_THAT(refused->description(), HasSubstr("refused the login"));
        // The message may reach a log or a screen, so the password that was tried must not be in
        // it.
        EXPECT_THAT(refused->description(), ::testing::Not(HasSubstr("wr0ng")));
    }
    TempDir home;
    const std::string passFile = home.file("pgpass");
    // The fields are host, port, database, user and password, with stars matching anything. The
    // stream is a temporary, closed at the end of this statement, so the file is complete before
    // libpq reads it.
    std::ofstream(passFile) << "*:*:*:keeper:k33p\n";
    // libpq ignores a password file that the group or others can access, so only the owner keeps
    // rights.
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ScopedVariable file("PGPASSFILE", passFile);
    // The second call of failure() runs only when the expectation fails, to supply the message.
    EXPECT_FALSE(failure()) << failure()->description();
}

TEST_F(PgTableTest, ADroppedConnectionFailsTheRowsInFlightAndTheNextOpenReconnects) {
    auto table = newSeriesTable();
    storeRow(*table, 1, "2001-01-01", 1.0);
    table->flush();  // the first gage is committed

    // Nineteen rows, days 02 to 20, which are stored but not committed when the connection goes.
    for (int d = 2; d <= 20; ++d) storeRow(*table, 2, "2001-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d), 2.0);
    // Ends only connections to this test's database that carry the application name durv, which
    // leaves other tests alone.
    sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
        "AND application_name = 'durv'");
    // The loss may be noticed by the store, if that sends something, or only by the flush, so both
    // stand in the block.
    try {
        storeRow(*table, 2, "2001-01-21", 2.0);
        table->flush();
        FAIL() << "the lost connection went unnoticed";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::GdbConnection);
        EXPECT_THAT(e.description(), HasSubstr("connection to the database server was lost"));
        EXPECT_THAT(e.description(), HasSubstr("DailyFlow"));
    }

    // The next gage opens the table again on a new connection.
    auto reopened = platform::postgres::openWorkspace(target)->openTable("DailyFlow");
    storeRow(*reopened, 3, "2001-01-01", 3.0);
    reopened->flush();
    // Gage 1 was committed before the loss and gage 3 after it; nothing of gage 2 may remain,
    // since its rows belonged to the transaction that was lost.
    EXPECT_EQ(sql("SELECT string_agg(\"FeatureID\"::text, ',' ORDER BY 1) FROM hydro.\"DailyFlow\""), "1,3\n");
}

// When a connection breaks during COMMIT, the client cannot tell from the error whether the rows
// were kept. Here they were, so flush has to find that out and return normally; reporting a
// failure would lead a caller to store the same rows again.
TEST_F(PgTableTest, ACommitWhoseAnswerIsLostWithTheConnectionCountsWhenTheServerMadeIt) {
    auto table = newSeriesTable();
    storeRow(*table, 1, "2001-01-01", 1.0);
    table->flush();  // the run's connection is open

    {
        // A standby that never comes: the server commits, then waits for it before answering, and
        // the connection is ended in that wait. The server's own words: "The transaction has
        // already committed locally".
        struct NoStandbyWhileItLasts {
            // Makes commits on the whole server wait for a standby named nobody for as long as the
            // object lives. Statements that write no rows do not wait, so the queries used below
            // still return.
            explicit NoStandbyWhileItLasts(std::string db) : database(std::move(db)) {
                sql("ALTER SYSTEM SET synchronous_standby_names = 'nobody'");
                sql("SELECT pg_reload_conf()");
                // The reload takes effect a little after the call, so the setting is polled, for
                // up to 500 times 10 ms. Without this the commit could run through before the wait
                // is in force.
                for (int i = 0; i < 500 && sql("SHOW synchronous_standby_names") != "nobody\n"; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Runs on every way out of the block, including the early returns of ASSERT_TRUE and
            // FAIL, so later tests do not meet a server whose commits hang.
            ~NoStandbyWhileItLasts() {
                sql("ALTER SYSTEM RESET synchronous_standby_names");
                sql("SELECT pg_reload_conf()");
            }
            // A local struct cannot use the members of the test around it, so it carries the
            // database name and a sql() of its own.
            std::string sql(const std::string& statement) const { return pgServer().sql(database, statement); }
            std::string database;
        } noStandby(database);

        for (int d = 1; d <= 5; ++d) storeRow(*table, 2, "2001-01-0" + std::to_string(d), 2.0);
        std::exception_ptr failure;
        // The flush blocks until its connection is ended, so it runs in a thread while the test
        // watches the server. An exception leaving a thread would end the program; it is kept in
        // failure instead.
        std::thread committer([&] {
            try {
                table->flush();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // SyncRep is the event PostgreSQL shows for a backend waiting on a synchronous standby. By
        // then its commit is already written locally, which is the moment the test needs.
        const auto waiting = [&] {
            return sql("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                       "application_name = 'durv' AND wait_event = 'SyncRep'") == "1\n";
        };
        bool waited = false;
        // Waits up to 1000 times 10 ms. The assignment inside the condition keeps the last answer
        // for the assertion after the join.
        for (int i = 0; i < 1000 && !(waited = waiting()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Done even if the wait was never seen, because a flush still hanging would otherwise keep
        // the join from returning.
        sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
            "AND application_name = 'durv'");
        // Joined before any assertion that can leave the test: destroying a thread that is still
        // joinable ends the program. The join also makes the thread's write to failure visible
        // here.
        committer.join();
        ASSERT_TRUE(waited) << "the commit did not wait for the standby";
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const HostError& e) {
            FAIL() << "rows the server committed were reported lost: " << e.description();
        }
    }
    EXPECT_EQ(sql("SELECT count(*) FROM hydro.\"DailyFlow\" WHERE \"FeatureID\" = 2"), "5\n");

    // The next gage goes on a new connection.
    storeRow(*table, 3, "2001-01-01", 3.0);
    table->flush();
    // One row from before, the five whose commit went unanswered and this last one. More than
    // seven would mean that rows were stored twice.
    EXPECT_EQ(sql("SELECT count(*) FROM hydro.\"DailyFlow\""), "7\n");
}

TEST_F(PgTableTest, TwoConnectionsWritingOneTableAtOnceLoseNothing) {
    newSeriesTable();
    platform::postgres::Session first(target), second(target);
    // The sessions are local variables, so their shared pointers get a deleter that does nothing.
    // The tables must therefore not be used after the sessions end.
    auto a = platform::postgres::Table::open(std::shared_ptr<platform::postgres::Session>(&first, [](auto*) {}), "DailyFlow");
    auto b = platform::postgres::Table::open(std::shared_ptr<platform::postgres::Session>(&second, [](auto*) {}), "DailyFlow");
    // Interleaved, each in its own open transaction, committed in the other order.
    for (int d = 1; d <= 28; ++d) {
        const std::string date = "2001-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        storeRow(*a, 1, date, d);
        storeRow(*b, 2, date, d);
    }
    // Committed in the opposite order of the first stores. Neither flush may carry along or drop
    // the other connection's rows.
    b->flush();
    a->flush();
    EXPECT_EQ(sql("SELECT \"FeatureID\" || ':' || count(*) FROM hydro.\"DailyFlow\" GROUP BY \"FeatureID\" "
                  "ORDER BY \"FeatureID\""),
              "1:28\n2:28\n");
    a.reset();
    b.reset();
}

// A continuous table (of instants) is partitioned by year and gets each year's partition when
// the first reading of that year is written: the table starts without partitions, holds those
// of the years written, each with the key and series index, and no default partition.
class PgPartitionTest : public PgTableTest {
protected:
    // As newSeriesTable, but the last two arguments make MakeTSTable create the table of instants,
    // whose partitions the tests below look at.
    std::shared_ptr<ITable> newContinuousTable(const std::string& name = "Flow15") {
        platform::postgres::createWorkspace(target);
        auto table = MakeTSTable(name, "/stand/in", "db", false, true);
        if (!table) throw std::runtime_error("MakeTSTable gave no table");
        return table;
    }
    // Stores through a row writer with typed setters, the other way in beside createRow. Like
    // storeRow it does not commit, so the partition it may cause stays part of the open
    // transaction.
    static void writeReading(ITable& table, std::int32_t featureId, const std::string& instant, double value) {
        auto writer = table.createRowWriter();
        writer->setInteger(1, featureId);
        writer->setInteger(2, 7);
        writer->setText(3, instant);
        writer->setReal(4, value);
        writer->store();
    }
    // The partitions of the table, each with its rows and how many of its indexes hold the
    // series fields: "Flow15_2024:2:1".
    std::string partitions(const std::string& table = "Flow15") const {
        const std::string parent = "hydro.\"" + table + "\"";
        // The left join with coalesce shows a partition without rows as 0 instead of dropping it.
        // With no partitions at all string_agg gives NULL, which comes out as an empty line.
        return sql("SELECT string_agg(c.relname || ':' || coalesce(r.n, 0) || ':' || (SELECT count(*) FROM pg_indexes x "
                   "WHERE x.schemaname = 'hydro' AND x.tablename = c.relname AND x.indexdef LIKE "
                   "'%FeatureID%TSTypeID%TSDateTime%'), ',' ORDER BY c.relname) FROM pg_inherits i JOIN pg_class c ON "
                   "c.oid = i.inhrelid LEFT JOIN (SELECT tableoid, count(*) AS n FROM " + parent +
                   " GROUP BY tableoid) r ON r.tableoid = c.oid WHERE i.inhparent = '" + parent + "'::regclass");
    }
};

TEST_F(PgPartitionTest, EachYearGetsItsPartitionWithItsFirstReading) {
    auto table = newContinuousTable();
    EXPECT_EQ(partitions(), "\n");  // none before the first reading
    writeReading(*table, 1, "2019-06-01T00:00:00Z", 1.5);
    // This reading and the next are fifteen minutes apart across the turn of the year and must
    // land in two partitions. The years also come out of order, so a partition cannot depend on
    // the one before it.
    writeReading(*table, 1, "2024-12-31T23:45:00Z", 2.5);
    writeReading(*table, 2, "2025-01-01T00:00:00Z", 3.5);
    writeReading(*table, 2, "2024-01-01T00:00:00Z", 4.5);
    auto row = table->createRow();  // a row set value by value takes the same way
    row->setValue(1, std::int32_t{3});
    row->setValue(2, std::int32_t{7});
    row->setValue(3, DateTime{{2019, 12, 31}, 23, 59, 59});
    row->setValue(4, 5.5);
    row->store();
    table->flush();
    EXPECT_EQ(partitions(), "Flow15_2019:2:1,Flow15_2024:2:1,Flow15_2025:1:1\n");
    // partdefid holds the default partition of a table, 0 when it has none.
    EXPECT_EQ(sql("SELECT partdefid FROM pg_partitioned_table WHERE partrelid = 'hydro.\"Flow15\"'::regclass"), "0\n");
    // A table opened anew finds the partitions there.
    auto again = platform::postgres::Table::open(platform::postgres::Session::of(target), "Flow15");
    // 2025 already has its partition, made through another table object. The count rises from 1 to
    // 2 and no second partition is tried.
    writeReading(*again, 4, "2025-07-01T12:00:00Z", 6.5);
    again->flush();
    EXPECT_EQ(partitions(), "Flow15_2019:2:1,Flow15_2024:2:1,Flow15_2025:2:1\n");
}

TEST_F(PgPartitionTest, AnUndoneGageTakesThePartitionItMadeWithItAndTheNextWriteMakesItAgain) {
    auto table = newContinuousTable();
    auto series = table->seriesStore({1, 2, 3, -1});
    series->beginGage();
    writeReading(*table, 1, "2031-03-01T00:15:00Z", 1);
    // Creating a table is part of the transaction in PostgreSQL, so the undo removes the partition
    // along with the row.
    series->undoGage();
    EXPECT_EQ(partitions(), "\n");
    series->beginGage();
    // The same table object writes the same year again. If it still remembered 2031 as made, the
    // row would have no partition to go to.
    writeReading(*table, 1, "2031-03-01T00:15:00Z", 1);
    // No flush was called before this, so keepGage has to bring the waiting row into the commit
    // itself.
    series->keepGage();
    EXPECT_EQ(partitions(), "Flow15_2031:1:1\n");
}

TEST_F(PgPartitionTest, TwoRunsNeedingTheSameYearAtOnceShareOnePartition) {
    newContinuousTable();
    platform::postgres::Session first(target), second(target);
    auto a = platform::postgres::Table::open(std::shared_ptr<platform::postgres::Session>(&first, [](auto*) {}), "Flow15");
    auto b = platform::postgres::Table::open(std::shared_ptr<platform::postgres::Session>(&second, [](auto*) {}), "Flow15");
    // The first makes 2030's partition in its open transaction; the second, needing it too,
    // waits for that transaction and then writes into it.
    writeReading(*a, 1, "2030-05-01T00:00:00Z", 1);
    std::exception_ptr failed;
    // Runs in a thread because its first write is held up until the other transaction ends; in the
    // test's own thread nobody would be left to commit that one.
    std::thread other([&] {
        try {
            writeReading(*b, 2, "2030-05-01T00:00:00Z", 2);
            writeReading(*b, 2, "2029-05-01T00:00:00Z", 2);
            b->flush();
        } catch (...) {
            failed = std::current_exception();
        }
    });
    // Gives the second run time to reach the wait while the first transaction is still open. The
    // first then writes once more, to show that it is not blocked in turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    writeReading(*a, 1, "2030-05-01T00:15:00Z", 1);
    a->flush();
    other.join();
    if (failed) std::rethrow_exception(failed);
    // 2030 holds two rows of the first run and one of the second; 2029 was needed by the second
    // alone.
    EXPECT_EQ(partitions(), "Flow15_2029:1:1,Flow15_2030:3:1\n");
    a.reset();
    b.reset();
}

TEST_F(PgPartitionTest, ALongNameIsCutAtACharactersStartSoThatTheYearFits) {
    const std::string name = std::string(57, 'a') + "\xC3\xA9" + "x";  // 60 bytes, the é at 57 and 58
    auto table = newContinuousTable(name);
    writeReading(*table, 1, "2024-06-01T00:00:00Z", 1);
    table->flush();
    // A name may have 63 bytes and _2024 takes 5, which leaves 58 for the table's part. Byte 58
    // would be the first half of the two-byte é, so the cut falls back to 57, and the whole name
    // has 62 bytes.
    EXPECT_EQ(partitions(name), std::string(57, 'a') + "_2024:1:1\n");
}

// The key (OBJECTID, TSDateTime) of an identity and the partition key refuses nothing the
// identity does not already rule out: the rows go with COPY, and a row without its instant is
// refused at its store, as a table's rules would refuse it, the rows before and after it kept.
TEST_F(PgPartitionTest, RowsGoWithCopyAndOneWithoutItsInstantIsRefusedAtItsStore) {
    auto table = newContinuousTable();
    auto opened = platform::postgres::Table::open(platform::postgres::Session::of(target), "Flow15");
    EXPECT_FALSE(opened->hasRules());
    // Position 3 is TSDateTime, the one column a row cannot do without.
    EXPECT_EQ(opened->requiredColumn(), 3);
    writeReading(*table, 1, "2024-06-01T00:00:00Z", 1);
    auto writer = table->createRowWriter();
    writer->setInteger(1, 2);
    writer->setInteger(2, 7);
    // Position 3 was left out on purpose, so the row reaches its store with an instant that was
    // never set; the row further down sets it to Null explicitly, and both must be refused.
    writer->setReal(4, 2);
    try {
        writer->store();
        ADD_FAILURE() << "a reading without its instant was taken";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::GdbValueRefused);
        EXPECT_THAT(e.description(), HasSubstr("the row has no TSDateTime, which the table is partitioned by"));
    }
    auto row = table->createRow();
    row->setValue(1, std::int32_t{3});
    row->setValue(3, Null{});
    EXPECT_THROW(row->store(), HostError);
    writeReading(*table, 4, "2024-06-01T00:15:00Z", 4);
    table->flush();
    // The refused readings of gages 2 and 3 are gone, while the one stored before them and the one
    // after them came through the same flush.
    EXPECT_EQ(sql("SELECT string_agg(\"FeatureID\"::text, ',' ORDER BY \"FeatureID\") FROM hydro.\"Flow15\""), "1,4\n");

    // Another key of two columns may refuse a row: such a table takes each row with an INSERT.
    sql("CREATE TABLE hydro.\"Keyed\" (\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" timestamptz, "
        "\"TSValue\" double precision, PRIMARY KEY (\"FeatureID\", \"TSDateTime\")) PARTITION BY RANGE (\"TSDateTime\")");
    auto keyed = platform::postgres::Table::open(platform::postgres::Session::of(target), "Keyed");
    // Two rows with the same gage and instant would break this key, which a generated identifier
    // in the key rules out for the standard table.
    EXPECT_TRUE(keyed->hasRules());
    EXPECT_EQ(keyed->requiredColumn(), -1);
}

TEST_F(PgPartitionTest, ATableWithADefaultPartitionTakesItsRowsAsItIs) {
    // The layout of earlier versions: fixed years and a default partition for the others.
    platform::postgres::createWorkspace(target);
    sql("CREATE TABLE hydro.\"Flow15\" (\"OBJECTID\" bigint GENERATED ALWAYS AS IDENTITY NOT NULL, \"FeatureID\" "
        "integer, \"TSTypeID\" integer, \"TSDateTime\" timestamptz, \"TSValue\" double precision, PRIMARY KEY "
        "(\"OBJECTID\", \"TSDateTime\")) PARTITION BY RANGE (\"TSDateTime\"); CREATE TABLE hydro.\"Flow15_2024\" "
        "PARTITION OF hydro.\"Flow15\" FOR VALUES FROM ('2024-01-01 00:00:00+00') TO ('2025-01-01 00:00:00+00'); "
        "CREATE TABLE hydro.\"Flow15_default\" PARTITION OF hydro.\"Flow15\" DEFAULT; "
        "CREATE INDEX ON hydro.\"Flow15\" (\"FeatureID\", \"TSTypeID\", \"TSDateTime\")");
    auto table = platform::postgres::Table::open(platform::postgres::Session::of(target), "Flow15");
    writeReading(*table, 1, "2024-06-01T00:00:00Z", 1);
    // No yearly partition covers 2040, and the default one takes the row. A Flow15_2040 in the
    // result would mean that the table had been given a partition it does not need.
    writeReading(*table, 1, "2040-06-01T00:00:00Z", 1);
    table->flush();
    EXPECT_EQ(partitions(), "Flow15_2024:1:1,Flow15_default:1:1\n");
}

}  // namespace
}  // namespace durv::test
