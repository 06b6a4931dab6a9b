// The options of `durv run`, read from its command line. Reading only reads the arguments; it
// never touches a file or the network.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "options/command_line.h"
#include "retrieval/series_choice.h"

namespace durv::cli {

// Wrong usage: the message says what is wrong and names the option.
using UsageError = options::UsageError;

// A date as typed into the period dialog's three boxes.
struct TypedDate {
    std::string month, day, year;
};

struct RunOptions {
    std::string map;  // a map document or any GDAL vector data source
    std::vector<std::string> openOptions;  // --oo NAME=VALUE (repeatable): GDAL open options
    std::optional<std::string> layer, siteField, idField;
    std::optional<std::string> select;  // attribute filter: the gage layer's selection
    std::optional<TypedDate> from, to;
    // The time of day (UTC) typed after --from's or --to's date ("M/D/YYYY HH:MM"), in minutes.
    std::optional<int> fromMinute, toMinute;
    std::optional<std::string> collection;  // "daily" or "continuous"
    std::string gdb;    // the geodatabase file, ending in ".mdb" or ".gpkg" (any letter case), or a
                        // PostgreSQL connection string
    std::optional<std::string> schema;  // the database's schema (with a connection string only)
    std::string table;  // the time series table's name
    std::optional<std::array<std::string, 4>> fields;  // feature ID, type, date, value
    std::optional<std::string> tsType;
    std::optional<std::string> service;
    std::optional<std::string> interface;   // "rdb" or "features"
    // --parameter and --statistic: the series asked for (default: the daily mean discharge);
    // `seriesGiven` tells whether either option was given.
    SeriesChoice series;
    bool seriesGiven = false;
    std::optional<int> retries;             // tries after the first of a page
    std::optional<std::string> apiKeyFile;  // the file holding the API key
    std::optional<double> timeoutSeconds;
    std::optional<std::size_t> prefetch;  // pages requested ahead; default kDefaultPrefetchDepth
    std::optional<std::size_t> batch;     // gages per request; default kDefaultBatchSize
    std::optional<std::string> saveMap;
    bool keepCodes = false;  // a new table gets TSCode, the day's code
    bool update = false;     // bring the table up to date in place
    bool waitForQuota = false;  // wait for a used-up request quota instead of stopping
    bool dryRun = false;                    // up to the requests; nothing downloaded or written
    std::optional<std::string> reportJson;  // where the outcome goes as JSON
    bool quiet = false, verbose = false;
};

// The options of a `durv run` command line. Throws UsageError naming the option.
RunOptions readRunOptions(const options::Arguments& arguments);

// FEATUREID,TYPE,DATE,VALUE: the four field names of --fields. Throws UsageError.
std::array<std::string, 4> parseFieldNames(const std::string& text);
// GDAL's open option form, NAME=VALUE, with a name; the text as given.
std::string parseOpenOption(const std::string& text);

// The extension of a geodatabase file name as typed: ".mdb" or ".gpkg" in any letter case;
// empty for any other name.
std::string geodatabaseExtensionOf(const std::string& path);

// The most tries after the first that --retries takes.
inline constexpr int kMostRetries = 100;
// --retries N: a whole number from 0 to kMostRetries. Throws UsageError naming the option.
int parseRetries(const std::string& text);

}  // namespace durv::cli
