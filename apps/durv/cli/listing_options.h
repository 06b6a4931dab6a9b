// What the listing commands (layers, fields, gages, table) take: their options struct, read
// from the command line, and the declarations they share (--format, the gage layer dialog's
// options).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "options/command_line.h"

namespace durv::cli {

struct ListingOptions {
    std::string source;  // the map (layers, fields, gages) or the geodatabase (table)
    std::string table;   // table: the time series table
    std::optional<std::string> schema;  // table: a PostgreSQL database's schema
    std::optional<std::string> layer, siteField, idField, select;
    std::optional<std::array<std::string, 4>> fields;  // table: feature ID, type, date, value
    std::vector<std::string> openOptions;              // --oo NAME=VALUE: GDAL open options for the map's source
    bool json = false;
};

// The options of a listing command line. Throws UsageError.
ListingOptions readListingOptions(const options::Arguments& arguments);

// The gage layer dialog's options: --layer, --site-field, --id-field, --select.
const options::OptionGroup& gageLayerOptions();

// --oo NAME=VALUE, repeatable: a GDAL open option for the map's source (durv run and the
// listings of a map take it alike).
options::Option openOptionsOption();
// The group with --oo added after the gage layer dialog's options it has.
options::OptionGroup withOpenOptions(options::OptionGroup group);

// A listing command's declaration: its arguments and options, then --format; the synopsis
// lists them all.
options::Command listingDeclaration(std::string name, std::string summary, std::string description,
                                    std::vector<options::Positional> positionals, options::OptionGroup options);

// The positional MAP of the listings of a map.
const options::Positional& mapArgument();

}  // namespace durv::cli
