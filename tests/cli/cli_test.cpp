// `durv run` in-process: usage errors from the options alone, refused choices before any
// download, and a successful run with its output, exit status and geodatabase.
#include <gtest/gtest.h>

#include <algorithm>
#include <gmock/gmock.h>

#include <QTimer>
#include <gdal.h>
#include <ogr_api.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>


#include <fstream>

#include "cli/command_table.h"
#include "cli/run_options.h"
#include "cli/run_program.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/map_document.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/service_setting.h"
#include "run_fixture.h"
#include "support/temp_dir.h"

namespace durv::test {
namespace {

using cli::parseCommandLine;
using cli::UsageError;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Checks the `run` command at two depths. The parser tests hand argument lists to parseCommandLine
// and look at the options or the UsageError that come back. The whole runs change the fixture's
// options, let a cli::RunProgram fetch pages from a test service, and then compare the outcome,
// both output streams, the requests the service saw and the rows in the geodatabase. A bad choice
// surfaces either as a thrown UsageError or as the returned outcome Refused, while a gage that
// fails gives Warning and the other gages go on. The streams gather text over several runs in one
// test, so they are cleared wherever only the latest run counts.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name when
// a test fails, in place of the raw bytes of the struct. It has to stay in the namespace of the
// type.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CommandLineUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsage, IsRefusedNamingTheOption) {
    const auto& c = GetParam();
    // Reaching FAIL() means that no exception came. An exception of another type is not caught
    // here, and GoogleTest reports it as a failure too, so only a UsageError that contains the
    // expected text passes.
    try {
        parseCommandLine(c.args);
        FAIL() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.mentions));
    }
}

// The shortest `run` command line that parses. Tests copy it and change the copy, and one of them
// replaces the --gdb value by its index, 4, so the order of the elements matters.
const std::vector<std::string> kRequired = {"run", "--map", "/nowhere/gages.gpkg", "--gdb", "/nowhere/P.mdb",
                                            "--table", "Flow"};
// The options of `durv run` on that command line.
cli::RunOptions runOptions(const std::vector<std::string>& args) {
    // The invocation lives only as long as this call, so the options are returned as a copy and
    // not as a pointer.
    const auto invocation = parseCommandLine(args);
    const auto* options = invocation.optionsOf<cli::RunOptions>();
    // A null pointer here means that the line chose no `run` command. The throw ends the calling
    // test with a readable reason, where going on would dereference null.
    if (!options) throw std::logic_error("not a run command line");
    return *options;
}

