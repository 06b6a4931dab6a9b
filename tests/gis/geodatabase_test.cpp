// The personal geodatabase on real files: creation, tables and types read back by GDAL too,
// value conversion, durability after a killed writer, and clear failures for bad files.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "gis/host.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"
#include "services/services_scope.h"
#include "support/fields.h"
#include "support/foreign_geopackage.h"
#include "support/sqlite_query.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

using platform::geopackage::GeodatabaseFactory;
using test::timeSeriesFields;

// These tests drive a GeodatabaseFactory on files in a temporary folder, from factory to workspace
// to table to row, and check the outcome through the same interface, through GDAL and through
// separate SQLite connections. A stored row can wait in an open batch before it is committed, so a
// test that looks at the file from outside first flushes, releases or reads through the
// geodatabase. Failures are expected as HostError, told apart by number and by words in the
// description. The field positions of this table are the indexes the conversion cases use.
Fields allTypes() {
    Fields f;
    f.addField({"OBJECTID", FieldType::OID, {}, 0});
    f.addField({"Short", FieldType::SmallInteger, "Short number", 0});
    f.addField({"Long", FieldType::Integer, {}, 0});
    f.addField({"Single", FieldType::Single, {}, 0});
    f.addField({"Double", FieldType::Double, {}, 0});
    f.addField({"Text", FieldType::String, {}, 0});
    f.addField({"Day", FieldType::Date, {}, 0});
    return f;
}

// GDALDatasetH is a void pointer, which unique_ptr can't delete by itself. The deleter is not run
// for null, so a failed open leaves nothing to close.
struct GdalDatasetCloser {
    void operator()(GDALDatasetH ds) const { GDALClose(ds); }
};

// Reads by path instead of through a workspace, so rows of a batch still open are not counted. The
// table name goes between the quotes unchanged and so must hold no double quote itself. The
// integrity check, when asked for, runs before the count.
int rowCountBySqlite(const std::string& path, const std::string& table, std::string* integrity = nullptr) {
    if (integrity) *integrity = test::queryValue(path, "PRAGMA integrity_check");
    return std::stoi(test::queryValue(path, "SELECT COUNT(*) FROM \"" + table + "\""));
}

// Googletest builds a new fixture for each test, so no file carries over from one to the next.
// Members go in reverse order: the factory first, then the folder with its files, and the services
// last.
class GeodatabaseTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the services scope already exists when the GDAL host is
    // installed.
    void SetUp() override { platform::gdal::installGdalHost(); }
    ServicesScope services;
    test::TempDir dir;
    GeodatabaseFactory factory;
    std::string folder() const { return dir.path().string(); }
};

TEST_F(GeodatabaseTest, CreatesTableThatReopensWithItsFieldsAndRows) {
    {
        // The inner block releases row, table and workspace before the file is opened again.
        // Nothing calls flush, so the row reaches the second half only if releasing the objects
        // commits it.
        auto ws = factory.create(folder(), "Flows");
        EXPECT_EQ(ws->pathName(), dir.file("Flows.mdb"));
        auto table = ws->createTable("Daily Flow \"A\"", timeSeriesFields());
        auto row = table->createRow();
        row->setValue(1, std::int32_t{42});
        row->setValue(2, std::int32_t{3});
        // Date and number are given as text on purpose: the checks below expect a Date and a
        // double back, so the conversion has to happen on the way in.
        row->setValue(3, std::string("2001-12-31"));
        row->setValue(4, std::string("12.5"));
        row->store();
        EXPECT_EQ(row->oid(), 1);
    }
    auto ws = factory.openFromFile(dir.file("Flows.mdb"));
    auto table = ws->openTable("daily flow \"a\"");  // names compare without letter case
    EXPECT_EQ(table->name(), "Daily Flow \"A\"");
    const Fields fields = table->fields();
    ASSERT_EQ(fields.fieldCount(), 5);
    // The types are written out here instead of taken from timeSeriesFields(), so the test states
    // by itself what the file must give back.
    const FieldType expected[] = {FieldType::OID, FieldType::Integer, FieldType::Integer, FieldType::Date,
                                  FieldType::Double};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fields.field(i).name, timeSeriesFields().field(i).name);
        EXPECT_EQ(fields.field(i).type, expected[i]) << i;
    }
    // A file made by create() gives back an alias that repeats the field's name. In a file without
    // the optional tables the same alias is not written and reads back empty, as a later test
    // shows.
    EXPECT_EQ(fields.field(0).alias, "OBJECTID");
    EXPECT_EQ(table->rowCount(), 1);
    auto cursor = table->search();
    auto row = cursor->nextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(0), Value(std::int32_t{1}));
    EXPECT_EQ(row->value(1), Value(std::int32_t{42}));
    EXPECT_EQ(row->value(3), Value(Date{2001, 12, 31}));
    EXPECT_EQ(row->value(4), Value(12.5));
    EXPECT_FALSE(cursor->nextRow());
}

