// durv run: the retrieval of the desktop command "Get DURV Data", run headless, with its
// record written for --report-json whatever the outcome.
#include <exception>
#include <string>

#include "cli/commands.h"
#include "cli/listing_options.h"
#include "cli/run_options.h"
#include "cli/run_program.h"
#include "cli/run_record.h"
#include "cli/terminal_text.h"
#include "gis/error.h"

#include "retrieval/series_choice.h"

namespace durv::cli {

namespace {

using options::Command;
using options::Option;
using options::OptionGroup;

// The series options, their help listing the known codes and names.
OptionGroup seriesGroup() {
    // A default-constructed SeriesChoice supplies the two codes marked "the default" in the help.
    // parseSeries falls back on the same default object, so the help and the parser agree without
    // either spelling out a code.
    const SeriesChoice standard;
    std::string parameters = "the service's parameter, its five-digit code or its name: ";
    // Each known parameter adds one entry with its code, alias and unit. The unit's parenthesis is
    // left open so that the default entry can put its remark inside it, as in "(unit, the
    // default), ", while the others close it at once as "(unit), ".
    for (const auto& p : knownParameters()) {
        parameters += std::string(p.code) + " " + p.alias + " (" + p.serviceUnit +
                      (p.code == standard.parameterCode ? ", the default), " : "), ");
    }
    // Both endings used in the loop finish with a comma and a blank, so cutting two characters
    // removes the separator after the last entry. An ending of another length would need another
    // number here.
    parameters.resize(parameters.size() - 2);
    std::string statistics = "the day's statistic, its code or its name: ";
    // A statistic has no unit to show, so a parenthesis appears for the default entry alone.
    for (const auto& s : knownStatistics()) {
        statistics += std::string(s.code) + " " + s.alias + (s.code == standard.statisticCode ? " (the default), " : ", ");
    }
    // The cut has to come before the next sentence is appended, because it takes the last two
    // characters of whatever the string holds at that moment.
    statistics.resize(statistics.size() - 2);
    statistics += ". A series other than the daily mean discharge is asked through --interface features and gets a "
                  "TSType row of its own (\"Daily Gage Height\", \"ft\"; \"Daily Maximum Water Temperature\", "
                  "\"degC\")";
    // The option names are the keys parseSeries looks up with value(), and checkSeriesOptions asks
    // for "statistic" once more. Renaming one here without the other would cut the option off from
    // its reader.
    return {"Series (default: the daily mean discharge)",
            {{"parameter", "CODE", parameters}, {"statistic", "CODE", statistics}}};
}

// Builds the declaration as plain data: the name, the synopsis, the option groups and the closing
// text. Nothing here reads or checks a value; that is left to readRunOptions, which finds each
// option by the name declared here.
Command runDeclaration() {
    Command c;
    c.name = "run";
    c.synopsis = "--map PATH --gdb PATH.mdb|PATH.gpkg --table NAME [options]";
    c.summary = "download the gages' daily discharge (or another daily series) into a time series table";
    // The adjacent string literals are joined into one string without line breaks, so each piece
    // has to carry its own blank at the end where the sentence goes on in the next piece. The same
    // holds for the longer option texts below.
    c.description =
        "Downloads the daily discharge of every gage (point feature) of a map's gage layer from the data service and "
        "writes it into a time series table of a personal geodatabase: one row per gage and day (FeatureID, "
        "TSTypeID, TSDateTime, TSValue in cfs). It is the desktop command \"Get DURV Data\", run without windows: "
        "the options answer its dialogs. With --parameter and --statistic it downloads another daily series "
        "of the gages (gage height, water temperature, the day's maximum or minimum ...) through the features "
        "interface.";
    // An entry is the option's name, the placeholder for its value and its help. The options with
    // an empty placeholder, such as "update" or "dry-run", are flags, which readRunOptions tests
    // with has() instead of reading with value(). Limits and defaults are typed into the help as
    // literals: the 100 of "retries", the 86400 of "timeout", the 8 and 32 of "prefetch" and the
    // 300 of "batch" repeat what the parsers in run_options.cpp enforce. A limit changed there
    // leaves this text stale until it is edited too.
    c.groups = {
        {"Required",
         {{"map", "PATH",
           "a map document, or any GDAL vector data source (GeoPackage, shapefile, KML, CSV, ..., also GDAL's virtual "
           "paths such as /vsizip/gages.zip); its point layers are the gage layers on offer, a layer of unknown "
           "geometry type counting as one when all its features are points"},
          {"gdb", "PATH.mdb",
           "the personal geodatabase to write; created after the first successful download when it does not exist. "
           "A GeoPackage (SQLite) file: PATH.gpkg, its standard name, works the same; or a PostgreSQL database "
           "(GDAL's or libpq's connection string: PG:\"dbname=hydro host=db.example user=durv\" or "
           "postgresql://durv@db.example/hydro); the server is reached before anything is downloaded. Passwords are "
           "never taken here: libpq reads them from ~/.pgpass (or PGPASSFILE), a service file (service=NAME) or "
           "PGPASSWORD"},
          {"schema", "NAME",
           "the database's schema for the tables (default public; created when missing); GDAL's "
           "active_schema=NAME says the same"},
          {"table", "NAME", "the time series table; created when missing, else appended to"}}},
        withOpenOptions(gageLayerOptions()),
        {"Period and target dialog",
         {{"from", "M/D/YYYY", "first day (default 8/1/1998); with --collection continuous also \"M/D/YYYY HH:MM\", "
                               "the first minute in UTC (default 00:00)"},
          {"to", "M/D/YYYY", "last day (default 12/31/2001); the year is used as typed; with --collection continuous "
                             "also \"M/D/YYYY HH:MM\", the last minute in UTC (default: the whole day)"}}},
        {"Time series field dialog, shown only for an existing table without the standard fields",
         {{"fields", "FEATUREID,TYPE,DATE,VALUE",
           "its feature ID and type (long integer), date (date) and value (double) fields; default: the dialog's "
           "preselection"}}},
        {"Codes and updates",
         {{"keep-codes", "",
           "a new time series table gets the text field TSCode with each day's code from the page (\"A\" approved, "
           "\"P\" provisional, \"A:e\", \"Ice\" ...); a table that has a TSCode text field receives codes in any "
           "case"},
          {"update", "",
           "bring the table up to date instead of appending the whole period: each gage's request starts the day "
           "after its last stored day (at its first provisional day when the table keeps codes, so that revised days "
           "replace the provisional ones); no day is stored twice, and a gage whose writing fails or is cancelled "
           "keeps its old rows. Give the options of the first run with a new --to"}}},
        seriesGroup(),
        {"Type identifier, asked when the geodatabase has a TSType table",
         {{"tstype", "N", "the TSTypeID of the data (default: the smallest free identifier)"}}},
        {"Service",
         {{"service", "URL",
           "the data service's base address, http or https, e.g. http://127.0.0.1:8080 (with --interface features "
           "its API root, which may have a path, e.g. https://host/ogcapi/v0); default: the environment "
           "variable DURV_SERVICE; without either, durv stops before the dialogs and says how to set one (exit "
           "status 2)"},
          {"interface", "rdb|features",
           "how the service is asked: rdb, its tab-delimited query form (default), or features, its OGC API - "
           "Features collection of daily values, whose pages are followed to the end; both write the same rows"},
          {"collection", "daily|continuous",
           "what the features interface is asked for: daily, the daily values (default), or continuous, the gage's "
           "record of instantaneous readings (most often every 15 minutes), written into a table whose TSDateTime "
           "holds the date and time in UTC; a period longer than the service answers at once (about three years) "
           "is asked in windows, in order. Implies --interface features; --parameter chooses what is read, "
           "--statistic is refused. A table of daily values is never given continuous readings"},
          {"api-key-file", "PATH",
           "a file holding the user's API key for the service (one line), sent in the X-Api-Key header to the "
           "service's own address only and never shown; default: the environment variable DURV_API_KEY"},
          {"retries", "N",
           "how often a page is tried again after a busy answer (429, 502, 503, 504), a refused or broken "
           "connection, or no answer in time (default 3, at most 100; 0: never): waits of 1 s, 2 s, 4 s ... with "
           "some jitter, or what the service's Retry-After asks, at most 60 s each; any other error answer is final"},
          {"timeout", "SECONDS",
           "the longest wait for one try of a page (default 120, at most 86400); a gage whose page takes longer is "
           "given up and listed as failed"},
          {"prefetch", "N",
           "request the pages of the next N gages while one is written (default 8, at most 8: a service is asked "
           "over at most six connections, so more gain nothing; 9 to 32 are taken as 8); 0 sends one request at a "
           "time; a continuous run fetches one gage ahead at most, its pages being large"},
          {"batch", "N",
           "with the features interface's daily values, ask for N gages in one request (default 100, at most 300): "
           "consecutive gages of the layer whose first days lie within a year of each other (fewer when their period "
           "is long: at most one page's worth of days), listed in monitoring_location_id, in pages as large as the "
           "server allows; each gage is still written, reported "
           "and committed on its own, in layer order. A server that does not take a list is found out and asked "
           "for one gage at a time (--verbose says so); 1 asks for each gage alone"},
          {"wait-for-quota", "",
           "when the service's request quota is used up (X-RateLimit-Remaining 0, or 429 with a Retry-After beyond "
           "60 s), wait for it with a countdown and go on (Ctrl-C ends the run); without it the run stops asking: "
           "the gages written stay, the rest are listed as not visited, and the same command with --update after "
           "the time it names goes on"}}},
        {"Output",
         {{"save-map", "PATH", "write the map document after the run, with the added tables and the contents view"},
          {"dry-run", "",
           "go through every check of a run up to its first download (options, dialogs, geodatabase, table, type "
           "identifier), print the request of each gage, and change nothing on disk"},
          {"report-json", "PATH",
           "write the outcome as JSON (every gage, the totals, the times, the exit status), also when the run fails "
           "or is cancelled; the file is replaced at once, never left half written"},
          {"quiet", "", "print only errors and the report"},
          {"verbose", "",
           "also print each request's address, HTTP status, bytes and time, and the requests the service's quota "
           "has left when it says"}}},
    };
    // A raw string literal, so line breaks and the indentation of the two columns reach the reader
    // exactly as they stand here, and a backslash would be printed as one. The literal ends at the
    // first closing parenthesis followed directly by a double quote, so that pair must not occur
    // in the text. The exit status list puts into words what exitStatusFor and handleRun return,
    // and has to change together with them.
    c.epilogue =
        R"(A choice the dialogs do not offer (a layer that is not a point layer, a field of the wrong
type) or a date the dialog refuses ends the program before anything is downloaded, with the
dialog's message and a line naming the option.

Output:
  stdout               the run report, CR LF line ends: the rows created with the web and
                       table times, or the gages that failed, or that nothing was created
  stderr               the gage layer and fields used and whether they are defaults,
                       one line per gage (position, site number, outcome, rows), the
                       progress of reading and writing, and every other message box as
                       its title and text

Ctrl-C cancels the run as "Cancel All Gages" does: rows written so far stay in the table,
no report is shown. A second Ctrl-C stops the program at once.

Exit status:
  0  the report "Data Processed Successfully", or an update's "The table is up to date"
  3  the warning report: some gages failed (listed)
  4  the report "No time series records created"
  1  the run ended without a report: cancelled, an error report, a table that could not be
     created or opened, or a gage layer without features
  2  wrong usage, or an option a dialog does not accept
)";
    return c;
}