// Puts the extra arguments behind the required ones. An option that kRequired already holds would
// therefore stand twice on the line, and a lone {"--layer"} ends up last, with no value after it.
std::vector<std::string> with(std::vector<std::string> extra) {
    auto args = kRequired;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Each case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores. Several cases sit one step beyond a limit that tests further down
// accept: a prefetch of 33 against 32, a batch of 301 against 300. Negative numbers are joined to
// their option with an equals sign. Where a combination is refused, the expected text names the
// option to change, such as "--collection continuous" for a time of day with daily values.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "command"},
        UsageCase{"UnknownCommand", {"fetch"}, "fetch"},
        UsageCase{"NoMap", {"run", "--gdb", "a/P.mdb", "--table", "T"}, "--map"},
        UsageCase{"NoGdb", {"run", "--map", "m.gpkg", "--table", "T"}, "--gdb"},
        UsageCase{"NoTable", {"run", "--map", "m.gpkg", "--gdb", "a/P.mdb"}, "--table"},
        UsageCase{"GdbNotMdb", {"run", "--map", "m.gpkg", "--gdb", "a/P.sqlite", "--table", "T"}, "--gdb"},
        UsageCase{"GdbOnlyAnExtension", {"run", "--map", "m.gpkg", "--gdb", "a/.gpkg", "--table", "T"}, "--gdb"},
        UsageCase{"UnknownOption", with({"--colour", "red"}), "--colour"},
        UsageCase{"Twice", with({"--layer", "A", "--layer", "B"}), "--layer"},
        UsageCase{"MissingValue", with({"--layer"}), "--layer"},
        UsageCase{"DateShape", with({"--from", "2000-01-01"}), "--from"},
        UsageCase{"DateParts", with({"--to", "12//2000"}), "--to"},
        UsageCase{"ThreeFields", with({"--fields", "A,B,C"}), "--fields"},
        UsageCase{"EmptyField", with({"--fields", "A,,C,D"}), "--fields"},
        UsageCase{"Timeout", with({"--timeout", "soon"}), "--timeout"},
        UsageCase{"NegativeTimeout", with({"--timeout=-3"}), "--timeout"},
        UsageCase{"TimeoutBeyondADay", with({"--timeout", "1e300"}), "--timeout"},
        UsageCase{"FromWithBlanksAfterTheDate", with({"--from", "1/1/2000   "}), "--from"},
        UsageCase{"PrefetchNotANumber", with({"--prefetch", "many"}), "--prefetch"},
        UsageCase{"PrefetchTooDeep", with({"--prefetch", "33"}), "--prefetch"},
        UsageCase{"PrefetchNegative", with({"--prefetch=-1"}), "--prefetch"},
        UsageCase{"BatchOfNone", with({"--batch", "0"}), "--batch"},
        UsageCase{"BatchBeyondAUrl", with({"--batch", "301"}), "--batch"},
        UsageCase{"BatchNotANumber", with({"--batch=all"}), "--batch"},
        UsageCase{"Stray", with({"extra"}), "extra"},
        UsageCase{"SchemaOfAFile", with({"--schema", "hydro"}), "--schema"},
        UsageCase{"UnknownCollection", with({"--collection", "hourly"}), "--collection"},
        UsageCase{"UnknownParameter", with({"--parameter", "99999"}), "--parameter"},
        UsageCase{"ContinuousThroughRdb", with({"--collection", "continuous", "--interface", "rdb"}), "--interface rdb"},
        UsageCase{"TimeOfDayForDailyValues", with({"--from", "1/1/2024 06:00"}), "--collection continuous"},
        UsageCase{"TimeOfDayOutOfRange", with({"--collection", "continuous", "--to", "1/1/2024 24:00"}), "HH:MM"},
        UsageCase{"DatabasePassword", {"run", "--map", "m.gpkg", "--gdb", "PG:dbname=h password=x", "--table", "T"},
                  "~/.pgpass"},
        UsageCase{"DatabaseEmptySchema", {"run", "--map", "m.gpkg", "--gdb", "PG:dbname=h", "--schema", "", "--table", "T"},
                  "--schema"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CommandLine, ParsesEveryOptionWithoutTouchingFiles) {
    // Both spellings of a value are mixed on purpose: "--site-field=GageID" in one argument, the
    // others as two. The 0 for prefetch and the 300 for batch are accepted values at the edge of
    // what the parser takes.
    const auto inv = parseCommandLine(with({"--layer", "Gages", "--site-field=GageID", "--id-field", "HydroID",
                                            "--select", "HydroID < 5", "--from", "8/1/98", "--to", "12/31/2001",
                                            "--fields", "F,T,D,V", "--tstype", "3", "--service",
                                            "http://127.0.0.1:1", "--timeout", "2.5", "--prefetch", "0",
                                            "--batch", "300", "--save-map", "/x/m.durvmap"}));
    // The ASSERT checks come before the dereference below, because an EXPECT would let the test go
    // on with a null pointer.
    ASSERT_TRUE(inv.command);
    ASSERT_EQ(inv.command->name(), "run");
    ASSERT_TRUE(inv.optionsOf<cli::RunOptions>());
    const auto& o = *inv.optionsOf<cli::RunOptions>();
    EXPECT_EQ(o.map, "/nowhere/gages.gpkg");
    EXPECT_EQ(o.siteField, "GageID");
    EXPECT_EQ(o.select, "HydroID < 5");
    ASSERT_TRUE(o.from);
    EXPECT_EQ(o.from->year, "98");  // as typed
    EXPECT_EQ(o.to->month, "12");
    EXPECT_EQ(o.fields, (std::array<std::string, 4>{"F", "T", "D", "V"}));
    EXPECT_EQ(o.timeoutSeconds, 2.5);
    EXPECT_EQ(o.prefetch, 0u);
    EXPECT_EQ(o.batch, 300u);
    // The map and geodatabase paths both lie under this folder. Parsing accepted them although
    // nothing is there, and it created nothing either.
    EXPECT_FALSE(std::filesystem::exists("/nowhere"));
}

TEST(CommandLine, APrefetchDeeperThanGainsAnythingIsTakenAsTheDeepestThatDoes) {
    // Scripts written when up to 32 was offered keep working; the depth used is the bound.
    for (const char* depth : {"9", "16", "32"}) {
        const auto inv = parseCommandLine(with({"--prefetch", depth}));
        ASSERT_TRUE(inv.optionsOf<cli::RunOptions>()) << depth;
        EXPECT_EQ(inv.optionsOf<cli::RunOptions>()->prefetch, kLargestPrefetchDepth) << depth;
    }
    // A depth of 8 comes back unchanged, so the reduction starts above it.
    EXPECT_EQ(parseCommandLine(with({"--prefetch", "8"})).optionsOf<cli::RunOptions>()->prefetch, 8u);
}

TEST(CommandLine, TheGeodatabaseMayBeNamedMdbOrGpkgInAnyLetterCase) {
    for (const char* gdb : {"a/P.mdb", "a/P.MDB", "a/P.gpkg", "a/P.GPKG", "P.Gpkg"}) {
        auto args = kRequired;
        // Index 4 is the value after --gdb in kRequired.
        args[4] = gdb;
        EXPECT_EQ(runOptions(args).gdb, gdb);
    }
    // The extension keeps the letter case it was typed in. A dot in a folder's name does not
    // count: "/x.mdb/P" has no extension.
    EXPECT_EQ(cli::geodatabaseExtensionOf("/x/P.GPKG"), ".GPKG");
    EXPECT_EQ(cli::geodatabaseExtensionOf("/x.mdb/P"), "");
}

// Both forms of a database address, the "PG:" string and the URL, must come through unchanged. A
// schema is accepted here, whereas the same option with a file as the target is refused among the
// usage cases.
TEST(CommandLine, TakesADatabaseAsTheTarget) {
    const auto run = runOptions({"run", "--map", "m.gpkg", "--gdb", "PG:dbname=hydro host=db", "--schema", "flows",
                                 "--table", "T"});
    EXPECT_EQ(run.gdb, "PG:dbname=hydro host=db");
    EXPECT_EQ(run.schema, "flows");
    EXPECT_EQ(runOptions({"run", "--map", "m.gpkg", "--gdb", "postgresql://durv@db/hydro", "--table", "T"}).gdb,
              "postgresql://durv@db/hydro");
}

TEST(CommandLine, HelpAndVersion) {
    // The first element spells out its type, from which the loop deduces the type of the whole
    // list; the second can then be a bare pair of strings.
    for (const auto& asked : {std::vector<std::string>{"--help"}, {"run", "--help"}}) {
        const auto help = parseCommandLine(asked);
        EXPECT_FALSE(help.help.empty());
        // Asking for help leaves the command unset even when `run` was typed, and the required
        // options are not demanded.
        EXPECT_FALSE(help.command);
    }
    EXPECT_TRUE(parseCommandLine({"--version"}).version);
    const std::string help = parseCommandLine({"run", "--help"}).help;
    for (const char* option : {"--map", "--layer", "--site-field", "--id-field", "--select", "--from", "--to", "--gdb",
                               "--table", "--fields", "--tstype", "--service", "--timeout", "--prefetch", "--save-map",
                               "--schema", "PG:", "postgresql://", "~/.pgpass", "Ctrl-C"})
        EXPECT_THAT(help, HasSubstr(option));
    EXPECT_THAT(help, HasSubstr("--keep-codes"));
    EXPECT_TRUE(runOptions(with({"--keep-codes"})).keepCodes);
    EXPECT_FALSE(runOptions(kRequired).keepCodes);
    // --keep-codes is a bare switch: a value joined to it is refused, not ignored.
    EXPECT_THROW(parseCommandLine(with({"--keep-codes=yes"})), UsageError);
}

// Every option the reference's table (docs/usage.md) lists is explained by --help, and the help
// text ends with a whole sentence.
TEST(CommandLine, HelpExplainsEveryOptionOfTheReadme) {
    std::istringstream readme(readFile(sourceDir() / "docs" / "usage.md"));
    const std::string help = parseCommandLine({"run", "--help"}).help;
    int options = 0;
    for (std::string line; std::getline(readme, line);) {
        // Only table rows whose first cell begins with an option in backquotes count. Headings,
        // separators and running text are passed over.
        if (line.rfind("| `--", 0) != 0) continue;
        // A cell may hold more than one option, so the search goes on from each hit. It stops at
        // the end of the first cell, which keeps out options that the description only mentions.
        // In a row without a closing bar, find gives npos and the whole row is searched.
        for (std::size_t at = line.find("`--"); at != std::string::npos && at < line.find(" |", 2);
             at = line.find("`--", at + 1)) {
            const std::size_t end = line.find_first_of(" `=", at + 3);
            const std::string option = line.substr(at + 1, end - at - 1);
            ++options;
            // The two blanks before and the one after demand an entry of its own in the help. A
            // longer option that begins with the same letters does not satisfy it.
            EXPECT_THAT(help, HasSubstr("  " + option + " ")) << option;
        }
    }
    // Without this count the test would pass with nothing checked if the table's layout changed
    // and no row matched any more.
    EXPECT_GE(options, 14);
    // The sentence is whole, wherever the help wraps it.
    EXPECT_THAT(std::regex_replace(help, std::regex("\\s+"), " "), HasSubstr("without it, every gage is visited"));
}

TEST(CommandLine, TheContinuousRecordTakesTimesOfDayAndImpliesTheFeaturesInterface) {
    // No --interface is given, so "features" below follows from the collection alone. The end time
    // stands two blanks after its date, which the parser accepts.
    const auto run = runOptions(
        with({"--collection", "continuous", "--parameter", "gage-height", "--from", "3/10/2024 01:30", "--to", "3/11/2024  23:59"}));
    EXPECT_EQ(run.collection, "continuous");
    EXPECT_EQ(run.interface, "features");
    // The parameter was typed as a name and is held as its code.
    EXPECT_EQ(run.series.parameterCode, "00065");
    EXPECT_EQ(run.from->day, "10");
    // Times of day are kept as minutes since midnight: 01:30 is 1 * 60 + 30 = 90, and 23:59 is
    // 1439.
    EXPECT_EQ(run.fromMinute, 90);
    EXPECT_EQ(run.toMinute, 23 * 60 + 59);
    const RunSettings settings = cli::runSettingsFor(run);
    EXPECT_EQ(settings.series.collection, SeriesCollection::Continuous);
    EXPECT_EQ(settings.series.parameterCode, "00065");
    EXPECT_EQ(settings.fromMinute, 90);
    // With the continuous collection and no --parameter, the series is streamflow, and its units,
    // interval and data type are filled in to match.
    const RunSettings discharge = cli::runSettingsFor(runOptions(with({"--collection", "continuous"})));
    EXPECT_EQ(discharge.series.variable, "Instantaneous Streamflow");
    EXPECT_EQ(discharge.series.units, "cfs");
    EXPECT_EQ(discharge.series.interval, kInterval15Minute);
    EXPECT_EQ(discharge.series.dataType, kDataTypeInstantaneous);
    // The required options alone must still give the default series, so the newer options change
    // nothing for old command lines.
    EXPECT_TRUE(cli::runSettingsFor(runOptions(with({}))).series.isDefault());
}

TEST(CommandLine, TheServiceOptions) {
    const auto run = runOptions(with({"--interface", "features", "--retries", "0", "--api-key-file", "/k"}));
    EXPECT_EQ(run.interface, "features");
    // Zero is a valid number of retries; the loop below shows that -1 and 101 are outside the
    // range.
    EXPECT_EQ(run.retries, 0);
    EXPECT_EQ(run.apiKeyFile, "/k");
    for (const auto& bad : {std::vector<std::string>{"--interface", "wfs"}, {"--retries", "-1"}, {"--retries", "many"},
                            {"--retries", "101"}}) {
        try {
            parseCommandLine(with(bad));
            // ADD_FAILURE records the fault and goes on, so one accepted value does not hide the
            // result of the others.
            ADD_FAILURE() << bad[0] << " " << bad[1] << " accepted";
        } catch (const UsageError& e) {
            EXPECT_THAT(e.what(), HasSubstr(bad[0]));
        }
    }
    const std::string help = parseCommandLine({"run", "--help"}).help;
    for (const char* option : {"--interface", "--retries", "--api-key-file", "DURV_API_KEY"})
        EXPECT_THAT(help, HasSubstr(option));
}

// Holds three gages, of which only the first two have a page, with three rows each. A run over all
// of them therefore ends in Warning; a test that wants Success either narrows `select` or writes a
// page for 01699999.
class CommandLineRun : public RunTest {
protected:
    CommandLineRun() {
        for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 3);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002},
                                     {std::string("01699999"), 2003}});
    }
    // Builds a new program from the current options for each call, so a test can change the
    // options between two runs. The text is added to what `out` and `err` already hold, and a
    // UsageError passes through to the caller.
    cli::RunOutcome run() {
        cli::RunProgram program(options);
        return program.run(out, err);
    }
    std::ostringstream out, err;
};