TEST_F(GeodatabaseTest, GdalReadsTheSameTypesBack) {
    {
        auto ws = factory.create(folder(), "Types");
        auto table = ws->createTable("T", allTypes());
        auto row = table->createRow();
        row->setValue(1, std::string("7"));
        row->setValue(2, std::string("100000"));
        row->setValue(3, 1.5);
        row->setValue(4, 2.25);
        row->setValue(5, std::string("x"));
        row->setValue(6, std::string("2000-02-29"));
        row->store();
    }
    // A geodatabase DURV makes has SQLite's largest pages, which GDAL reads as any other.
    EXPECT_EQ(test::queryValue(dir.file("Types.mdb"), "PRAGMA page_size"), "65536");
    // Keeps whatever GDAL reports during this open out of the test output. Handlers form a stack,
    // so the pop must follow the open directly or later messages would be silenced too.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    std::unique_ptr<void, GdalDatasetCloser> ds(GDALOpenEx(dir.file("Types.mdb").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    CPLPopErrorHandler();
    ASSERT_TRUE(ds);
    OGRLayerH layer = GDALDatasetGetLayerByName(ds.get(), "T");
    ASSERT_TRUE(layer);
    // GDAL gives the key column as the feature identifier and not as an attribute, so the seven
    // fields of allTypes() appear as six below, with Short at index 0.
    EXPECT_STREQ(OGR_L_GetFIDColumn(layer), "OBJECTID");
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    ASSERT_EQ(OGR_FD_GetFieldCount(defn), 6);
    // The type alone can't tell Short from Long, both OFTInteger, or Single from Double, both
    // OFTReal. Only the subtype separates them.
    struct Expect {
        OGRFieldType type;
        OGRFieldSubType sub;
    } expected[] = {{OFTInteger, OFSTInt16}, {OFTInteger, OFSTNone}, {OFTReal, OFSTFloat32},
                    {OFTReal, OFSTNone},     {OFTString, OFSTNone}, {OFTDate, OFSTNone}};
    for (int i = 0; i < 6; ++i) {
        OGRFieldDefnH f = OGR_FD_GetFieldDefn(defn, i);
        EXPECT_EQ(OGR_Fld_GetType(f), expected[i].type) << OGR_Fld_GetNameRef(f);
        EXPECT_EQ(OGR_Fld_GetSubType(f), expected[i].sub) << OGR_Fld_GetNameRef(f);
    }
    EXPECT_EQ(OGR_L_GetFeatureCount(layer, TRUE), 1);
}

