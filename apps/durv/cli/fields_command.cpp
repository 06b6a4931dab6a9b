// durv fields: the gage layer's fields, whether the dialog offers each as the site number and
// as the feature ID field (if not, why), and which it preselects.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/gage_layer_probe.h"
#include "cli/listing_json.h"
#include "cli/text_table.h"

namespace durv::cli {

namespace {

// The switch has no default, so a value outside the listed types leaves it and ends as "other".
// The text is used in the TYPE column, in the JSON "type" and inside the reason sentence, so
// rewording one name changes all three.
const char* fieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::SmallInteger: return "short integer";
        case FieldType::Integer: return "long integer";
        case FieldType::Single: return "single";
        case FieldType::Double: return "double";
        case FieldType::String: return "text";
        case FieldType::Date: return "date";
        case FieldType::OID: return "object ID";
        case FieldType::Geometry: return "geometry";
    }
    return "other";
}

// The listing of the opened map's gage layer.
void listFields(HostSession& host, const ListingOptions& o, std::ostream& out) {
    // The view tells what the dialog offers and preselects, while the rows come from the layer's
    // own field list. That is how a field the dialog leaves out still gets a row and a reason.
    const auto view = probeGageLayerDialog(host, o);
    const auto layer = gageLayer(host, view, o.source);
    const Fields fields = layer->featureClass()->fields();

    // Why a field is not offered, by the dialog's rules: long integer and text fields, but
    // never the two downstream link fields.
    const auto reason = [](const Field& f) -> std::string {
        // The name is tested before the type because a link field may well be a long integer,
        // which the type test would let through to the vaguer last reason.
        if (f.name == "NextDownID" || f.name == "NextDownstream") return "a downstream link field, never offered";
        if (f.type != FieldType::Integer && f.type != FieldType::String)
            return std::string(fieldTypeName(f.type)) + ": the dialog offers long integer and text fields only";
        // Reached by a long integer or text field that is no link field and yet is missing from at
        // least one of the two lists.
        return "the dialog does not offer it";
    };
    struct FieldRow {
        std::string name, type, reason;
        bool site, id, siteChosen, idChosen;
    };
    std::vector<FieldRow> rows;
    bool siteSeen = false, idSeen = false;
    for (const auto& f : fields.all()) {
        FieldRow r{f.name, fieldTypeName(f.type), {}, contains(view.siteFields, f.name), contains(view.idFields, f.name),
                   false, false};
        // The seen flag limits the mark to the first match, so if two fields shared the
        // preselected name, just one row would be marked. The field must also be offered in that
        // role.
        if (r.site && !siteSeen && f.name == view.siteField) r.siteChosen = siteSeen = true;
        if (r.id && !idSeen && f.name == view.idField) r.idChosen = idSeen = true;
        // One reason serves both roles: missing from either list is enough to get it, and a field
        // offered in both keeps an empty note.
        if (!r.site || !r.id) r.reason = reason(f);
        rows.push_back(r);
    }

    // The JSON branch returns before the text heading is written, so the output is a single
    // parsable document.
    if (o.json) {
        Json doc;
        doc["source"] = o.source;
        doc["layer"] = view.layer;
        doc["siteField"] = textOrNull(view.siteField);
        doc["idField"] = textOrNull(view.idField);
        Json list = Json::array();
        for (const auto& r : rows) {
            Json j;
            j["name"] = r.name;
            j["type"] = r.type;
            j["siteNumber"] = r.site;
            j["featureId"] = r.id;
            j["siteNumberPreselected"] = r.siteChosen;
            j["featureIdPreselected"] = r.idChosen;
            j["reason"] = textOrNull(r.reason);
            list.push_back(j);
        }
        doc["fields"] = list;
        out << doc.dump(2) << "\n";
        return;
    }
    out << "Gage layer: " << view.layer << "\n";
    TextTable table({"FIELD", "TYPE", "SITE NUMBER", "FEATURE ID", "NOTE"});
    // The chosen flag is tested first because a chosen row is also an offered one and would
    // otherwise read "offered".
    const auto role = [](bool offered, bool chosen) { return chosen ? "preselected" : offered ? "offered" : "-"; };
    for (const auto& r : rows)
        table.addRow({r.name, r.type, role(r.site, r.siteChosen), role(r.id, r.idChosen), r.reason});
    table.print(out);
}

int handleFields(const ListingOptions& options, std::ostream& out, std::ostream&) {
    return listMap(options, out, listFields);
}

}  // namespace

CommandEntry fieldsCommand() {
    return CommandEntry::make(
        listingDeclaration(
            "fields", "list the gage layer's fields and which the dialog preselects",
            "Lists the fields of the gage layer with their types, whether the gage layer dialog offers each as the "
            "site number and as the feature ID field (if not, why), and which it preselects.",
            {mapArgument()},
            withOpenOptions({"Options", {{"layer", "NAME", "the gage layer (default: the dialog's preselection)"}}})),
        readListingOptions, handleFields);
}

}  // namespace durv::cli