TEST_F(CommandLineRun, WritesTheRowsAndTheReport) {
    // Leaves out gage 2003, which has no page. Two gages with three rows each give the 6 rows
    // expected below.
    options.select = "HydroID <= 2002";
    EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 6);
    // The pattern has to match the whole of stdout, so any further line would fail the test. The
    // two times vary from run to run and are matched as digits only. The report's lines end in CR
    // LF, those on stderr in a plain line feed.
    EXPECT_THAT(out.str(), ::testing::MatchesRegex(
                               "6 rows created\r\nWeb time: [0-9]+ seconds\r\nTable Creation Time: [0-9]+ seconds\r\n"));
    EXPECT_THAT(err.str(), HasSubstr("gage 1/2 01646500: written, 3 rows\n"));
    EXPECT_THAT(err.str(), HasSubstr("gage 2/2 01638500: written, 3 rows\n"));
}

TEST_F(CommandLineRun, KeepCodesAddsTheCodeFieldToANewTable) {
    options.select = "HydroID = 2001";
    options.keepCodes = true;
    EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(columnNames(gdbPath(), "DailyFlow"),
              (std::vector<std::string>{"OBJECTID", "FeatureID", "TSTypeID", "TSDateTime", "TSValue", "TSCode"}));
    EXPECT_EQ(readCodes(gdbPath(), "DailyFlow"), (std::vector<std::string>{"A", "A", "A"}));
}