// One value put into one field of allTypes(): the index runs from 0 for OBJECTID and 1 for Short
// to 6 for Day.
struct Conversion {
    int field;
    Value in;
    Value stored;  // Null: refused
};

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class ConversionTest : public GeodatabaseTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(ConversionTest, ConvertsOrRefusesAsTheGeodatabase) {
    auto ws = factory.create(folder(), "Conv");
    auto table = ws->createTable("T", allTypes());
    auto row = table->createRow();
    const Conversion& c = GetParam();
    // A refusal has to come from setValue, before any store, and its description must name both
    // the field and the offered value. If the value is accepted, FAIL returns from the test at
    // once.
    if (isNull(c.stored)) {
        try {
            row->setValue(c.field, c.in);
            FAIL() << "accepted " << valueText(c.in);
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), err::GdbValueRefused);
            EXPECT_NE(e.description().find(table->fields().field(c.field).name), std::string::npos);
            EXPECT_NE(e.description().find(valueText(c.in)), std::string::npos);
        }
        return;
    }
    row->setValue(c.field, c.in);
    row->store();
    // The value is read through a new cursor and not from the row that was set, so it shows what
    // the table holds after the store.
    auto back = table->search()->nextRow();
    EXPECT_EQ(back->value(c.field), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConversionTest,
    ::testing::Values(Conversion{1, std::string(" 12 "), std::int16_t{12}}, Conversion{1, std::string("32768"), Null{}},
                      Conversion{1, std::string("-32768"), std::int16_t{-32768}},
                      Conversion{1, std::string("2.5"), std::int16_t{2}}, Conversion{1, std::string("abc"), Null{}},
                      Conversion{2, std::string("1e3"), std::int32_t{1000}}, Conversion{2, std::string(""), Null{}},
                      Conversion{2, std::string("12abc"), Null{}}, Conversion{2, std::string("2147483648"), Null{}},
                      Conversion{2, 3.5, std::int32_t{4}}, Conversion{3, std::string("0.1"), double(0.1f)},
                      Conversion{4, std::string("1.5E2"), 150.0}, Conversion{4, std::string("-.5"), -0.5},
                      Conversion{4, std::string("Ice"), Null{}}, Conversion{4, std::string("1,5"), Null{}},
                      Conversion{5, std::int32_t{7}, std::string("7")},
                      Conversion{5, std::string("bytes \x01\xff"), std::string("bytes \x01\xff")},
                      Conversion{6, std::string("2000-02-29"), Date{2000, 2, 29}},
                      Conversion{6, std::string("1900-02-29"), Null{}}, Conversion{6, std::string("2001-04-31"), Null{}},
                      Conversion{6, std::string("2001-4-3"), Null{}}, Conversion{6, std::string("12/31/2001"), Null{}},
                      Conversion{6, std::int32_t{5}, Null{}}, Conversion{0, std::int32_t{5}, Null{}}));

TEST_F(GeodatabaseTest, FailsClearlyForFilesThatAreNotGeodatabases) {
    // The stream is a temporary, so it is closed and its bytes are written by the end of that
    // statement, before the path is returned.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    // The length 19 is given because the bytes include zeros: 4 leading bytes and the 15
    // characters of the name. Without it the string would end at the first zero byte.
    std::string jet(2048, '\0');
    jet.replace(0, 19, std::string("\x00\x01\x00\x00Standard Jet DB", 19));
    // The corrupt file starts with SQLite's real 16-byte header, closing zero included, and goes
    // on with filler. It therefore can't be turned away as some other format and must be reported
    // as damaged.
    struct Case {
        std::string path;
        int number;
        std::string words;
    } cases[] = {
        {dir.file("missing.mdb"), err::FileNotFound, "does not exist"},
        {write("access.mdb", jet), err::GdbNotAGeodatabase, "Microsoft Access"},
        {write("text.mdb", "hello, world\n"), err::GdbNotAGeodatabase, "not a GeoPackage"},
        {write("empty.mdb", ""), err::GdbNotAGeodatabase, "empty"},
        {write("corrupt.mdb", std::string("SQLite format 3\0", 16) + std::string(4000, '\x5a')), err::GdbNotAGeodatabase,
         "damaged"},
    };
    for (const Case& c : cases) {
        // ADD_FAILURE doesn't leave the function, so one file that opens by mistake doesn't hide
        // the results of the others.
        try {
            factory.openFromFile(c.path);
            ADD_FAILURE() << c.path << " opened";
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), c.number) << c.path;
            EXPECT_NE(e.description().find(c.path), std::string::npos) << e.description();
            EXPECT_NE(e.description().find(c.words), std::string::npos) << e.description();
        }
    }
}

