// The end-to-end fixture: GeoPackage gage layers, service pages, the scripted user and the
// read-back of the geodatabase.
#include "run_fixture.h"

#include <gdal.h>
#include <ogr_api.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "cli/host_session.h"
#include "command/clsDURV.h"
#include "cli/run_program.h"
#include "platform/console/silent.h"
#include "platform/gdal/install.h"
#include "platform/network/qt_web_browser.h"
#include "platform/scripted/scripted_catalog_browse.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "toolkit/form.h"

namespace durv::test {

namespace {

// The event loop of the download window, for the whole test program.
class QtEnvironment : public ::testing::Environment {
public:
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are static and not locals of this method. An application that already exists is left in
    // place, since Qt allows one at a time.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_command";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The application goes while the test program is still running, ahead of the destruction of
    // static objects.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};
// The initializer registers the environment before main starts the tests. GoogleTest takes
// ownership and deletes it, so the pointer is never used again.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// This and the next four deleters let unique_ptr release C handles, also when a helper throws
// halfway. A null handle is never passed to them.
struct DatasetClose {
    void operator()(GDALDatasetH ds) const { GDALClose(ds); }
};
struct FeatureDestroy {
    void operator()(OGRFeatureH f) const { OGR_F_Destroy(f); }
};
struct FieldDefnDestroy {
    void operator()(OGRFieldDefnH f) const { OGR_Fld_Destroy(f); }
};
// sqlite3_close refuses to close while a statement is still open, so a Database must be declared
// before its Statement and is then destroyed after it.
struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, SqliteClose>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

// The layer copies the definition, so it is destroyed here in either case. Fields get their index
// from the order of these calls.
void addField(OGRLayerH layer, const char* name, OGRFieldType type) {
    std::unique_ptr<std::remove_pointer_t<OGRFieldDefnH>, FieldDefnDestroy> field(OGR_Fld_Create(name, type));
    if (OGR_L_CreateField(layer, field.get(), TRUE) != OGRERR_NONE) throw std::runtime_error("cannot add a field");
}

Database openDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    // Opening read-only makes a missing file an error, where a writable open with the create flag
    // would leave an empty database behind.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands out a handle even when opening fails, so it is owned before the result
    // is checked.
    Database owned(db);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    return owned;
}

Statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot prepare: ") + sqlite3_errmsg(db));
    return Statement(s);
}

// Double quotes make the name an SQL identifier. The name itself must not contain one.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

void writeGageLayer(const std::string& path, const std::vector<GageRow>& rows, SiteFieldType siteType) {
    GDALAllRegister();
    // A file from an earlier call is replaced. Removing a file that does not exist is no error.
    std::filesystem::remove(path);
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    // Zero size, zero bands and no pixel type ask for a dataset that holds only vector layers. It
    // is closed on return, which completes the file before a map opens it.
    std::unique_ptr<void, DatasetClose> ds(GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) throw std::runtime_error("cannot create " + path);
    OGRLayerH layer = GDALDatasetCreateLayer(ds.get(), "Gages", nullptr, wkbPoint, nullptr);
    if (!layer) throw std::runtime_error("cannot create the layer");
    // The order matters: HydroID becomes field 0 and GageID field 1, and the loop below sets them
    // by these numbers.
    addField(layer, "HydroID", OFTInteger);
    addField(layer, "GageID", siteType == SiteFieldType::Text ? OFTString : OFTInteger64);
    // Each point lies 0.1 further along x, so the third is at -76.8, and no two features share a
    // place.
    double x = -77.0;
    for (const auto& row : rows) {
        std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, FeatureDestroy> f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
        if (row.id) OGR_F_SetFieldInteger(f.get(), 0, *row.id);
        else OGR_F_SetFieldNull(f.get(), 0);
        // The type held by the row picks the setter and should match siteType: text put into an
        // integer field would lose its leading zeros.
        if (auto s = std::get_if<std::string>(&row.site)) OGR_F_SetFieldString(f.get(), 1, s->c_str());
        else if (auto n = std::get_if<long long>(&row.site)) OGR_F_SetFieldInteger64(f.get(), 1, *n);
        else OGR_F_SetFieldNull(f.get(), 1);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, x, 39.0);
        x += 0.1;
        // The feature takes ownership of the point, so the point must not be destroyed separately.
        OGR_F_SetGeometryDirectly(f.get(), point);
        if (OGR_L_CreateFeature(layer, f.get()) != OGRERR_NONE) throw std::runtime_error("cannot add a feature");
    }
}