TEST_F(CommandLineRun, WithoutKeepCodesTheTableIsTheStandardOne) {
    options.select = "HydroID = 2001";
    EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(columnNames(gdbPath(), "DailyFlow"),
              (std::vector<std::string>{"OBJECTID", "FeatureID", "TSTypeID", "TSDateTime", "TSValue"}));
}

// A table that got a TSCode text field from another tool receives codes without the option.
TEST_F(CommandLineRun, AnExistingTableWithACodeFieldReceivesCodes) {
    options.select = "HydroID = 2001";
    EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
    {
        // The block closes the geodatabase before the next run opens it.
        GDALAllRegister();
        // Restricts the opening to the GeoPackage driver, whatever the extension of the file is.
        const char* drivers[] = {"GPKG", nullptr};
        GDALDatasetH ds = GDALOpenEx(gdbPath().c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr);
        ASSERT_NE(ds, nullptr);
        OGRLayerH layer = GDALDatasetGetLayerByName(ds, "DailyFlow");
        ASSERT_NE(layer, nullptr);
        OGRFieldDefnH code = OGR_Fld_Create("TSCode", OFTString);
        EXPECT_EQ(OGR_L_CreateField(layer, code, TRUE), OGRERR_NONE);
        // OGR_L_CreateField takes a copy of the definition, so this one still belongs to the test
        // and must be destroyed here.
        OGR_Fld_Destroy(code);
        // Closing writes the new column to the file and lets go of it. Without this the second run
        // could meet a table that lacks the column.
        GDALClose(ds);
    }
    options.select = "HydroID = 2002";
    out.str("");
    EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
    // The first three rows were stored before the column existed and stay Null; only the three of
    // the second run carry a code.
    EXPECT_EQ(readCodes(gdbPath(), "DailyFlow"), (std::vector<std::string>{"Null", "Null", "Null", "A", "A", "A"}));
}

TEST_F(CommandLineRun, AFailedGageGivesTheWarningStatus) {
    // No filter is set, so the gage without a page takes part and turns the outcome into Warning,
    // although the two others were written.
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(out.str(), "Errors occurred downloading data for the following gages: \r\n01699999\r\n\r\n"
                         "Data for 2 gages were downloaded successfully.\r\n");
    EXPECT_THAT(err.str(), HasSubstr("gage 3/3 01699999: failed, the service sent no data for it in the period (unknown site or no record)\n"));
}

TEST_F(CommandLineRun, NoRecordsGivesItsStatus) {
    options.select = "HydroID = 2003";
    options.from = cli::TypedDate{"1", "1", "1990"};
    options.to = cli::TypedDate{"1", "2", "1990"};
    EXPECT_EQ(run(), cli::RunOutcome::Warning);  // the page held no data lines: listed as failed
    // The layer now has a single gage whose site number is null, so there is no gage to list as
    // failed and the outcome differs from the one above.
    writeGageLayer(options.map, {{std::monostate{}, 1}});
    // The old filter, HydroID = 2003, would select nothing in the new layer, and a filter that
    // selects no gage is refused before the run.
    options.select.reset();
    out.str("");
    EXPECT_EQ(run(), cli::RunOutcome::NoRecords);
    EXPECT_EQ(out.str(), "No time series records created.  Check gage ID or period of record for data retrieval\r\n");
}

TEST_F(CommandLineRun, CtrlCActsAsCancelAllGages) {
    writePage(pages(), "01699999", 3);  // a page of several lines, so that the stall holds it
    service->setFault(ServiceFault::Stall, "01699999");
    // Ctrl-C once the third gage's page is under way.
    QTimer watch;
    bool pressed = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Three requests mean that the stalled page has been asked for. The flag keeps it to one
        // signal, since the timer goes on firing.
        if (!pressed && service->requests().size() >= 3) {
            pressed = true;
            std::raise(SIGINT);
        }
    });
    watch.start(50);
    EXPECT_EQ(run(), cli::RunOutcome::NoReport) << err.str();
    // Shows that the run ended because of the signal and not before it was raised.
    EXPECT_TRUE(pressed);
    EXPECT_THAT(out.str(), IsEmpty());
    // The rows of the first two gages, three each, stay in the table after the cancelling.
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 6);
    EXPECT_THAT(err.str(), HasSubstr("gage 3/3 01699999: run ended\n"));
    EXPECT_THAT(err.str(), HasSubstr("durv: the run was cancelled (Ctrl-C); the rows written before stay in the "
                                     "table \"DailyFlow\"\n"));
    service->reset();
}