TEST_F(GeodatabaseTest, LockedFileFailsWithLockedNumber) {
    // The returned workspace is dropped at once, so this test holds none when the second
    // connection asks for its exclusive lock.
    factory.create(folder(), "Locked");
    const std::string path = dir.file("Locked.mdb");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Closes the connection on every way out, the early return of FAIL included. The lock must
    // last until after the open attempt, so the rollback comes at the end.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(other, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        factory.openFromFile(path);
        FAIL() << "opened a locked file";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::GdbLocked);
        EXPECT_NE(e.description().find("locked"), std::string::npos);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
}

TEST_F(GeodatabaseTest, ReadOnlyFileFails) {
    factory.create(folder(), "RO");
    ::chmod(dir.file("RO.mdb").c_str(), 0444);
    // With 0444 nobody has write permission. The open itself must fail, with a number of its own,
    // instead of the first store failing later.
    try {
        factory.openFromFile(dir.file("RO.mdb"));
        FAIL() << "opened a read-only file";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::GdbReadOnly);
        EXPECT_NE(e.description().find("read-only"), std::string::npos);
    }
}

TEST_F(GeodatabaseTest, ACreatedGeodatabaseHasTheModeOfANewFile) {
    // A new file normally asks for 0666, and the mask 027 takes away group write and everything
    // for others: 0666 without 027 is 0640. The mask belongs to the whole process, so it is put
    // back right after the create.
    const mode_t saved = ::umask(027);
    factory.create(folder(), "Mode");
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("Mode.mdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(GeodatabaseTest, CreateRefusesAnExistingFileAndAMissingFolder) {
    factory.create(folder(), "Once");
    try {
        factory.create(folder(), "Once");
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::FileAlreadyExists);
    }
    // The folder is never made, so the failure must be a missing path and not the existing file's
    // number from above.
    try {
        factory.create(dir.file("nowhere"), "G");
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
    }
}

TEST_F(GeodatabaseTest, TableNamesAndDuplicates) {
    auto ws = factory.create(folder(), "Names");
    ws->createTable("A", timeSeriesFields());
    // "a" collides with "A" because names compare without letter case, and the fields "X" and "x"
    // collide for the same reason. "gpkg_contents2" is refused for its prefix, although GeoPackage
    // has no such table.
    struct Case {
        std::string name;
        Fields fields;
        int number;
    } cases[] = {
        {"a", timeSeriesFields(), err::GdbTableExists},
        {"", timeSeriesFields(), err::GdbBadName},
        {"gpkg_contents2", timeSeriesFields(), err::GdbBadName},
        {"Dup", Fields({{"X", FieldType::Integer, {}, 0}, {"x", FieldType::Double, {}, 0}}), err::GdbBadName},
    };
    for (const Case& c : cases) {
        try {
            ws->createTable(c.name, c.fields);
            ADD_FAILURE() << c.name;
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), c.number) << c.name << ": " << e.description();
        }
    }
    // The refused calls must leave no trace: only the first table is listed.
    EXPECT_EQ(ws->tableNames(), std::vector<std::string>{"A"});
    // Missing, and the tables GeoPackage and SQLite keep for themselves, in any letter case.
    for (const std::string name : {"B", "GPKG_Contents", "sqlite_sequence"}) {
        try {
            ws->openTable(name);
            ADD_FAILURE() << name;
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), err::GdbTableNotFound) << name;
            EXPECT_NE(e.description().find(name), std::string::npos) << name;
        }
    }
    // A name that would end the quoted identifier is kept as a name.
    auto odd = ws->createTable("x\"; DROP TABLE A; --", timeSeriesFields());
    // openTable throws for a missing table, so getting a count at all shows that A was not
    // dropped.
    EXPECT_EQ(ws->openTable("A")->rowCount(), 0);
    EXPECT_EQ(odd->name(), "x\"; DROP TABLE A; --");
}