// Turns the way the run ended into the process's exit status. The switch has no default label, so
// a compiler that warns about unhandled enumerators points here when RunOutcome gains a value.
int exitStatusFor(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Success: return kExitSuccess;
        case RunOutcome::Warning: return kExitWarning;
        case RunOutcome::NoRecords: return kExitNoRecords;
        case RunOutcome::NoReport: return kExitFailure;
        // Shares its status with the UsageError handler in handleRun: a choice refused during the
        // run and a command line that cannot be accepted look the same to a calling script.
        case RunOutcome::Refused: return kExitUsage;
    }
    // Reached when the value matches none of the cases. It counts as a failure, so an outcome not
    // yet mapped cannot pass for success.
    return kExitFailure;
}

// Runs the program, turns the outcome or an exception into an exit status, and then writes the
// JSON record if one was asked for. The handlers store their message in the record instead of
// returning early, so a failed run still reaches the writing step below.
int handleRun(const RunOptions& options, std::ostream& out, std::ostream& err) {
    // Declared outside the try block because the handlers and the JSON step use its record after
    // run() has been left by an exception. What the record had gathered up to that point is then
    // still there.
    RunProgram program(options);
    // Starts as a failure, so the HostError and std::exception handlers need not set it. It
    // changes when run() returns, or when a UsageError makes it the usage status.
    int status = kExitFailure;
    try {
        status = exitStatusFor(program.run(out, err));
    } catch (const UsageError& e) {
        // Handlers are tried in order and std::exception matches every type derived from it, so
        // the specific types have to stay above it. Moved below, a derived type would lose its own
        // message form or status.
        printUsageProblem(err, e.what());
        program.record().problem = e.what();
        status = kExitUsage;
    } catch (const HostError& e) {
        // The text is escaped for the terminal, while the record is given the message as it came.
        // A control character in the message is therefore altered on stderr but not in the value
        // handed to the record.
        err << "durv: " << escapeControls(e.description()) << "\n";
        program.record().problem = e.description();
    } catch (const std::exception& e) {
        err << "durv: " << escapeControls(e.what()) << "\n";
        program.record().problem = e.what();
    }
    if (options.reportJson) {
        try {
            // The status put into the JSON is the one known before this write. A failure of the
            // write itself can change the exit status afterwards, but not what was passed to
            // runRecordJson.
            writeRunRecord(*options.reportJson, runRecordJson(program.record(), options, status, DURV_VERSION));
        } catch (const std::exception& e) {
            err << "durv: --report-json: " << escapeControls(e.what()) << "\n";
            // A report that could not be written spoils a success, but does not hide a more
            // telling status. A run that ended with the warning report keeps its 3, whereas one
            // that would have returned 0 now returns 1.
            if (status == kExitSuccess) status = kExitFailure;
        }
    }
    return status;
}

}  // namespace

// Ties the three steps together: the declaration names the options, readRunOptions turns the
// parsed arguments into a RunOptions, and handleRun receives that object and returns the exit
// status.
CommandEntry runCommand() { return CommandEntry::make(runDeclaration(), readRunOptions, handleRun); }

}  // namespace durv::cli