TEST_F(CommandLineRun, APageSlowerThanTheTimeoutIsGivenUp) {
    writePage(pages(), "01699999", 3);
    service->setFault(ServiceFault::Stall, "01638500");
    // Short enough to give up the stalled page quickly. The same half second applies to the other
    // two pages, which must arrive within it.
    options.timeoutSeconds = 0.5;
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(out.str(), "Errors occurred downloading data for the following gages: \r\n01638500\r\n\r\n"
                         "Data for 2 gages were downloaded successfully.\r\n");
    // The gages before and after the one given up are both written: 2 * 3 = 6 rows.
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 6);
    EXPECT_THAT(err.str(), HasSubstr("gage 2/3 01638500: failed, the page was not downloaded (The page did not complete within 0.5 seconds.)\n"));
    service->reset();
}

// The service's faults and hostile gage layers, each with the gage lines it must give. The
// gages after a given-up page come in as usual: nothing of it is left behind.
struct GageLineCase {
    const char* name;
    ServiceFault fault;  // on the first gage, 01646500
    // Passed on to the service with the fault. Only the GzipBomb case sets it: 300 << 20 is 300
    // MiB, which is beyond the 256 MiB in the expected message.
    std::int64_t size;
    std::vector<GageRow> layer;  // empty: the fixture's three gages
    // Each is looked for with a line feed behind it, so the text must reach to the end of its
    // line; what comes before it is not checked.
    std::vector<std::string> lines;
    const char* report;  // on stdout; null: not checked
};