TEST_F(GeodatabaseTest, KilledWriterLeavesIntactFileWithCommittedRows) {
    factory.create(folder(), "Kill");
    const std::string path = dir.file("Kill.mdb");
    // Workspace and table are temporaries and are gone when the statement ends, so the parent
    // holds neither across the fork. A SQLite connection must not be used on in a child process,
    // which is why the child opens the file with a factory of its own.
    factory.openFromFile(path)->createTable("TS", timeSeriesFields());
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        auto table = GeodatabaseFactory().openFromFile(path)->openTable("TS");
        // The loop has no end: the child leaves by the parent's SIGKILL, or by _exit if the pipe
        // fails. _exit skips the destructors and exit handlers copied from the parent, which would
        // otherwise run a second time.
        for (int i = 1;; ++i) {
            auto row = table->createRow();
            row->setValue(1, std::int32_t{i});
            row->setValue(3, std::string("2001-01-01"));
            row->store();
            // The order matters: flush commits first, and only then is the number sent. A number
            // in the pipe thus stands for rows that must survive the kill.
            if (i % 500 == 0) {
                table->flush();
                const int committed = i;
                if (::write(pipeFds[1], &committed, sizeof committed) != sizeof committed) ::_exit(1);
            }
        }
    }
    ::close(pipeFds[1]);
    int committed = 0;
    // The four reads bring 500, 1000, 1500 and 2000, so at least 2000 rows are committed when the
    // signal goes out. The parent has closed its own write end, so if the child dies early the
    // read returns 0 and the test fails instead of hanging.
    for (int n = 0; n < 4; ++n) ASSERT_EQ(::read(pipeFds[0], &committed, sizeof committed), sizeof committed);
    ::kill(child, SIGKILL);
    // kill only sends the signal. Waiting makes sure the child is gone, and its file locks with
    // it, before the file is examined.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    std::string integrity;
    const int rows = rowCountBySqlite(path, "TS", &integrity);
    EXPECT_EQ(integrity, "ok");
    // The child keeps writing between the fourth read and the kill, so another batch may be in the
    // file: 2500 rows would be as right as 2000.
    EXPECT_GE(rows, committed);
    EXPECT_EQ(factory.openFromFile(path)->openTable("TS")->rowCount(), rows);
}

TEST_F(GeodatabaseTest, RowsAreCommittedWhenTheTableIsReleased) {
    // The workspace outlives the table, so the commit checked at the end comes from releasing the
    // table and not from closing the workspace.
    auto ws = factory.create(folder(), "Batch");
    {
        auto table = ws->createTable("TS", timeSeriesFields());
        for (int i = 0; i < 10; ++i) {
            auto row = table->createRow();
            row->setValue(1, std::int32_t{i});
            row->store();
        }
        EXPECT_EQ(rowCountBySqlite(dir.file("Batch.mdb"), "TS"), 0);  // still in the open batch
    }
    EXPECT_EQ(rowCountBySqlite(dir.file("Batch.mdb"), "TS"), 10);
}

}  // namespace
}  // namespace durv

