// durv find-gages: the service's monitoring locations of an area (a bounding box, a
// hydrologic unit or a state) as the gage layer a run starts from, written into a new or
// existing GeoPackage and kept up to date by running it again: the options, the fetch through
// the Qt Network browser, the checks and the layer written through GDAL.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/api_key_file.h"
#include "cli/commands.h"
#include "cli/run_options.h"
#include "cli/terminal_text.h"
#include "cli/text_table.h"
#include "gis/error.h"
#include "gis/modUtilsGeneral.h"
#include "platform/console/console_progress.h"
#include "platform/gdal/gage_layer_writer.h"
#include "platform/gdal/install.h"
#include "platform/network/qt_web_browser.h"
#include "platform/scripted/event_wait.h"
#include "retrieval/gage_finder.h"
#include "retrieval/retry_policy.h"
#include "retrieval/series_choice.h"
#include "retrieval/service_setting.h"
#include "services/services_scope.h"

namespace durv::cli {

namespace {

// Filled by readFindGages and then read by handleFindGages. An empty string means the option was
// not given. After reading, exactly one of bbox, huc and state holds a value, statistic is set
// whenever parameter is, and from and to are set with a parameter only.
struct FindGagesOptions {
    std::optional<std::string> service;
    std::string out;    // the GeoPackage: PATH.gpkg or PATH.mdb
    std::string layer;  // default MonitoringPoint
    std::optional<std::array<double, 4>> bbox;
    std::string huc, state;
    std::string siteType = "stream";
    std::string parameter, statistic;  // the daily series the gages must have
    std::string from, to;              // "YYYY-MM-DD": that series has data in the period
    bool json = false;
    bool dryRun = false;
    bool yes = false;  // write even more than the large-area limit
    bool quiet = false;
    std::optional<int> retries;  // tries after the first of a page
    std::optional<std::string> apiKeyFile;  // the file holding the API key
};

// 0 written (or, in a dry run, would be), 1 failed, 2 refused: wrong usage, or more than the
// large-area limit without --yes.
enum : int { kWritten = kExitSuccess, kFailed = kExitFailure, kRefused = kExitUsage };

// The longest wait for one page of locations.
constexpr std::chrono::seconds kPageTimeout{120};

// Cuts the text at its slashes into month, day and year, checks each part, then writes them in
// year-month-day order: "3/7/2021" gives the parts 3, 7, 2021 and the result "2021-03-07". Any
// part that fails throws a UsageError naming the option.
std::string isoDate(const std::string& option, const std::string& text) {
    int parts[3] = {0, 0, 0};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? text.find('/', start) : text.size();
        // A part must be non-empty, all digits and at most four long, which keeps std::stoi and
        // the later 16-bit casts in range (9999 at most). The last part runs to the end of the
        // text, so in "1/2/3/4" it is "3/4" and its slash, found before the end, refuses the date.
        const bool ok = end != std::string::npos && end > start &&
                        text.find_first_not_of("0123456789", start) >= end && end - start <= 4;
        if (!ok) throw UsageError(option + ": \"" + text + "\" is not a date as M/D/YYYY (month, day and year)");
        parts[i] = std::stoi(text.substr(start, end - start));
        start = end + 1;
    }
    // The day is passed first, then the month, then the year, whereas parts holds month, day,
    // year; hence the swapped indexes.
    if (!IsValidDate(static_cast<std::int16_t>(parts[1]), static_cast<std::int16_t>(parts[0]),
                     static_cast<std::int16_t>(parts[2])))
        throw UsageError(option + ": \"" + text + "\" is not a day of the calendar");
    char out[16];
    // The zero padding matters beyond looks: readFindGages compares two of these dates as plain
    // strings, which gives calendar order only while every field has a fixed width.
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", parts[2], parts[0], parts[1]);
    return out;
}

// A comma goes before a digit when the number of digits from there to the end is a multiple of
// three. For 1234567 that happens at index 1 (six left) and index 4 (three left), giving
// 1,234,567. The test on i keeps a comma from leading a number such as 123456.
std::string thousands(std::int64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// std::getenv returns null for an unset variable, and building a std::string from null is
// undefined. Callers therefore see unset and empty as the same thing.
std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The lines that say which locations the checks left out, and why.
std::vector<std::string> skippedLines(const LocationsSkipped& s) {
    std::vector<std::string> lines;
    const auto add = [&](std::int64_t n, const char* why) {
        // A count of zero adds no line, so a fetch in which nothing was left out prints none of
        // these.
        if (n) lines.push_back(thousands(n) + (n == 1 ? " location " : " locations ") + why);
    };
    add(s.noGeometry, "without a point geometry skipped");
    add(s.noId, "without an identifier skipped");
    add(s.outsideArea, "outside the area left out (the service did not apply the area's filter)");
    add(s.otherSiteType, "of another site type left out (the service did not apply the site type's filter)");
    add(s.duplicate, "sent twice counted once");
    add(s.noSeries, "without the series asked for (or without data in the period) left out");
    return lines;
}

// Unlike skippedLines, this keeps the zero counts, so a reader of the JSON finds the same six keys
// on every run.
nlohmann::json skippedJson(const LocationsSkipped& s) {
    return {{"noGeometry", s.noGeometry}, {"noId", s.noId},         {"outsideArea", s.outsideArea},
            {"otherSiteType", s.otherSiteType}, {"duplicate", s.duplicate}, {"noSeries", s.noSeries}};
}

// A progress line on a terminal, rewritten in place; nothing elsewhere.
class FetchProgress {
public:
    // The terminal test looks at the process's standard error, not at the stream passed in, so the
    // class presumes that err writes there. When it is not a terminal, or with --quiet, every call
    // is a no-op.
    explicit FetchProgress(std::ostream& err, bool quiet) : err_(err), shown_(!quiet && ::isatty(STDERR_FILENO) == 1) {}
    // Erases a line still on screen when the handler is left by an exception.
    ~FetchProgress() { done(); }
    void operator()(const FinderProgress& p) {
        if (!shown_) return;
        std::string line = std::string("\r") + p.collection + ": page " + std::to_string(p.pages) + ", " +
                           thousands(p.features) + (p.matched ? " of " + thousands(*p.matched) : std::string());
        // The carriage return goes back to the first column and the escape sequence erases what
        // follows the new text, so a shorter line leaves no tail of the longer one before it. The
        // flush is needed because no newline ends the line.
        err_ << line << "\x1b[K" << std::flush;
        open_ = true;
    }
    // Call this before writing anything else to stderr, or the text lands on the progress line.
    // Repeated calls do nothing until another progress line has been shown.
    void done() {
        if (open_) err_ << "\r\x1b[K" << std::flush;
        open_ = false;
    }

private:
    std::ostream& err_;
    bool shown_;
    bool open_ = false;
};

// The option names declared here are the strings readFindGages asks for, so a rename has to be
// made in both. An empty value name marks a flag such as --dry-run, which the reader tests by
// presence alone.
options::Command findGagesDeclaration() {
    options::Command c;
    c.name = "find-gages";
    c.synopsis =
        "--service ROOT --out PATH.gpkg|PATH.mdb (--bbox XMIN,YMIN,XMAX,YMAX | --huc CODE | --state NAME) [options]";
    c.summary = "write the service's monitoring locations of an area as a gage layer";
    c.description =
        "Asks the data service for its monitoring locations in an area (the collection monitoring-locations of its "
        "OGC API - Features) and writes them as a point layer into a new or existing GeoPackage, in WGS 84 with a "
        "spatial index: HydroID (the feature ID, long integer, given once), HydroCode (the site number, as a run "
        "sends it), AgencyCode, Name, SiteType, HUC, State, County, DrainageArea (square miles), Altitude, and with "
        "--parameter SeriesBegin and SeriesEnd. A durv run on the file then takes the layer and its fields by default."
        "\n\n"
        "Running it again keeps what is there: new locations are added, a location already in the layer keeps its "
        "HydroID and gets its other fields brought up to date, nothing is removed; each location's line says added, "
        "updated or kept. Every answer is checked: a location without a point or an identifier is skipped, and one "
        "outside the area or of another site type (a service that ignored the filter) is left out.";
    c.groups = {
        {"Required",
         {{"service", "ROOT",
           "the data service's address (http or https); default: the environment variable DURV_SERVICE"},
          {"out", "PATH.gpkg",
           "the GeoPackage to write the layer into, created when missing (PATH.mdb, DURV's personal geodatabase, "
           "works the same)"}}},
        {"Area, exactly one",
         {{"bbox", "XMIN,YMIN,XMAX,YMAX",
           "a bounding box in WGS 84 degrees (longitude, latitude); a location on its edge is inside"},
          {"huc", "CODE", "a hydrologic unit code of 2 to 12 digits: the locations in that unit"},
          {"state", "NAME", "a state's name as the service writes it (Maryland)"}}},
        {"Gages",
         {{"site-type", "NAME",
           "the kind of monitoring location: " + siteTypeNames() + ", or a site type code (default stream)"},
          {"parameter", "CODE",
           "only locations with a daily series of this parameter (00060 or discharge, or another code or name durv run "
           "takes); the layer gets SeriesBegin and SeriesEnd, the series' first and last day"},
          {"statistic", "CODE",
           "the series' statistic (default 00003, the daily mean; or a name such as maximum); with --parameter only"},
          {"from", "M/D/YYYY", "with --parameter: only series with data on or after this day"},
          {"to", "M/D/YYYY", "with --parameter: only series with data on or before this day"}}},
        {"Output",
         {{"layer", "NAME",
           "the layer's name (default MonitoringPoint, the first name the gage layer dialog prefers)"},
          {"format", "text|json",
           "text (the default): one line per location, with its change and HydroID; json: one JSON document"},
          {"dry-run", "", "fetch and check the locations, say what would change, and write nothing"},
          {"yes", "",
           "write the area's locations even when they are more than " + thousands(kLargeAreaLocations) +
               " (without it, such an area is refused before anything is written)"},
          {"quiet", "", "print only errors (no progress and no summary on stderr)"}}},
        {"Service",
         {{"api-key-file", "PATH",
           "a file holding the user's API key for the service (one line), sent to the service's own address only "
           "and never shown, as durv run does; default: the environment variable DURV_API_KEY"},
          {"retries", "N",
           "how often a page is tried again after a busy answer (429, 502, 503, 504), a refused or broken "
           "connection, or no answer in time (default 3, at most 100; 0: never), as durv run does"}}},
    };
    // The 10,000 in this text is written out, whereas the help of --yes takes its number from
    // kLargeAreaLocations; a change of that limit has to be made here too.
    c.epilogue = R"(Output:
  stdout               one line per location (text), or the JSON document
  stderr               the progress on a terminal, what the checks left out, the summary

Exit status:
  0  the layer was written (or, with --dry-run, would be)
  1  a page could not be fetched or was not a feature collection, or the layer could not
     be written
  2  wrong usage, or an area of more than 10,000 locations without --yes
)";
    return c;
}

// Checks the options one after another and throws a UsageError at the first broken rule. The order
// counts in places: names become codes before the digits check, and the default statistic is
// filled in after the check that a statistic came with a parameter.
FindGagesOptions readFindGages(const options::Arguments& a) {
    FindGagesOptions o;
    o.service = a.value("service");
    o.out = a.value("out").value_or("");
    o.layer = a.value("layer").value_or(platform::gdal::kDefaultGageLayerName);
    if (o.out.empty()) throw UsageError("--out is required: the GeoPackage to write the gage layer into (PATH.gpkg)");
    if (geodatabaseExtensionOf(o.out).empty())
        throw UsageError("--out: \"" + o.out + "\" must name a GeoPackage file ending in .gpkg (or .mdb)");
    if (o.layer.empty()) throw UsageError("--layer: the layer's name is empty");
    // Counts how many area options are present. Both none (0) and a pair such as --huc with
    // --state (2) are refused, so no area silently wins over another.
    const int areas = int{a.has("bbox")} + int{a.has("huc")} + int{a.has("state")};
    if (areas != 1) throw UsageError("give exactly one area: --bbox XMIN,YMIN,XMAX,YMAX, --huc CODE or --state NAME");
    try {
        if (auto v = a.value("bbox")) o.bbox = parseBoundingBox(*v);
        // The returned code is dropped here; the call is made for its refusal of a bad name,
        // before any fetch. handleFindGages calls it again to get the code for the query.
        if (auto v = a.value("site-type")) siteTypeCode(*v);
    } catch (const HostError& e) {
        // One handler serves both parsers, so the option to blame is picked from the message:
        // --bbox if it was given and the text contains "bounding box", otherwise --site-type.
        // Rewording the message of parseBoundingBox can therefore change which option is named.
        throw UsageError((a.has("bbox") && e.description().find("bounding box") != std::string::npos ? "--bbox: "
                                                                                                      : "--site-type: ") +
                         e.description());
    }
    if (auto v = a.value("huc")) {
        o.huc = *v;
        // The code stays text and is never turned into a number, so leading zeros survive. Just
        // the length and the digits are tested, not whether such a unit exists.
        if (o.huc.size() < 2 || o.huc.size() > 12 || o.huc.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError("--huc: \"" + o.huc + "\" is not a hydrologic unit code (2 to 12 digits)");
    }
    if (auto v = a.value("state")) {
        o.state = *v;
        if (o.state.empty()) throw UsageError("--state: the state's name is empty");
    }
    o.siteType = a.value("site-type").value_or("stream");
    o.parameter = a.value("parameter").value_or("");
    o.statistic = a.value("statistic").value_or("");
    // A name of the lists stands for its code, as for durv run; other codes of digits go to the
    // service as they are.
    if (const KnownParameter* known = o.parameter.empty() ? nullptr : findParameter(o.parameter)) o.parameter = known->code;
    if (const KnownStatistic* known = o.statistic.empty() ? nullptr : findStatistic(o.statistic)) o.statistic = known->code;
    // Both codes go through the same test, and comparing the address tells which option and which
    // sample code the message should name. An empty code means not given and passes.
    for (const auto* code : {&o.parameter, &o.statistic})
        if (!code->empty() && (code->size() > 10 || code->find_first_not_of("0123456789") != std::string::npos))
            throw UsageError(std::string(code == &o.parameter ? "--parameter" : "--statistic") + ": \"" + *code +
                             "\" is neither a code of digits such as " + (code == &o.parameter ? "00060" : "00003") +
                             " nor a name durv run --help lists");
    if (o.parameter.empty() && (a.has("statistic") || a.has("from") || a.has("to")))
        throw UsageError("--statistic, --from and --to choose a series: give --parameter CODE with them");
    // Kept conditional so that a run without --parameter leaves the statistic empty too.
    if (!o.parameter.empty() && o.statistic.empty()) o.statistic = "00003";
    if (auto v = a.value("from")) o.from = isoDate("--from", *v);
    if (auto v = a.value("to")) o.to = isoDate("--to", *v);
    // Compares text, which works because isoDate pads its fields: "2020-12-31" sorts before
    // "2021-01-01". The same day for both is accepted as a period of one day.
    if (!o.from.empty() && !o.to.empty() && o.to < o.from) throw UsageError("--to: the last day is before --from's");
    if (auto v = a.value("format")) {
        if (*v == "json") o.json = true;
        else if (*v != "text") throw UsageError("--format: \"" + *v + "\" is neither text nor json");
    }
    o.dryRun = a.has("dry-run");
    o.yes = a.has("yes");
    o.quiet = a.has("quiet");
    if (auto v = a.value("retries")) o.retries = parseRetries(*v);
    o.apiKeyFile = a.value("api-key-file");
    return o;
}

// Settles everything that can be refused up front, then fetches the whole area, and calls the
// writer only after the fetch has succeeded, so a failed or cancelled fetch leaves the file
// untouched. Wrong usage leaves as a UsageError, while a HostError from the fetch or the writer
// becomes a message and exit status 1. The listing is printed last.
int handleFindGages(const FindGagesOptions& options, std::ostream& out, std::ostream& err) {
    std::string root;
    try {
        // The features interface's API root, which may have a path ("https://host/ogcapi/v0").
        root = resolveServiceBaseAddress(options.service.value_or(""), fromEnvironment(kServiceEnvironmentVariable), "",
                                         ServiceInterface::Features);
    } catch (const HostError& e) {
        // Rethrown as a UsageError so that a bad address counts as wrong usage and not as a failed
        // run.
        throw UsageError(e.description());
    }
    if (root.empty()) throw UsageError(kServiceNotSetMessage);
    // Made absolute first so that a bare file name has a parent folder to test: "gages.gpkg" run
    // in /work becomes /work/gages.gpkg with the parent /work. Testing before the fetch spares the
    // user a long download that could not be stored.
    const auto outPath = std::filesystem::absolute(options.out).lexically_normal();
    if (!std::filesystem::is_directory(outPath.parent_path()))
        throw UsageError("--out: the folder \"" + outPath.parent_path().string() + "\" does not exist");

    // Declared ahead of the fetcher, the finder and the progress line, and so destroyed after them
    // when the handler returns.
    ServicesScope services;
    platform::gdal::installGdalHost();
    platform::console::installConsoleHost();
    // The fetcher polls interruptRequested through its cancelled hook, so an earlier request is
    // cleared before the fetch begins.
    platform::console::clearInterrupt();
    platform::network::installQtWebBrowser(platform::network::WebLimits{.timeout = kPageTimeout});
    setServiceBaseAddress(root);
    // Starts from the current settings and replaces the number of tries alone. Without --retries
    // the number comes from a freshly built RetrySettings, not from whatever was set before.
    RetrySettings retries = retrySettings();
    retries.retries = options.retries.value_or(RetrySettings{}.retries);
    setRetrySettings(std::move(retries));
    // Chosen by the same condition as the key itself, so a refused key is reported against the
    // place it was read from. A key file given on the command line takes precedence over the
    // environment variable.
    const char* keySource = options.apiKeyFile ? "--api-key-file" : kApiKeyEnvironmentVariable;
    const std::string key =
        options.apiKeyFile ? apiKeyFromFile(*options.apiKeyFile, err) : fromEnvironment(kApiKeyEnvironmentVariable);
    try {
        setServiceApiKey(key);
    } catch (const HostError& e) {
        throw UsageError(std::string(keySource) + ": " + e.description());
    }

    LocationQuery query;
    query.area.bbox = options.bbox;
    query.area.huc = options.huc;
    query.area.state = options.state;
    query.siteTypeCode = siteTypeCode(options.siteType);
    query.parameterCode = options.parameter;
    query.statisticId = options.statistic;
    query.from = options.from;
    query.to = options.to;

    PageFetcher fetcher(platform::scripted::processEventsUntil);
    fetcher.cancelled = platform::console::interruptRequested;
    FetchProgress progress(err, options.quiet);
    fetcher.onRetry = [&](const std::string& reason, std::chrono::milliseconds wait) {
        progress.done();
        // Adding 999 before dividing rounds up to whole seconds: 1200 ms shows as 2 s, and 300 ms
        // as 1 s instead of 0. The reason may hold text from outside, so its control characters
        // are escaped before they reach the terminal.
        if (!options.quiet)
            err << "durv: waiting " << (wait.count() + 999) / 1000 << " s: " << escapeControls(reason) << '\n';
    };
    GageFinder finder(root, query, fetcher);
    // Zero stands for no limit.
    finder.largestArea = options.yes ? 0 : kLargeAreaLocations;
    finder.onProgress = [&progress](const FinderProgress& p) { progress(p); };

    FoundGages found;
    try {
        found = finder.find();
    } catch (const HostError& e) {
        progress.done();
        // Cancelling arrives as a HostError too and is told apart by its number. It gets its own
        // message but the same exit status as a failure, and both messages appear even with
        // --quiet.
        if (e.number() == kFetchCancelled) {
            err << "durv: cancelled (Ctrl-C); nothing was written\n";
            return kFailed;
        }
        err << "durv: " << escapeControls(e.description()) << "\nnothing was written\n";
        return kFailed;
    }
    progress.done();
    // Too large an area comes back as a flag, not as an exception, and has to be tested before the
    // writer is called.
    if (found.tooMany) {
        err << "durv: the area has " << thousands(found.tooManyCount) << " monitoring locations or more, more than "
            << thousands(kLargeAreaLocations) << ": give --yes to write them all, or a smaller area; nothing was written\n";
        return kRefused;
    }

    platform::gdal::GageLayerTarget target;
    target.path = outPath.string();
    target.layer = options.layer;
    // The series columns follow --parameter, the option without which no series is asked for.
    target.withSeries = !options.parameter.empty();
    target.dryRun = options.dryRun;
    platform::gdal::GageLayerWrite written;
    try {
        // The writer is called in a dry run as well, with dryRun set, because the changes and
        // counts reported below come from its result.
        written = platform::gdal::writeGageLayer(target, found.locations);
    } catch (const HostError& e) {
        err << "durv: " << escapeControls(e.description()) << "\n";
        return kFailed;
    }

    if (options.json) {
        nlohmann::json doc;
        doc["command"] = "find-gages";
        doc["dryRun"] = options.dryRun;
        doc["service"] = root;
        doc["out"] = target.path;
        doc["layer"] = target.layer;
        doc["requests"] = found.requests;
        doc["pages"] = found.pages;
        doc["numberMatched"] = found.matched ? nlohmann::json(*found.matched) : nlohmann::json();
        doc["added"] = written.added;
        doc["updated"] = written.updated;
        doc["kept"] = written.kept;
        doc["featuresInLayer"] = written.featuresInLayer;
        doc["skipped"] = skippedJson(found.skipped);
        nlohmann::json list = nlohmann::json::array();
        // Entries and locations are matched by index alone, here and in the text table, so the
        // writer has to return one entry per location in the same order.
        for (std::size_t i = 0; i < found.locations.size(); ++i) {
            const auto& l = found.locations[i];
            const auto& e = written.entries[i];
            nlohmann::json item = {{"id", l.id},
                                   {"hydroId", e.hydroId},
                                   {"change", platform::gdal::gageChangeName(e.change)},
                                   {"siteNumber", l.number},
                                   {"name", l.name},
                                   {"siteType", l.siteType},
                                   {"longitude", l.longitude},
                                   {"latitude", l.latitude}};
            // The series keys are left out when there is no value, whereas numberMatched above is
            // written as null.
            if (l.seriesBegin) item["seriesBegin"] = *l.seriesBegin;
            if (l.seriesEnd) item["seriesEnd"] = *l.seriesEnd;
            list.push_back(std::move(item));
        }
        doc["locations"] = std::move(list);
        // Non-ASCII names are written as they are, and the replace handler swaps invalid UTF-8 for
        // a replacement character. The default handler would throw, and by then the layer is
        // already written.
        out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
        TextTable table({"CHANGE", "HYDROID", "SITE", "NAME"});
        for (std::size_t i = 0; i < found.locations.size(); ++i) {
            const auto& l = found.locations[i];
            const auto& e = written.entries[i];
            // SITE shows the identifier l.id, not the site number that the JSON carries
            // separately. Names and identifiers are escaped for the terminal here; the JSON writer
            // does its own escaping.
            table.addRow({options.dryRun ? std::string("would be ") + platform::gdal::gageChangeName(e.change)
                                         : platform::gdal::gageChangeName(e.change),
                          std::to_string(e.hydroId), escapeControls(l.id), escapeControls(l.name)});
        }
        table.print(out);
    }
    // The notes and the summary go to stderr, so stdout holds the table or the JSON document
    // alone. With --quiet they are dropped, while the listing is still printed.
    if (!options.quiet) {
        for (const auto& line : skippedLines(found.skipped)) err << "durv: " << line << '\n';
        err << "durv: " << (options.dryRun ? "dry run, nothing written: " : "") << thousands(written.added)
            << " added, " << thousands(written.updated) << " updated, " << thousands(written.kept) << " kept in the layer "
            << escapeControls(target.layer) << " of " << escapeControls(target.path) << " ("
            << thousands(written.featuresInLayer) << " gages)\n";
    }
    return kWritten;
}

}  // namespace

// The reader's result type is the handler's first parameter, so a new option needs an entry in the
// declaration, a member in FindGagesOptions and a line in readFindGages.
CommandEntry findGagesCommand() { return CommandEntry::make(findGagesDeclaration(), readFindGages, handleFindGages); }

}  // namespace durv::cli