void writePage(const std::filesystem::path& folder, const std::string& site, int days) {
    // With the first provisional day equal to the number of days, no day reaches it and every code
    // is "A".
    writeCodedPage(folder, site, days, days);
}

void writeCodedPage(const std::filesystem::path& folder, const std::string& site, int days, int firstProvisional) {
    std::filesystem::create_directories(folder);
    // Binary mode keeps the line ends as a bare line feed on every platform. An existing page for
    // the site is overwritten.
    std::ofstream page(folder / (site + ".rdb"), std::ios::binary);
    page << "# Daily discharge, test page\n# site " << site << "\n";
    // The first line names the tab-separated columns and the second gives their widths and types,
    // as the RDB format requires before the data.
    page << "agency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\n5s\t15s\t20d\t14n\t10s\n";
    const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // 2000 is a leap year
    int month = 0, day = 1;
    for (int i = 0; i < days; ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "2000-%02d-%02d", month + 1, day);
        // With days 3 and firstProvisional 2 the lines carry 100 A, 101 A and 102 P.
        page << "USGS\t" << site << "\t" << date << "\t" << 100 + i << "\t" << (i < firstProvisional ? "A" : "P")
             << "\n";
        // After 2000-01-31 the day becomes 32, which exceeds 31, so the next line is 2000-02-01.
        // The year is fixed, so dates stay distinct for up to 366 days.
        if (++day > monthDays[month]) {
            day = 1;
            month = (month + 1) % 12;
        }
    }
}

std::vector<StoredRow> readRows(const std::string& gdb, const std::string& table) {
    auto db = openDatabase(gdb);
    auto s = prepare(db.get(), "SELECT FeatureID, TSTypeID, TSDateTime, TSValue FROM " + quoted(table) +
                                   " ORDER BY OBJECTID");
    std::vector<StoredRow> rows;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        // SQLite's text is valid only until the next step, so it is copied into the row at once. A
        // Null date becomes an empty string, and a Null value reads as 0.
        const auto* date = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2));
        rows.push_back({sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1), date ? date : "",
                        sqlite3_column_double(s.get(), 3)});
    }
    return rows;
}

long long countRows(const std::string& gdb, const std::string& table) {
    return std::stoll(queryValue(gdb, "SELECT count(*) FROM " + quoted(table)));
}

std::vector<std::string> columnNames(const std::string& gdb, const std::string& table) {
    return queryColumn(gdb, "SELECT name FROM pragma_table_info('" + table + "')");
}

std::vector<std::string> readSeries(const std::string& gdb, const std::string& table) {
    const auto columns = columnNames(gdb, table);
    // The columns are looked up first because a statement that names a column the table lacks
    // cannot be prepared.
    const bool codes = std::find(columns.begin(), columns.end(), "TSCode") != columns.end();
    // Joining with a Null makes the whole text Null in SQL, so ifnull turns a missing value into
    // an empty part.
    std::string sql = "SELECT FeatureID || '|' || TSTypeID || '|' || TSDateTime || '|' || ifnull(TSValue, '')";
    if (codes) sql += " || '|' || ifnull(TSCode, '')";
    // OBJECTID settles the order of rows that share feature, type and date.
    return queryColumn(gdb, sql + " FROM " + quoted(table) + " ORDER BY FeatureID, TSTypeID, TSDateTime, OBJECTID");
}

std::vector<std::string> readCodes(const std::string& gdb, const std::string& table) {
    auto db = openDatabase(gdb);
    auto s = prepare(db.get(), "SELECT TSCode FROM " + quoted(table) + " ORDER BY OBJECTID");
    std::vector<std::string> codes;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        const auto* code = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        // A row without a code still gets an entry, so position i here is the same row as position
        // i of readRows.
        codes.emplace_back(code ? code : "Null");
    }
    return codes;
}

