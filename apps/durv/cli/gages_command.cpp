// durv gages: the gages a run would visit, in the run's order, with the site number as it
// would be sent and the feature ID, and the features it would skip, with the reason.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/gage_layer_probe.h"
#include "cli/listing_json.h"
#include "cli/text_table.h"
#include "command/input_record.h"
#include "gis/modUtilsGeneral.h"

namespace durv::cli {

namespace {

// The listing of the opened map's gage layer.
void listGages(HostSession& host, const ListingOptions& o, std::ostream& out) {
    // The probe comes first because gagesOfLayer needs the layer and field names it finds. Both
    // finish before anything is written, so a UsageError from either leaves no partial listing in
    // out.
    const auto view = probeGageLayerDialog(host, o);
    bool selected = false;
    const std::vector<GageOfLayer> rows = gagesOfLayer(host, o, view, selected);
    std::int64_t visited = 0;
    // A row counts as visited when it has no skip reason; the remainder are reported as skipped.
    // Five rows with two reasons give 3 visited and 2 skipped.
    for (const auto& r : rows) visited += r.skipped.empty() ? 1 : 0;

    if (o.json) {
        Json doc;
        doc["source"] = o.source;
        doc["layer"] = view.layer;
        doc["siteField"] = view.siteField;
        doc["idField"] = view.idField;
        doc["selection"] = selected;
        doc["visited"] = visited;
        // The size is cast to a signed type first, so that the subtraction and the JSON number are
        // signed.
        doc["skipped"] = static_cast<std::int64_t>(rows.size()) - visited;
        Json list = Json::array();
        for (const auto& r : rows) {
            Json j;
            j["position"] = r.position;
            j["objectId"] = r.objectId;
            j["siteNumber"] = textOrNull(r.site);
            // The ID goes out as a JSON number, while the site number stays text to keep its
            // leading zeros. The empty test must come first, since std::stoll throws on an empty
            // text.
            j["featureId"] = r.id.empty() ? Json() : Json(std::stoll(r.id));
            j["skipped"] = textOrNull(r.skipped);
            list.push_back(j);
        }
        doc["gages"] = list;
        out << doc.dump(2) << "\n";
        return;
    }
    out << "Gage layer: " << view.layer << " (site number " << view.siteField << ", feature ID " << view.idField
        << (selected ? "; the selected features" : "; every feature") << ")\n";
    TextTable table({"#", "OBJECTID", "SITE NUMBER", "FEATURE ID", "NOTE"});
    // A missing site number or ID prints as a dash, which keeps the columns readable for skipped
    // rows.
    for (const auto& r : rows)
        table.addRow({std::to_string(r.position), std::to_string(r.objectId), r.site.empty() ? "-" : r.site,
                      r.id.empty() ? "-" : r.id, r.skipped.empty() ? "" : "skipped: " + r.skipped});
    table.print(out);
    out << visited << " gages to visit, " << rows.size() - static_cast<std::size_t>(visited) << " skipped\n";
}

int handleGages(const ListingOptions& options, std::ostream& out, std::ostream&) {
    return listMap(options, out, listGages);
}

}  // namespace

// The option group is passed by value, so adding --oo does not alter the shared one. It lands
// between --id-field and --select.
CommandEntry gagesCommand() {
    return CommandEntry::make(
        listingDeclaration(
            "gages", "list the gages a run would visit and the features it would skip",
            "Lists the gages a run would visit, in the run's order, with the site number as it would be sent "
            "(zero-filled) and the feature ID, and the features the run would skip, with the reason. Nothing is "
            "downloaded.",
            {mapArgument()}, withOpenOptions(gageLayerOptions())),
        readListingOptions, handleGages);
}

}  // namespace durv::cli