void PrintTo(const GageLineCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from GoogleTest's Test class, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class CommandLineGageLines : public CommandLineRun, public ::testing::WithParamInterface<GageLineCase> {};

TEST_P(CommandLineGageLines, SayWhatHappenedOnOneLineEach) {
    const auto& c = GetParam();
    if (!c.layer.empty()) writeGageLayer(options.map, c.layer);
    service->setFault(c.fault, "01646500", c.size);
    // Long enough that the limit on the size, not the one on the time, is expected to end the
    // endless page and the expanding one. A timeout would give another message.
    options.timeoutSeconds = 60;
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    for (const auto& line : c.lines) EXPECT_THAT(err.str(), HasSubstr(line + "\n"));
    if (c.report) {
        EXPECT_EQ(out.str(), c.report);
    }
    service->reset();
}

const std::string kNoData = ": failed, the service sent no data for it in the period (unknown site or no record)";

// In the last case no fault is set and the layer itself is the input. CR, LF, escape and delete in
// a site number must appear as the visible text \r, \n, \x1b and \x7f, both in the gage lines and
// in the report, so that a site number can neither start a line of its own nor steer the terminal.
// Neither altered number has a page, which is why just the third gage is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineGageLines,
    ::testing::Values(
        GageLineCase{"EndlessPage", ServiceFault::Endless, 0, {},
                     {"gage 1/3 01646500: failed, the page was not downloaded (The page is larger than 256 MiB.)",
                      "gage 2/3 01638500: written, 3 rows"}, nullptr},
        GageLineCase{"GzipBomb", ServiceFault::GzipBomb, 300 << 20, {},
                     {"gage 1/3 01646500: failed, the page was not downloaded (The compressed page expanded beyond 256 MiB.)",
                      "gage 2/3 01638500: written, 3 rows"}, nullptr},
        GageLineCase{"DamagedGzip", ServiceFault::BrokenGzip, 0, {},
                     {"gage 1/3 01646500: failed, the page was not downloaded (The compressed page is damaged: it does not decompress.)",
                      "gage 2/3 01638500: written, 3 rows"}, nullptr},
        GageLineCase{"ControlCharactersInSiteNumbers", ServiceFault::None, 0,
                     {{std::string("01646500\r\nX-Injected: 1"), 2001}, {std::string("0163\x1b[2J\x7f"), 2002},
                      {std::string("01638500"), 2003}},
                     {"gage 1/3 01646500\\r\\nX-Injected: 1" + kNoData, "gage 2/3 0163\\x1b[2J\\x7f" + kNoData,
                      "gage 3/3 01638500: written, 3 rows"},
                     "Errors occurred downloading data for the following gages: \r\n01646500\\r\\nX-Injected: 1\r\n"
                     "0163\\x1b[2J\\x7f\r\n\r\nData for 1 gage was downloaded successfully.\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CommandLineRun, SavesTheMapWithTheAddedTable) {
    options.select = "HydroID = 2001";
    options.saveMap = tmp.file("after.durvmap");
    EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
    // The checks read the map back from the saved file, so they cover what was stored and not what
    // the run held in memory.
    auto document = platform::gdal::openMap(*options.saveMap);
    auto map = document->focusMap();
    ASSERT_EQ(map->standaloneTableCount(), 1);
    EXPECT_EQ(map->standaloneTable(0)->name(), "DailyFlow");
    EXPECT_EQ(document->contentsViewName(document->currentContentsView()), "Source");
    EXPECT_EQ(map->standaloneTable(0)->table()->rowCount(), 3);
}

TEST_F(CommandLineRun, AMapThatDoesNotOpenOrABadServiceIsAUsageError) {
    const auto refusedWith = [this](const char* option) {
        try {
            run();
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_THAT(e.what(), HasSubstr(option));
        }
    };
    // The second case starts again from the good options. With the bad map still in place, a
    // refusal could come from --map and say nothing about the service.
    auto good = options;
    options.map = tmp.file("nothing.gpkg");
    refusedWith("--map");
    options = good;
    options.service = "ftp://127.0.0.1/";
    refusedWith("--service");
    EXPECT_THAT(requestedSites(), IsEmpty());
}

TEST_F(CommandLineRun, ABadServiceIsNamedByWhereItCameFrom) {
    // Gives the refusal's text, or "accepted" when the run went through, so that a missing refusal
    // fails the comparison with a readable value.
    const auto refusal = [this] {
        try {
            run();
        } catch (const UsageError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    options.service = "ftp://127.0.0.1/";
    EXPECT_THAT(refusal(), ::testing::StartsWith("--service: The data service address \"ftp://127.0.0.1/\""));
    // With the option cleared, the address comes from the environment variable, and the message
    // must name that source instead.
    options.service.reset();
    ::setenv(kServiceEnvironmentVariable, "ftp://127.0.0.1/", 1);
    // The message is kept so that the variable can be removed before the checks. The environment
    // belongs to the whole process, and later tests would see it.
    const std::string fromEnvironment = refusal();
    ::unsetenv(kServiceEnvironmentVariable);
    EXPECT_THAT(fromEnvironment, ::testing::StartsWith("DURV_SERVICE: The data service address"));
    EXPECT_THAT(fromEnvironment, ::testing::Not(HasSubstr("--service")));
    EXPECT_THAT(requestedSites(), IsEmpty());
}

TEST_F(CommandLineRun, WithoutAServiceItIsAUsageErrorThatSaysHowToSetOne) {
    options.service.reset();
    ::unsetenv(kServiceEnvironmentVariable);
    try {
        run();
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_THAT(e.what(), HasSubstr("--service"));
        EXPECT_THAT(e.what(), HasSubstr(kServiceEnvironmentVariable));
    }
    EXPECT_EQ(err.str(), "");  // no run started: no message box, no gage line
    EXPECT_THAT(requestedSites(), IsEmpty());
}

TEST_F(CommandLineRun, AGageWhosePageWasNotDownloadedSaysWhy) {
    options.service = "http://127.0.0.1:1";  // nothing listens there
    EXPECT_EQ(run(), cli::RunOutcome::Warning);
    EXPECT_THAT(err.str(), HasSubstr("gage 1/3 01646500: failed, the page was not downloaded ("));
}

TEST_F(CommandLineRun, APageThatCannotBeSavedInTheGeodatabasesFolderSaysSo) {
    // A folder that bears the file's name makes every attempt to open it for writing fail,
    // whatever the user's rights are.
    std::filesystem::create_directory(tmp.file("tempDURVdata.txt"));  // where each page is kept for the reader
    EXPECT_EQ(run(), cli::RunOutcome::Warning);
    EXPECT_THAT(err.str(), HasSubstr("gage 1/3 01646500: failed, the page could not be saved in the geodatabase's "
                                     "folder (Cannot write "));
    // The download itself worked, so the message must not blame it.
    EXPECT_THAT(err.str(), Not(HasSubstr("not downloaded")));
}

TEST_F(CommandLineRun, AGeodatabaseInAMissingFolderIsAUsageError) {
    options.gdb = tmp.file("missing/Potomac.mdb");
    EXPECT_THROW(run(), UsageError);
    EXPECT_THAT(requestedSites(), IsEmpty());
}

TEST_F(CommandLineRun, AMapToSaveInAMissingFolderIsAUsageErrorBeforeAnyDownload) {
    options.saveMap = tmp.file("missing/after.durvmap");
    try {
        run();
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("--save-map: the folder"));
    }
    EXPECT_THAT(requestedSites(), IsEmpty());
    // The folder of the map is checked early enough that no geodatabase is left behind either.
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
}

TEST_F(CommandLineRun, AGageWhoseWritingFailsCountsTheRowsStored) {
    {
        std::ofstream page(pages() / "01646500.rdb", std::ios::binary);
        page << "# test page\nagency_cd\tsite_no\tdatetime\tflow\tcd\n5s\t15s\t20d\t14n\t10s\n"
             << "USGS\t01646500\t2000-01-01\t100\tA\nUSGS\t01646500\t2000-01-02\t101\tA\n"
             << "USGS\t01646500\t2000-01-03\n"  // no value column: the writing stops here
             << "USGS\t01646500\t2000-01-04\t103\tA\n";
    }
    options.select = "HydroID = 2001";
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: failed while its rows were written, 2 rows\n"));
    // The two rows before the broken line stay stored. The line after it is well formed, yet it is
    // not written, because the gage ends at the first failure.
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 2);
}

// The dialog's number test takes a blank, a sign and a point; the request gets the digits.
TEST_F(CommandLineRun, DatePartsTypedWithABlankASignOrAPointAreSentAsTheirDigits) {
    options.select = "HydroID = 2001";
    // The three parts are month, day and year. " 1" and "+1" both become 01, and "1.0" in the end
    // date becomes 01 too, which gives 2000-01-01 to 2000-01-03 in the request.
    options.from = cli::TypedDate{" 1", "+1", "2000"};
    options.to = cli::TypedDate{"1.0", "3", " 2000"};
    EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
    ASSERT_EQ(service->requests().size(), 1u);
    EXPECT_THAT(service->requests()[0], HasSubstr("&begin_date=2000-01-01&end_date=2000-01-03&"));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 3);
}

TEST_F(CommandLineRun, OneFieldInTwoRolesIsARefusedOption) {
    {
        // The table must exist before the run, with field types that fit the roles, so that the
        // repeated field is the one thing left to refuse.
        Fields fields;
        for (const char* name : {"Gage", "Kind"}) fields.addField({name, FieldType::Integer, {}, 0});
        fields.addField({"Day", FieldType::Date, {}, 0});
        fields.addField({"Flow", FieldType::Double, {}, 0});
        platform::geopackage::GeodatabaseFactory().create(tmp.path().string(), "Potomac")->createTable("Other", fields);
    }
    options.table = "Other";
    // "Gage" stands in the first and the second place. The parser has no objection to that; the
    // refusal comes from the dialog when the run is set up, so it is an outcome and not a
    // UsageError.
    options.fields = std::array<std::string, 4>{"Gage", "Gage", "Day", "Flow"};
    EXPECT_EQ(run(), cli::RunOutcome::Refused);
    EXPECT_THAT(err.str(), HasSubstr("You may not select the same field more than once.  Please select unique fields."));
    EXPECT_THAT(err.str(), HasSubstr("durv: --fields: the dialog refuses \"Gage,Gage,Day,Flow\""));
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("left the window open")));
    EXPECT_THAT(requestedSites(), IsEmpty());
}

