// durv run against a real OGC API – Features server that nobody here wrote: QGIS Server's
// development server (qgis_mapserver) on a free loopback port, publishing the fixture pages as
// the collection "daily" of a GeoPackage (tests/service/qgis_daily_project.py writes it and the
// project). The features interface must write exactly the rows of the rdb interface (which
// the local test service answers from the same pages), also when the server's largest page is
// below DURV's, and must refuse the run before the first gage when the server cannot filter by
// site.
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "cli/run_program.h"
#include "run_fixture.h"
#include "support/child_process.h"
#include "support/loopback_port.h"
#include "support/temp_dir.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kQgisServer = "/usr/bin/qgis_mapserver";
constexpr const char* kSystemPython = "/usr/bin/python3";  // the one Debian's QGIS and GDAL bindings are for

// qgis_mapserver publishing the pages of `fixtures`, started in `folder`; stopped when destroyed.
class QgisServer {
public:
    QgisServer(const std::filesystem::path& folder, const std::filesystem::path& fixtures, const std::string& hide = {},
               int largestLimit = 0) {
        std::filesystem::create_directories(folder);
        std::vector<std::string> project = {kSystemPython, (sourceDir() / "tests/service/qgis_daily_project.py").string(),
                                            "--fixtures", fixtures.string(), "--out", folder.string()};
        if (!hide.empty()) project.insert(project.end(), {"--hide", hide});
        ProgramOptions environment;
        environment.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", folder.string()}};
        const ProgramResult made = runProgram(project, environment);
        if (made.exitStatus != 0) {
            problem_ = "the project was not written: " + made.err;
            return;
        }
        if (largestLimit > 0) environment.environment["QGIS_SERVER_API_WFS3_MAX_LIMIT"] = std::to_string(largestLimit);
        for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
            const int port = freeLoopbackPort();
            process_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{kQgisServer, "-p", (folder / "daily.qgs").string(), "127.0.0.1:" + std::to_string(port)},
                environment);
            for (int i = 0; i < 300 && port_ == 0; ++i) {
                if (acceptsOnLoopback(port)) port_ = port;
                else std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (port_ == 0) problem_ = "qgis_mapserver did not listen: " + process_->errSoFar();
    }
    // "" when it serves; else why not.
    const std::string& problem() const { return problem_; }
    // The API root of its OGC API – Features.
    std::string apiRoot() const { return "http://127.0.0.1:" + std::to_string(port_) + "/wfs3"; }

private:
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
    std::string problem_;
};

int linesWith(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++count;
    return count;
}

class QgisServerRun : public RunTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kQgisServer) || !std::filesystem::exists(kSystemPython))
            GTEST_SKIP() << "QGIS Server (Debian qgis-server, python3-qgis, python3-gdal) is not installed";
        for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 366);  // the whole year: many pages
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002},
                                     {std::string("01699999"), 2003}});
        options.interface = "rdb";
        ASSERT_EQ(run(tmp.file("ViaRdb.mdb")), cli::RunOutcome::Warning) << err.str();  // 01699999 is not known
        rdb = readRows(tmp.file("ViaRdb.mdb"), "DailyFlow");
        ASSERT_EQ(rdb.size(), 2u * 366);
        options.interface = "features";
        options.verbose = true;
    }
    cli::RunOutcome run(const std::string& gdb) {
        options.gdb = gdb;
        out.str("");
        err.str("");
        cli::RunProgram program(options);
        return program.run(out, err);
    }
    std::vector<std::string> itemsRequests() const {
        std::vector<std::string> lines;
        std::istringstream in(err.str());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("GET ", 0) == 0 && line.find("/items") != std::string::npos) lines.push_back(line);
        return lines;
    }
    std::ostringstream out, err;
    std::vector<StoredRow> rdb;
};

TEST_F(QgisServerRun, TheFeaturesInterfaceWritesTheRowsOfTheRdbInterface) {
    const QgisServer qgis(tmp.path() / "qgis", pages());
    ASSERT_EQ(qgis.problem(), "");
    for (const std::string& root : {qgis.apiRoot(), qgis.apiRoot() + "/"}) {
        options.service = root;
        const std::string gdb = tmp.file(root.back() == '/' ? "ViaQgis2.mdb" : "ViaQgis1.mdb");
        ASSERT_EQ(run(gdb), cli::RunOutcome::Warning) << err.str();
        EXPECT_EQ(readRows(gdb, "DailyFlow"), rdb) << root;
        EXPECT_THAT(err.str(), HasSubstr("gage 3/3 01699999: failed, the service sent no data for it in the period"));
        // QGIS Server's own: the standard period, offset paging, properties offered, no skipGeometry.
        EXPECT_THAT(err.str(), HasSubstr("period by datetime"));
        for (const std::string& r : itemsRequests()) {
            EXPECT_THAT(r, HasSubstr("datetime=2000-01-01/2000-12-31"));
            EXPECT_THAT(r, ::testing::Not(HasSubstr("&time=")));
        }
        // QGIS Server takes a comma-separated monitoring_location_id as one value, which no
        // feature has: the list is answered with no features, the first gage alone with its
        // days, and from then on each gage is asked alone (said once).
        const auto items = itemsRequests();
        ASSERT_EQ(items.size(), 4u) << err.str();
        EXPECT_THAT(items[0], HasSubstr("monitoring_location_id=USGS-01646500,USGS-01638500,USGS-01699999&"));
        EXPECT_THAT(items[1], HasSubstr("monitoring_location_id=USGS-01646500&"));
        EXPECT_EQ(linesWith(err.str(), "the service does not take a list of gages: it answered one without the days "
                                       "of 01646500, which it has for the gage alone"),
                  1)
            << err.str();
    }
}

TEST_F(QgisServerRun, AServerWhoseLargestPageIsBelowDurvsIsPagedThrough) {
    const QgisServer qgis(tmp.path() / "qgis", pages(), "", 50);
    ASSERT_EQ(qgis.problem(), "");
    options.service = qgis.apiRoot();
    ASSERT_EQ(run(tmp.file("ViaQgis.mdb")), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(readRows(tmp.file("ViaQgis.mdb"), "DailyFlow"), rdb);
    const auto items = itemsRequests();
    // Its OpenAPI document says 10000; its 400 says 50: tried once more with 50, then paged by it.
    EXPECT_THAT(items.front(), HasSubstr("HTTP 400"));
    EXPECT_GE(std::count_if(items.begin(), items.end(), [](const std::string& r) { return r.find("limit=50") != std::string::npos; }),
              2 * 8);
}

TEST_F(QgisServerRun, AServerThatCannotFilterBySiteIsRefusedBeforeTheFirstGage) {
    const QgisServer qgis(tmp.path() / "qgis", pages(), "monitoring_location_id");
    ASSERT_EQ(qgis.problem(), "");
    options.service = qgis.apiRoot();
    EXPECT_NE(run(tmp.file("ViaQgis.mdb")), cli::RunOutcome::Success);
    EXPECT_THAT(err.str(), HasSubstr("cannot filter its collection \"daily\" by site"));
    EXPECT_TRUE(itemsRequests().empty()) << err.str();
    EXPECT_FALSE(std::filesystem::exists(tmp.file("ViaQgis.mdb")));
}

}  // namespace
}  // namespace durv::test