namespace durv {
namespace {

// Changes the file over a connection of its own, as another program would. Callers flush or
// release first, since SQLite lets only one connection write at a time. A failed ASSERT returns
// from this helper only; the calling test runs on but is marked as failed.
void exec(const std::string& path, const std::string& sqlText) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(db, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db, sqlText.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// Asks for the identifier straight after the store. Tests that want to store or ask later use
// newRow instead.
std::int64_t storeRow(ITable& table, std::int32_t featureId) {
    auto row = table.createRow();
    row->setValue(1, featureId);
    row->store();
    return row->oid();
}

TEST_F(GeodatabaseTest, ObjectIdentifiersFollowSqliteAcrossBatchesAndDeletes) {
    auto ws = factory.create(folder(), "Ids");
    const std::string path = dir.file("Ids.mdb");
    auto table = ws->createTable("TS", timeSeriesFields());
    for (int i = 1; i <= 120; ++i) EXPECT_EQ(storeRow(*table, i), i);
    // Ends the batch so that the other connection can write, and so that it finds all 120 rows.
    table->flush();
    exec(path, "DELETE FROM TS WHERE OBJECTID > 100");
    // Never reused, as AUTOINCREMENT promises.
    EXPECT_EQ(storeRow(*table, 121), 121);
    table->flush();
    // An explicit identifier raises SQLite's own counter, so the next row must get 501. A counter
    // merely continued in memory from 121 would give 122.
    exec(path, "INSERT INTO TS (OBJECTID, FeatureID) VALUES (500, 0)");
    EXPECT_EQ(storeRow(*table, 501), 501);
    // 100 rows left after the delete, plus 121, 500 and 501.
    EXPECT_EQ(table->rowCount(), 103);

    // The identifiers the rows were given are the ones in the file, with their values.
    auto cursor = table->search();
    std::int64_t checked = 0;
    while (auto row = cursor->nextRow()) {
        // Row 500 came in with FeatureID 0. In the other 102 rows the FeatureID equals the
        // identifier, so a mix-up between rows would show.
        if (row->oid() == 500) continue;
        EXPECT_EQ(row->value(1), Value(static_cast<std::int32_t>(row->oid())));
        ++checked;
    }
    EXPECT_EQ(checked, 102);
}

TEST_F(GeodatabaseTest, StoredRowCanBeChangedAndStoredAgain) {
    auto ws = factory.create(folder(), "Again");
    auto table = ws->createTable("TS", timeSeriesFields());
    auto row = table->createRow();
    row->setValue(1, std::int32_t{1});
    row->store();
    // After its first store the row stands for a record in the table, so the second store must
    // change that record and not add another.
    row->setValue(1, std::int32_t{2});
    row->store();
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->search()->nextRow()->value(1), Value(std::int32_t{2}));
}

TEST_F(GeodatabaseTest, RowRefusedByAConstraintFailsAtItsOwnStore) {
    auto ws = factory.create(folder(), "Strict");
    const std::string path = dir.file("Strict.mdb");
    // The workspace is released before the other connection adds the table, and the file is then
    // opened anew.
    ws.reset();
    exec(path, "CREATE TABLE Strict (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT, Code MEDIUMINT NOT NULL)");
    auto table = factory.openFromFile(path)->openTable("Strict");
    auto good = table->createRow();
    good->setValue(1, std::int32_t{1});
    good->store();
    // Code is never set and stays Null, which NOT NULL forbids. The error must come from this
    // row's store; if it came up only at the flush, nobody could tell which row was refused.
    auto bad = table->createRow();
    try {
        bad->store();
        FAIL() << "a Null was stored into a NOT NULL field";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::GdbValueRefused);
    }
    // The refused row must not take the batch down with it: the good row stored before it is still
    // committed.
    table->flush();
    EXPECT_EQ(rowCountBySqlite(path, "Strict"), 1);
}

TEST_F(GeodatabaseTest, TwoTablesOfOneFileShareTheBatch) {
    auto ws = factory.create(folder(), "Two");
    auto a = ws->createTable("A", timeSeriesFields());
    auto b = ws->createTable("B", timeSeriesFields());
    for (int i = 1; i <= 7; ++i) {
        // Both tables take turns within one batch, with i in one and -i in the other.
        storeRow(*a, i);
        storeRow(*b, -i);
    }
    // Another workspace call of the same file sees every row stored before it.
    auto again = factory.openFromFile(dir.file("Two.mdb"));
    EXPECT_EQ(again->openTable("A")->rowCount(), 7);
    EXPECT_EQ(again->openTable("B")->rowCount(), 7);
    // No flush is called in this test, yet a separate connection must find the rows: opening or
    // counting through the second workspace has to commit the batch.
    EXPECT_EQ(rowCountBySqlite(dir.file("Two.mdb"), "B"), 7);
}

TEST_F(GeodatabaseTest, TwoObjectsOfOneTableStoreInOneBatch) {
    // The map's standalone table and the run's own table object write the same table.
    auto ws = factory.create(folder(), "Same");
    auto first = ws->createTable("TS", timeSeriesFields());
    auto second = factory.openFromFile(dir.file("Same.mdb"))->openTable("TS");
    std::vector<std::int64_t> ids;
    // Odd numbers go through the first object and even ones through the second. Flushing only the
    // first must then commit all six, three of them stored through the other.
    for (int i = 1; i <= 6; ++i) ids.push_back(storeRow(i % 2 ? *first : *second, i));
    first->flush();
    EXPECT_EQ(rowCountBySqlite(dir.file("Same.mdb"), "TS"), 6);
    auto cursor = first->search();
    // The cursor must give the rows in the order they were stored, whichever object stored them.
    for (std::int64_t id : ids) {
        auto row = cursor->nextRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->oid(), id);
    }
}