// Pages with the values a real record holds: fractions, zero, negatives, ice, equipment
// failures, empty values and exponents.
void writeTrickyPage(const std::filesystem::path& folder, const std::string& site) {
    std::ofstream page(folder / (site + ".rdb"), std::ios::binary);
    page << "# tricky values\nagency_cd\tsite_no\tdatetime\tv\tv_cd\n5s\t15s\t20d\t14n\t10s\n";
    const char* values[][2] = {{"1.10", "A"}, {"0", "A"}, {"-5.5", "P"}, {"Ice", "A"}, {"", "Eqp"}, {"123456789.125", "A"},
                               {"1e3", "P:e"}, {"0.001", "A"}, {"42", "A"}, {"***", "A"}, {"7", "A"}};
    // The day follows the position in the list, so the values that are no numbers, the 4th, 5th
    // and 10th, fall on March 4, 5 and 10. The test that compares both interfaces expects exactly
    // these dates as Null; a value inserted in between shifts them.
    int day = 1;
    for (const auto& [value, code] : values) {
        char date[32];  // room for any int, as the compiler counts it
        std::snprintf(date, sizeof date, "2000-03-%02d", day++);
        page << "USGS\t" << site << "\t" << date << "\t" << value << "\t" << code << "\n";
    }
}

TEST_F(CommandLineRun, BothInterfacesWriteTheSameRows) {
    // The third gage gets a page here, so all three succeed and both runs can end in Success.
    writeTrickyPage(pages(), "01699999");
    writePage(pages(), "01646500", 366);  // the whole year: several pages of the features
    const auto rowsVia = [&](const char* iface, const std::string& gdb) {
        // Each interface writes to a geodatabase of its own, so neither run adds to the other's
        // rows. Clearing the streams leaves only the latest run's lines in them.
        options.interface = iface;
        options.gdb = gdb;
        out.str("");
        err.str("");
        EXPECT_EQ(run(), cli::RunOutcome::Success) << iface << "\n" << err.str();
        return readRows(gdb, "DailyFlow");
    };
    service->setPaging(64);
    const auto rdb = rowsVia("rdb", tmp.file("ViaRdb.mdb"));
    const auto features = rowsVia("features", tmp.file("ViaFeatures.mdb"));
    // Three rows from 01638500, 366 from 01646500 and 11 from the tricky page, 380 in all.
    // Comparing the count first keeps two equally empty results from passing as equal.
    EXPECT_EQ(rdb.size(), 3u + 366 + 11);
    EXPECT_EQ(features, rdb);
    EXPECT_THAT(err.str(), HasSubstr("gage 3/3 01699999: written, 11 rows\n"));
    // Nulls stay Null on both paths, never 0.
    for (const char* gdb : {"ViaRdb.mdb", "ViaFeatures.mdb"})
        EXPECT_EQ(queryValue(tmp.file(gdb), "SELECT group_concat(TSDateTime) FROM DailyFlow WHERE TSValue IS NULL"),
                  "2000-03-04,2000-03-05,2000-03-10")
            << gdb;
    const auto requests = service->requests();
    // At 64 rows a page, 366 rows need 6 pages, and each page after the first is asked for with a
    // cursor. That makes at least 5 such requests, more than the 4 demanded.
    EXPECT_GT(std::count_if(requests.begin(), requests.end(),
                            [](const std::string& r) { return r.find("cursor=") != std::string::npos; }),
              4);
}

TEST_F(CommandLineRun, ABusyServiceIsTriedAgainAsOftenAsAsked) {
    options.select = "HydroID = 2001";
    FaultOptions thrice;
    // The service answers the first three requests with the error and then serves the page.
    thrice.times = 3;
    for (const char* iface : {"rdb", "features"}) {
        options.interface = iface;
        // One first attempt and three retries make four, and the fourth gets the page.
        options.retries = 3;
        service->setFault(ServiceFault::Status503, thrice);
        EXPECT_EQ(run(), cli::RunOutcome::Success) << iface << "\n" << err.str();
        // Now there are only three attempts, and all of them meet the error. The fault is set anew
        // because the run before used up its three times.
        options.retries = 2;
        service->setFault(ServiceFault::Status503, thrice);
        err.str("");
        EXPECT_EQ(run(), cli::RunOutcome::Warning) << iface;
        EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: failed, the service answered with an error page "
                                         "(HTTP 503 Service Unavailable)\n"))
            << iface;
    }
    service->reset();
}

