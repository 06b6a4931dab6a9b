// The command line of `durv`: the options of `durv run`, and what a command line asks for.
// Parsing only reads the arguments; it never touches a file or the network.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/listings.h"
#include "options/command_line.h"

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
    std::string gdb;    // the geodatabase file, ending in ".mdb" or ".gpkg" (any letter case), or a
                        // PostgreSQL connection string
    std::optional<std::string> schema;  // the database's schema (with a connection string only)
    std::string table;  // the time series table's name
    std::optional<std::array<std::string, 4>> fields;  // feature ID, type, date, value
    std::optional<std::string> tsType;
    std::optional<std::string> service;
    std::optional<std::string> interface;   // "rdb" or "features"
    std::optional<int> retries;             // tries after the first of a page
    std::optional<std::string> apiKeyFile;  // the file holding the API key
    std::optional<double> timeoutSeconds;
    std::optional<std::size_t> prefetch;  // pages requested ahead; default kDefaultPrefetchDepth
    std::optional<std::string> saveMap;
    bool keepCodes = false;  // a new table gets TSCode, the day's code
    bool update = false;     // bring the table up to date in place
    bool dryRun = false;                    // up to the requests; nothing downloaded or written
    std::optional<std::string> reportJson;  // where the outcome goes as JSON
    bool quiet = false, verbose = false;
};

enum class Action { Run, Help, Version, Layers, Fields, Gages, Table };

struct Invocation {
    Action action = Action::Help;
    std::string help;        // for Action::Help: the text to print
    RunOptions run;          // for Action::Run
    ListingOptions listing;  // for the listing commands
};

// The arguments after the program name. Throws UsageError.
Invocation parseCommandLine(const std::vector<std::string>& args);

// The extension of a geodatabase file name as typed: ".mdb" or ".gpkg" in any letter case;
// empty for any other name.
std::string geodatabaseExtensionOf(const std::string& path);

}  // namespace durv::cli
