// The listing commands of `durv`: what a run would use and visit, seen before it runs, and
// what a time series table holds. They read, never write, and print aligned text or one JSON
// document.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>

namespace durv::cli {

struct ListingOptions {
    std::string source;  // the map (layers, fields, gages) or the geodatabase (table)
    std::string table;   // table: the time series table
    std::optional<std::string> layer, siteField, idField, select;
    std::optional<std::array<std::string, 4>> fields;  // table: feature ID, type, date, value
    bool json = false;
};

// Each prints its listing to `out`. Throws UsageError naming the argument or option that
// cannot be used (a map that does not open, a layer the dialog does not offer).
void listLayers(const ListingOptions& options, std::ostream& out);
void listFields(const ListingOptions& options, std::ostream& out);
void listGages(const ListingOptions& options, std::ostream& out);
void summariseTable(const ListingOptions& options, std::ostream& out);

}  // namespace durv::cli