TEST_F(CommandLineRun, TheApiKeyReachesTheServiceAndNothingElse) {
    const std::string key = "s3cret-KEY-4711";
    const std::string keyFile = tmp.file("key.txt");
    // The file ends in CR LF, which must not become part of the key: the service is expected to
    // receive the bare text. The temporary stream closes the file at the end of the statement,
    // before the run reads it.
    std::ofstream(keyFile, std::ios::binary) << key << "\r\n";
    // Readable by its owner alone; the last part of the test adds the group's right and expects
    // the warning.
    std::filesystem::permissions(keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    options.apiKeyFile = keyFile;
    options.saveMap = tmp.file("after.durvmap");
    options.interface = "features";
    options.batch = 1;  // one request for each gage, as counted below
    service->setFault(ServiceFault::Status404, "01699999");  // an error page: its gage line and message
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    // The three gages' pages and the discovery of the server before them: every one with the key.
    const auto requests = service->requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::string& r) { return r.find("/items?") != std::string::npos; }),
              3);
    // There must be as many keys as requests, and each the right one, so a single request without
    // the key fails the comparison.
    EXPECT_EQ(service->apiKeys(), std::vector<std::string>(requests.size(), key));
    EXPECT_THAT(out.str() + err.str(), ::testing::Not(HasSubstr(key)));
    // Looks through every file the run left in the temporary folder, the geodatabase and the saved
    // map included. Only the key file itself may hold the key.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path())) {
        if (!entry.is_regular_file() || entry.path() == keyFile) continue;
        EXPECT_EQ(readFile(entry.path()).find(key), std::string::npos) << entry.path();
    }

    // From the environment when no file is given; a key file others can read is warned about.
    options.apiKeyFile.reset();
    // Clears the keys recorded so far, so that the first one below belongs to the run that takes
    // its key from the environment.
    service->reset();
    ::setenv(kApiKeyEnvironmentVariable, "from-the-environment", 1);
    err.str("");
    // The outcome is left unchecked here; only the key the service received and the text on stderr
    // matter.
    run();
    ::unsetenv(kApiKeyEnvironmentVariable);
    EXPECT_EQ(service->apiKeys().at(0), "from-the-environment");
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("from-the-environment")));

    // Adds the group's right to read and keeps the owner's, so the file can still be used and only
    // the warning is new.
    std::filesystem::permissions(keyFile, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
    options.apiKeyFile = keyFile;
    err.str("");
    run();
    EXPECT_THAT(err.str(), HasSubstr("can be read by other users"));
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr(key)));
}

TEST_F(CommandLineRun, AKeyFileThatCannotServeIsAUsageErrorThatNeverShowsItsText) {
    const std::string keyFile = tmp.file("key.txt");
    // Three contents that give no key: nothing at all, a blank inside and a line break inside.
    // Opening the file anew cuts off the previous text.
    for (const std::string& text : {std::string(""), std::string("two words\n"), std::string("a\nb")}) {
        std::ofstream(keyFile, std::ios::binary) << text;
        options.apiKeyFile = keyFile;
        try {
            run();
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith("--api-key-file: "));
            if (!text.empty()) {
                // The first three characters are enough to catch a message that quotes the file.
                // An empty text is contained in every message, hence the condition around this
                // check.
                EXPECT_THAT(e.what(), ::testing::Not(HasSubstr(text.substr(0, 3))));
            }
        }
    }
    options.apiKeyFile = tmp.file("missing.txt");
    EXPECT_THROW(run(), UsageError);
    EXPECT_THAT(requestedSites(), IsEmpty());
}

struct RefusalCase {
    const char* name;
    // Applied to the fixture's good options just before the run, so each case differs from a
    // working run in one choice.
    std::function<void(cli::RunOptions&)> change;
    // Expected directly after "durv: " on stderr, so the refusal starts with the option to
    // correct.
    const char* option;
    const char* dialogMessage;  // what the dialog said, echoed before the refusal
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CommandLineRefusal : public CommandLineRun, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CommandLineRefusal, EndsBeforeAnyDownload) {
    GetParam().change(options);
    // These choices parse well and fail only when they meet the map or the calendar, so the run
    // returns Refused instead of throwing.
    EXPECT_EQ(run(), cli::RunOutcome::Refused);
    EXPECT_THAT(err.str(), HasSubstr(std::string("durv: ") + GetParam().option));
    EXPECT_THAT(err.str(), HasSubstr(GetParam().dialogMessage));
    EXPECT_THAT(requestedSites(), IsEmpty());
    // A refusal must come before the geodatabase is created, not just before the first request.
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
    EXPECT_THAT(out.str(), IsEmpty());
}

// February 30 and April 31 have the shape of a date but are not days of the calendar. The start of
// 1/1/2002 is a real day and is refused because it lies after the end date in force. The last
// case's filter is valid but matches none of the gages 2001 to 2003.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRefusal,
    ::testing::Values(
        RefusalCase{"NotALayer", [](cli::RunOptions& o) { o.layer = "Rivers"; }, "--layer", "\"Gages\""},
        RefusalCase{"NotAField", [](cli::RunOptions& o) { o.idField = "Shape"; }, "--id-field", "\"HydroID\""},
        RefusalCase{"InvalidStart", [](cli::RunOptions& o) { o.from = cli::TypedDate{"2", "30", "2000"}; }, "--from",
                    "Start Date Invalid: Please enter a valid start date"},
        RefusalCase{"InvalidEnd", [](cli::RunOptions& o) { o.to = cli::TypedDate{"4", "31", "2001"}; }, "--to",
                    "End Date Invalid: Please enter a valid end date"},
        RefusalCase{"StartAfterEnd", [](cli::RunOptions& o) { o.from = cli::TypedDate{"1", "1", "2002"}; }, "--from",
                    "Date Error!: Start date must not occur after end date."},
        RefusalCase{"LettersInADate", [](cli::RunOptions& o) { o.to = cli::TypedDate{"x", "1", "2001"}; }, "--to",
                    "whole numbers"},
        RefusalCase{"BadFilter", [](cli::RunOptions& o) { o.select = "NoSuchField = 1"; }, "--select", "Gages"},
        RefusalCase{"FilterSelectsNothing", [](cli::RunOptions& o) { o.select = "HydroID > 9000"; }, "--select",
                    "selects no gage of \"Gages\""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace durv::test