// Rows that wait for a many-row statement: more than one statement's worth on each object.
constexpr int kHeldRows = 150;

// Returns the row unstored and owned by the caller, who decides when to store it and how long to
// keep it.
std::unique_ptr<IRow> newRow(ITable& table, std::int32_t featureId) {
    auto row = table.createRow();
    row->setValue(1, featureId);
    row->setValue(3, std::string("2001-01-01"));
    return row;
}

// FeatureID -> OBJECTID of every row in the file.
std::map<std::int32_t, std::int64_t> idsByFeature(ITable& table) {
    // Rows sharing a FeatureID would fall into one entry, so callers compare the size or the whole
    // map to notice duplicates. The field must hold an Integer, since std::get throws for anything
    // else.
    std::map<std::int32_t, std::int64_t> ids;
    auto cursor = table.search();
    while (auto row = cursor->nextRow()) ids[std::get<std::int32_t>(row->value(1))] = row->oid();
    return ids;
}

TEST_F(GeodatabaseTest, InterleavedStoresOnTwoObjectsOfOneTableKeepEveryRowWithItsOwnId) {
    auto ws = factory.create(folder(), "Interleaved");
    auto first = ws->createTable("TS", timeSeriesFields());
    auto second = factory.openFromFile(dir.file("Interleaved.mdb"))->openTable("TS");
    // The rows live on: their identifiers are asked for only after all were stored.
    std::vector<std::unique_ptr<IRow>> rows;
    // Each object gets 75 of the 150 rows, more than the 64 around which the next test chooses its
    // sizes, so both a full statement and a remainder occur on each.
    for (int i = 1; i <= kHeldRows; ++i) {
        rows.push_back(newRow(i % 2 ? *first : *second, i));
        rows.back()->store();
    }
    // Flushed in the opposite order to the first stores, so identifiers must not depend on which
    // object writes first.
    second->flush();
    first->flush();
    EXPECT_EQ(rowCountBySqlite(dir.file("Interleaved.mdb"), "TS"), kHeldRows);

    const auto inFile = idsByFeature(*first);
    ASSERT_EQ(inFile.size(), static_cast<std::size_t>(kHeldRows));
    std::set<std::int64_t> distinct;
    for (int i = 1; i <= kHeldRows; ++i) {
        const IRow& row = *rows[static_cast<std::size_t>(i - 1)];
        // Compares the identifier the row reports with the one the file holds for the same
        // FeatureID. Rows written in another order than they were numbered would differ here.
        EXPECT_EQ(row.oid(), inFile.at(i)) << "feature " << i;
        EXPECT_EQ(row.value(0), Value(static_cast<std::int32_t>(row.oid())));
        distinct.insert(row.oid());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kHeldRows));
}

TEST_F(GeodatabaseTest, ReadsRightAfterStoresSeeTheStoredRows) {
    auto ws = factory.create(folder(), "Reads");
    auto table = ws->createTable("TS", timeSeriesFields());
    auto other = factory.openFromFile(dir.file("Reads.mdb"))->openTable("TS");
    int stored = 0;
    // Each size is stored three times, and each time another reader must see the rows: a cursor,
    // the table's own count and the count of a second object. For n = 1 they expect 1, 2 and 3
    // rows; after the last round the table holds 579.
    for (int n : {1, 63, 64, 65}) {  // around one statement's worth
        for (int i = 0; i < n; ++i) newRow(*table, ++stored)->store();
        const auto ids = idsByFeature(*table);
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(stored));
        EXPECT_EQ(ids.rbegin()->first, stored);
        for (int i = 0; i < n; ++i) newRow(*table, ++stored)->store();
        EXPECT_EQ(table->rowCount(), stored);
        for (int i = 0; i < n; ++i) newRow(*table, ++stored)->store();
        EXPECT_EQ(other->rowCount(), stored);  // another object of the same file
    }
}

