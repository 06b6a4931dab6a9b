// The listing commands' options and their shared declarations.
#include "cli/listing_options.h"

#include <algorithm>

#include "cli/run_options.h"

namespace durv::cli {

using options::Command;
using options::Option;
using options::OptionGroup;
using options::Positional;

// An option that was not given stays an empty optional, which the probe takes as leaving the
// dialog's preselection alone. The values are not checked against a map here, since none is open
// yet.
ListingOptions readListingOptions(const options::Arguments& a) {
    ListingOptions o;
    const auto& p = a.positionals();
    // The first positional is required: at throws if it is absent. A second one is read as the
    // table name.
    o.source = p.at(0);
    if (p.size() > 1) o.table = p[1];
    o.layer = a.value("layer");
    o.siteField = a.value("site-field");
    o.idField = a.value("id-field");
    o.select = a.value("select");
    o.schema = a.value("schema");
    if (auto v = a.value("fields")) o.fields = parseFieldNames(*v);
    for (const auto& v : a.values("oo")) o.openOptions.push_back(parseOpenOption(v));
    if (auto v = a.value("format")) {
        // Without --format, or with text, json keeps its default of false. The comparison is
        // case-sensitive, so JSON in capitals is refused.
        if (*v == "json") o.json = true;
        else if (*v != "text") throw UsageError("--format: \"" + *v + "\" is neither text nor json");
    }
    return o;
}

// Built once and shared by reference; a caller that wants to extend the group must work on a copy.
const OptionGroup& gageLayerOptions() {
    static const OptionGroup group{
        "Gage layer dialog (defaults: the dialog's own preselection by name)",
        {{"layer", "NAME",
          "the gage layer: a simple point or junction layer of the map (preferred: MonitoringPoint, Gages, Stations, "
          "USGS_Gages, ...)"},
         {"site-field", "NAME",
          "its field of site numbers, long integer or text (preferred: HydroCode, LocationID, GageID); numbers shorter "
          "than 8 digits are sent with leading zeros"},
         {"id-field", "NAME", "its field of feature IDs, long integer or text (preferred: HydroID)"},
         {"select", "WHERE",
          "an attribute filter (SQL WHERE clause, e.g. \"HydroID < 2005\") that becomes the layer's selection: only the "
          "selected gages are visited (a filter that selects none is refused); without it, every gage is visited (in a "
          "map document: its saved selection, if it has one)"}}};
    return group;
}

Option openOptionsOption() {
    Option oo{"oo", "NAME=VALUE",
              "a GDAL open option for the gage source, repeatable, e.g. --oo X_POSSIBLE_NAMES=lon --oo "
              "Y_POSSIBLE_NAMES=lat for a CSV of points"};
    // Goes with readListingOptions, which collects every --oo in the order Arguments returns them.
    oo.repeatable = true;
    return oo;
}

OptionGroup withOpenOptions(OptionGroup group) {
    // Searches from the end for the last of the dialog's options. The base of a reverse iterator
    // points one past the element found, so --oo is inserted right after it. If none is found,
    // base is the beginning and --oo goes first, which also covers an empty group.
    const auto layerOptions = std::find_if(group.options.rbegin(), group.options.rend(), [](const Option& o) {
        return o.name == "layer" || o.name == "site-field" || o.name == "id-field";
    });
    group.options.insert(layerOptions.base(), openOptionsOption());
    return group;
}

Command listingDeclaration(std::string name, std::string summary, std::string description,
                           std::vector<Positional> positionals, OptionGroup options) {
    // Added before the synopsis is built, so that --format appears there as the last option.
    options.options.push_back(Option{"format", "text|json",
                                     "text (the default): aligned columns; json: one JSON document, for scripts"});
    std::string synopsis;
    // For the layers command this gives: MAP [--oo NAME=VALUE] [--format text|json]. It must run
    // before the positionals and options are moved into the command below.
    for (const auto& p : positionals) synopsis += (synopsis.empty() ? "" : " ") + p.name;
    for (const auto& o : options.options) synopsis += " [--" + o.name + " " + o.valueName + "]";
    Command c;
    c.name = std::move(name);
    c.synopsis = std::move(synopsis);
    c.summary = std::move(summary);
    c.description = std::move(description);
    c.positionals = std::move(positionals);
    c.groups = {std::move(options)};
    return c;
}

const Positional& mapArgument() {
    static const Positional map{"MAP", "a map document, or any GDAL vector data source"};
    return map;
}

}  // namespace durv::cli
