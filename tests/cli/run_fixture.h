// What the end-to-end tests of the retrieval run share: a gage layer written as a real
// GeoPackage, discharge pages for the local test service, the scripted user of the command
// line with the test's own changes, and reading back the geodatabase with SQLite.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/dialog_answers.h"
#include "cli/run_program.h"
#include "cli/run_options.h"
#include "command/run_observer.h"
#include "gis/host.h"
#include "platform/scripted/scripted_toolkit.h"
#include "services/services_scope.h"
#include "support/sqlite_query.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {

// One gage feature: the site number (text, a number or Null) and the feature ID.
struct GageRow {
    std::variant<std::monostate, std::string, long long> site;
    std::optional<int> id;
};

enum class SiteFieldType { Text, Integer };

// Writes a point layer "Gages" with HydroID (long integer) and GageID fields.
void writeGageLayer(const std::string& path, const std::vector<GageRow>& rows,
                    SiteFieldType siteType = SiteFieldType::Text);

// A service page for the site with `days` daily values from 2000-01-01 on; the value of day
// i is 100 + i.
void writePage(const std::filesystem::path& folder, const std::string& site, int days);
// The same with the code "P" (provisional) from day `firstProvisional` (0-based) on, "A" before.
void writeCodedPage(const std::filesystem::path& folder, const std::string& site, int days, int firstProvisional);

// A row as read back: feature ID, type ID, date text, value.
struct StoredRow {
    long long featureId;
    long long typeId;
    std::string date;
    double value;
    bool operator==(const StoredRow&) const = default;
};
std::vector<StoredRow> readRows(const std::string& gdb, const std::string& table);
long long countRows(const std::string& gdb, const std::string& table);
// The table's column names in their order, as SQLite lists them.
std::vector<std::string> columnNames(const std::string& gdb, const std::string& table);
// Every row as "featureID|typeID|date|value|code" (code only when the table has TSCode, the
// value as SQLite prints it), sorted by feature, type and date: tables compared day by day.
std::vector<std::string> readSeries(const std::string& gdb, const std::string& table);
// The TSCode column of every row in OBJECTID order; "Null" for a row without one.
std::vector<std::string> readCodes(const std::string& gdb, const std::string& table);

// The built durv program and these arguments, to start as a ChildProcess.
std::vector<std::string> durvCommand(std::vector<std::string> args);

// Records what the run shows of its progress.
struct RecordingObserver : RunObserver {
    std::vector<GageProgress> gages;
    std::optional<RunReport> report;
    void gageDone(const GageProgress& g) override { gages.push_back(g); }
    void reportShowing(const RunReport& r) override { report = r; }
};

// For the fixtures that run `durv run` in-process, again and again: each run's stdout and
// stderr, from an empty start.
class InProcessDurv {
protected:
    cli::RunOutcome runDurv(const cli::RunOptions& runOptions) {
        out.str("");
        err.str("");
        cli::RunProgram program(runOptions);
        return program.run(out, err);
    }
    std::ostringstream out, err;
};

class RunTest : public ::testing::Test {
protected:
    RunTest();
    ~RunTest() override;

    // The service's page folder; pages may be written at any time.
    std::filesystem::path pages() const { return tmp.path() / "pages"; }
    std::string gdbPath() const { return tmp.file("Potomac.mdb"); }
    std::string tempPageFile() const { return tmp.file("tempDURVdata.txt"); }

    // Opens the map, installs the scripted answers and the host, and clicks the command.
    void runCommand();
    // The message boxes shown, as "title|text".
    std::vector<std::string> messages() const;
    std::vector<std::string> requestedSites() const;

    ServicesScope servicesScope;  // first: the services go after everything that uses them
    TempDir tmp;
    std::unique_ptr<TestService> service;
    cli::RunOptions options;
    platform::scripted::ScriptedToolkit toolkit;
    std::unique_ptr<cli::DialogAnswers> answers;
    std::shared_ptr<IApplication> app;
    RecordingObserver observer;
    // Runs with the map open, before the command is clicked (selections, view changes).
    std::function<void(IApplication&)> beforeClick;
    // Runs after the scripted answers are installed, to change some of them.
    std::function<void()> script;
};

}  // namespace durv::test