TEST_F(GeodatabaseTest, AHeldRowAnswersItsIdAndTakesAChangeAfterItsStore) {
    auto ws = factory.create(folder(), "Held");
    auto table = ws->createTable("TS", timeSeriesFields());
    newRow(*table, 1)->store();
    auto row = newRow(*table, 2);
    row->store();
    newRow(*table, 3)->store();
    // The row is asked after a later one was stored, so it must answer with its own identifier and
    // not the latest, 3.
    EXPECT_EQ(row->oid(), 2);
    EXPECT_EQ(row->value(0), Value(std::int32_t{2}));

    auto changed = newRow(*table, 4);
    changed->store();
    changed->setValue(1, std::int32_t{40});
    changed->store();  // still held at its first store: written, then changed
    EXPECT_EQ(changed->oid(), 4);
    table->flush();
    const auto ids = idsByFeature(*table);
    // Row 4 appears once, under 40. A lost change would leave the key 4, and a second insert would
    // add a fifth identifier.
    EXPECT_EQ(ids, (std::map<std::int32_t, std::int64_t>{{1, 1}, {2, 2}, {3, 3}, {40, 4}}));
}

// A file with only the two tables every GeoPackage has: an alias that only repeats its field's
// name is not written; any other one brings the schema extension's tables, registered as the
// GeoPackage standard has it.
TEST_F(GeodatabaseTest, ATableWithAliasesInAFileWithoutTheOptionalTablesAddsThemAsTheStandardSays) {
    const std::string path = dir.file("Plain.mdb");
    test::makeWithSqlite(path);
    auto ws = factory.openFromFile(path);
    ws->createTable("TS", timeSeriesFields());
    EXPECT_EQ(test::queryValue(path, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('gpkg_data_columns', "
                                     "'gpkg_extensions')"),
              "0")
        << "the OBJECTID alias repeats its name: nothing to write";
    ws->createTable("Typed", allTypes());  // "Short" has the alias "Short number"
    EXPECT_EQ(ws->openTable("Typed")->fields().field(1).alias, "Short number");
    // Adding the optional tables for Typed must not give the older table an alias after the fact.
    EXPECT_EQ(ws->openTable("TS")->fields().field(0).alias, "");
    ws.reset();
    EXPECT_EQ(test::geoPackageFindings(path), "");
    // Each row is one text with its columns joined by bars. A multiset ignores the order of the
    // rows but still counts duplicates, so a second registration of the extension would fail.
    const auto snapshot = test::snapshotOf(path);
    EXPECT_EQ(snapshot.rows.at("gpkg_extensions"),
              (std::multiset<std::string>{
                  "gpkg_data_columns|<null>|gpkg_schema|http://www.geopackage.org/spec/#extension_schema|read-write",
                  "gpkg_data_column_constraints|<null>|gpkg_schema|http://www.geopackage.org/spec/#extension_schema|"
                  "read-write"}));
    // Short is the only field with an alias of its own, so it alone gets a row, with the alias in
    // two columns.
    EXPECT_EQ(snapshot.rows.at("gpkg_data_columns"),
              (std::multiset<std::string>{"Typed|Short|Short number|Short number|<null>|<null>|<null>"}));
}

TEST_F(GeodatabaseTest, ANewGeodatabaseWithTablesAndRowsPassesGdalsValidator) {
    {
        auto ws = factory.create(folder(), "Checked");
        auto table = ws->createTable("Typed", allTypes());
        auto row = table->createRow();
        // These values already have their fields' types. Long, Single and Double stay unset, so
        // the validator also meets fields without a value.
        row->setValue(1, std::int16_t{3});
        row->setValue(5, std::string("text"));
        row->setValue(6, Date{2001, 12, 31});
        row->store();
        table->flush();
    }
    EXPECT_EQ(test::geoPackageFindings(dir.file("Checked.mdb")), "");
}

}  // namespace
}  // namespace durv