std::vector<std::string> durvCommand(std::vector<std::string> args) {
    args.insert(args.begin(), DURV_PROGRAM);
    return args;
}

// Sets the defaults that a test may change before runCommand. The map's path is only named here,
// so the test must write the layer itself.
RunTest::RunTest() {
    platform::gdal::installGdalHost();
    platform::console::installSilentProgress();
    std::filesystem::create_directories(pages());
    service = std::make_unique<TestService>(pages());
    options.map = tmp.file("gages.gpkg");
    options.gdb = gdbPath();
    options.table = "DailyFlow";
    // The period covers all of 2000, so every day the page writers produce lies within it.
    options.from = cli::TypedDate{"1", "1", "2000"};
    options.to = cli::TypedDate{"12", "31", "2000"};
    options.service = service->baseUrl();
    options.timeoutSeconds = 20;
    // The retries as they are, with waits short enough for tests.
    RetrySettings fast;
    fast.firstDelay = std::chrono::milliseconds(5);
    setRetrySettings(fast);
    // One request at a time, so that the service's log is in visiting order: two requests
    // under way at once may reach its threads in either order. The prefetch tests ask for
    // their depth.
    options.prefetch = 0;
    setPrefetchDepth(0);
}

// The services' scope puts back the settings (retries, prefetch depth, interface, API key).
RunTest::~RunTest() {
    answers.reset();
    // pApp is a global and not a member, so without this it could keep the application alive after
    // the test.
    pApp.reset();
}

// May be called several times in one test. Each call opens the map in a new session, but the
// transcript, the observer and the service's log carry over unless the test clears them.
void RunTest::runCommand() {
    setServiceBaseAddress(*options.service);
    cli::HostSession host(options.map, options.timeoutSeconds);
    app = host.application();
    ui::FormRegistry::instance().clear();
    platform::scripted::installScriptedCatalogBrowse();
    cli::DialogHooks hooks;
    // The hook refers to the local host, so it may be called only while this method runs, although
    // answers outlives it.
    hooks.selectWhere = [&host](IFeatureLayer& layer, const std::string& where) { host.selectWhere(layer, where); };
    hooks.downloadLimit = host.downloadLimit();
    // The old answers must go before the new ones are made. A plain assignment would build the new
    // object first, and the old one's destructor would then take away the new browse answer.
    answers.reset();  // its catalog browse answer goes with it
    answers = std::make_unique<cli::DialogAnswers>(options, options.gdb, toolkit, hooks);
    toolkit.onMessage([this](const ui::MessageBoxRequest& m) { answers->messageShown(m); });
    // The order lets a test override the standard answers first, then change the open map, both
    // before the click.
    if (script) script();
    if (beforeClick) beforeClick(*app);
    clsDURV command;
    command.setObserver(&observer);
    command.setSettings(cli::runSettingsFor(options));
    command.OnCreate(app);
    command.OnClick();
    // A failure of the scripted user is reported here. The ASSERT leaves only this method, so the
    // checks in the test still run.
    ASSERT_FALSE(toolkit.failure()) << *toolkit.failure();
}

// The messages are in the order shown, since the transcript was last cleared.
std::vector<std::string> RunTest::messages() const {
    std::vector<std::string> shown;
    for (const auto& e : toolkit.transcript())
        if (e.kind == ui::TranscriptEntry::Kind::Message) shown.push_back(e.title + "|" + e.text);
    return shown;
}

std::vector<std::string> RunTest::requestedSites() const {
    std::vector<std::string> sites;
    for (const auto& target : service->requests()) {
        const auto begin = target.find("site_no=");
        if (begin == std::string::npos) continue;
        const auto end = target.find('&', begin);
        // Skips the eight characters of "site_no=". With begin 10 and end 26 the length is 26 - 10
        // - 8 = 8, as for 01646500. Without a following "&" the length is huge, and substr stops
        // at the end of the text.
        sites.push_back(target.substr(begin + 8, end - begin - 8));
    }
    return sites;
}

}  // namespace durv::test
