// The listing commands. What the gage layer dialog offers and preselects is read from the
// dialog itself, loaded with the headless toolkit and cancelled; the reasons for what it
// leaves out come from the layer's and the fields' kinds.
#include "cli/listings.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "cli/dialog_answers.h"
#include "cli/host_session.h"
#include "cli/run_options.h"
#include "cli/text_table.h"
#include "command/input_record.h"
#include "dialogs/frmDURVLayers.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "platform/console/console_progress.h"
#include "platform/gdal/install.h"
#include "platform/scripted/scripted_toolkit.h"
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "timeseries/modMorvane.h"
#include "toolkit/control.h"
#include "toolkit/form.h"

namespace durv::cli {

namespace {

using Json = nlohmann::ordered_json;
using ui::ComboBox;

// What the gage layer dialog shows for a map: its three lists and their selections.
struct DialogView {
    // The field lists and the three selections are read after the requested picks, so they
    // describe the dialog as the user's options leave it. An empty layer means that nothing is
    // selected, which gageLayer refuses.
    std::vector<std::string> layers, siteFields, idFields;
    std::string layer, siteField, idField;
    std::string loadError;  // the dialog's "form load error" message, if it showed one
};

std::vector<std::string> entries(const ComboBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.listCount(); ++i) out.push_back(list.list(i));
    return out;
}

// Ends a refusal with the choices there are: the names A and B give: it offers "A", "B".
std::string offeredText(const std::vector<std::string>& names) {
    if (names.empty()) return "it offers none";
    std::string text = "it offers ";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text;
}

// Null for an empty text, in the JSON listings.
Json textOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Loads the gage layer dialog on the map, picks the layer and fields asked for (refusing
// what it does not offer, as `durv run` does) and cancels it.
DialogView probeGageLayerDialog(HostSession& host, const ListingOptions& o) {
    DialogView view;
    platform::scripted::ScriptedToolkit toolkit;
    toolkit.onMessage([&](const ui::MessageBoxRequest& m) { view.loadError = m.prompt; });
    // A refusal is only noted inside the form handler and thrown after showModal has returned, so
    // the handler always reaches the Cancel click and the dialog is closed the normal way.
    std::optional<std::string> refusal;
    toolkit.onForm<frmDURVLayers>([&](frmDURVLayers& form) {
        auto& layers = form.cboLyr1;
        auto& siteFields = form.cboLyr1Fld1;
        auto& idFields = form.cboLyr1Fld2;
        view.layers = entries(layers);
        // The layer is picked before the fields because the field messages name the layer now
        // selected. Once a refusal is set the later picks are skipped, so the user hears about the
        // first option that failed.
        if (o.layer && !layers.userPick(*o.layer))
            refusal = "--layer: \"" + *o.layer + "\" is not a point layer of the map; " + offeredText(view.layers);
        if (!refusal && o.siteField && !siteFields.userPick(*o.siteField))
            refusal = "--site-field: \"" + *o.siteField + "\" is not a long integer or text field of \"" +
                      layers.text() + "\"; " + offeredText(entries(siteFields));
        if (!refusal && o.idField && !idFields.userPick(*o.idField))
            refusal = "--id-field: \"" + *o.idField + "\" is not a long integer or text field of \"" + layers.text() +
                      "\"; " + offeredText(entries(idFields));
        view.layer = layers.text();
        // Read after the layer pick, not before it, so that the lists are those shown for the
        // layer finally selected.
        view.siteFields = entries(siteFields);
        view.idFields = entries(idFields);
        view.siteField = siteFields.text();
        view.idField = idFields.text();
        // This comes last, when everything needed has been copied into view.
        form.cmdCancel.userClick();
    });
    // Forms left over from earlier use are dropped before the new application is put in pApp, so
    // the probe starts with a fresh dialog.
    ui::FormRegistry::instance().clear();
    pApp = host.application();
    // Undoes the global state on every way out, including the throws below. It is declared after
    // toolkit and so runs before the toolkit is destroyed, and it drops the forms while pApp is
    // still set.
    struct Release {
        ~Release() {
            ui::FormRegistry::instance().clear();
            pApp.reset();
        }
    } release;
    ui::unloadForm<frmDURVLayers>();
    auto& dialog = ui::form<frmDURVLayers>();
    dialog.Application(host.application());
    dialog.setEnabled(true);
    dialog.showModal();
    // A failure of the toolkit is reported ahead of a refusal, since what was read from the dialog
    // cannot be relied on then.
    if (toolkit.failure()) throw std::runtime_error("the gage layer dialog could not be read: " + *toolkit.failure());
    if (refusal) throw UsageError(*refusal);
    return view;
}

// The session's application as pApp, for the modules that read it, while it lasts.
struct ApplicationInstalled {
    // Needed again after probeGageLayerDialog, which leaves pApp empty. The destructor clears pApp
    // and does not restore an earlier value, so two of these must not overlap: the inner one would
    // take the application away from the outer one.
    explicit ApplicationInstalled(HostSession& host) { pApp = host.application(); }
    ~ApplicationInstalled() { pApp.reset(); }
    ApplicationInstalled(const ApplicationInstalled&) = delete;
    ApplicationInstalled& operator=(const ApplicationInstalled&) = delete;
};

// The layer the dialog chose, from the map. Throws UsageError for a map whose layers the
// dialog offers none of.
std::shared_ptr<IFeatureLayer> gageLayer(HostSession& host, const DialogView& view, const std::string& source) {
    if (view.layer.empty()) throw UsageError("MAP: \"" + source + "\" has no point layer of gages the dialog can offer");
    // FindLayerByName is given only a name, so the application has to be in pApp during the call.
    // The guard ends with this function, before listGages sets up its own.
    const ApplicationInstalled installed(host);
    auto layer = FindLayerByName(view.layer);
    if (!layer) throw UsageError("--layer: \"" + view.layer + "\" is not in the map");
    return layer;
}

const char* geometryName(int shapeType) {
    switch (shapeType) {
        case esriGeometryNull: return "none";
        case esriGeometryPoint: return "point";
        case esriGeometryMultipoint: return "multipoint";
        case esriGeometryPolyline: return "polyline";
        case esriGeometryPolygon: return "polygon";
    }
    return "other";
}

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

// One line of the listing. An empty features means the count is not known, which is printed as
// null or "-" and is different from a count of 0. An offered row has an empty reason.
struct LayerRow {
    std::string name, kind, geometry, group;
    std::optional<std::int64_t> features;
    bool offered = false, preselected = false;
    std::string reason;  // why the dialog does not offer it
};

// Why the dialog leaves out a top-level feature layer; empty when it offers it.
std::string featureLayerReason(IFeatureClass& featureClass) {
    // Simple features must be points, while simple junctions pass with whatever geometry they
    // have. A simple polyline layer gives "polyline geometry: the dialog offers point layers
    // only".
    const int type = featureClass.featureType();
    if (type != esriFTSimple && type != esriFTSimpleJunction)
        return "feature type " + std::to_string(type) + ": the dialog offers simple and simple junction features only";
    if (type == esriFTSimple && featureClass.shapeType() != esriGeometryPoint)
        return std::string(geometryName(featureClass.shapeType())) + " geometry: the dialog offers point layers only";
    return {};
}

// Walks the layer tree depth first and adds the row of a group before the rows of its members.
// preselectedSeen is passed by reference through the whole walk, so at most one row of the map is
// marked as preselected.
void collectLayers(const std::shared_ptr<ILayer>& layer, const std::string& group, const DialogView& view,
                   bool& preselectedSeen, std::vector<LayerRow>& rows) {
    LayerRow row;
    row.name = layer->name();
    row.group = group;
    switch (layer->kind()) {
        case LayerKind::Feature: {
            row.kind = "feature layer";
            auto featureClass = std::dynamic_pointer_cast<IFeatureLayer>(layer)->featureClass();
            // The row is still listed, with its geometry and feature count left empty. The test
            // has to come before the two calls on featureClass below.
            if (!featureClass) {
                row.reason = "its data source yields no feature class";
                break;
            }
            row.geometry = geometryName(featureClass->shapeType());
            row.features = featureClass->rowCount();
            // Being in a group settles the matter whatever the geometry. The name is not compared
            // with the dialog's list here, so a nested layer that shares its name with an offered
            // top-level layer is not marked as offered.
            if (!group.empty()) {
                row.reason = "inside the group layer \"" + group + "\": the dialog lists top-level layers only";
            } else {
                // Names need not be unique. With a point layer and a line layer both called
                // "Gages", the name is in the dialog's list for both, and only the empty reason
                // tells the point layer apart.
                row.reason = featureLayerReason(*featureClass);
                // The dialog's own list has the last word.
                row.offered = contains(view.layers, row.name) && row.reason.empty();
                if (row.reason.empty() && !row.offered) row.reason = "the dialog does not offer it";
            }
            break;
        }
        case LayerKind::Group: row.kind = "group layer"; row.reason = "a group layer: the dialog lists feature layers only"; break;
        case LayerKind::Other: row.kind = "other layer"; row.reason = "not a feature layer (raster or other data)"; break;
    }
    // Among offered layers of the same name the first in map order gets the mark. The chained
    // assignment sets the row's flag and the shared one together.
    if (row.offered && !preselectedSeen && row.name == view.layer) row.preselected = preselectedSeen = true;
    rows.push_back(row);
    if (layer->kind() == LayerKind::Group) {
        auto groupLayer = std::dynamic_pointer_cast<IGroupLayer>(layer);
        // Builds the path of nested groups: a group "B" inside "A" passes "A/B" to its members,
        // while a top-level "A" passes "A".
        const std::string inner = group.empty() ? row.name : group + "/" + row.name;
        // The pointer is tested in the loop condition, so a group that does not offer IGroupLayer
        // adds its own row and no members.
        for (int i = 0; groupLayer && i < groupLayer->layerCount(); ++i)
            collectLayers(groupLayer->layer(i), inner, view, preselectedSeen, rows);
    }
}

}  // namespace

void listLayers(const ListingOptions& o, std::ostream& out) {
    HostSession host(o.source, std::nullopt);
    // The probe applies --layer as well, so the preselected row is the user's pick when one was
    // given. A refused option throws here, before anything has been written to out.
    const auto view = probeGageLayerDialog(host, o);
    auto map = host.application()->document()->focusMap();
    std::vector<LayerRow> rows;
    bool preselectedSeen = false;
    for (int i = 0; i < map->layerCount(); ++i) collectLayers(map->layer(i), "", view, preselectedSeen, rows);
    for (int i = 0; i < map->standaloneTableCount(); ++i) {
        auto table = map->standaloneTable(i);
        LayerRow row;
        row.name = table->name();
        row.kind = "table";
        row.geometry = "none";
        // A table without an underlying table object keeps its row and goes without a row count.
        if (auto t = table->table()) row.features = t->rowCount();
        row.reason = "a table: the dialog offers point layers only";
        rows.push_back(row);
    }

    if (o.json) {
        // Json is an ordered type, so the keys are printed in the order in which they are assigned
        // here.
        Json doc;
        doc["source"] = o.source;
        doc["gageLayer"] = textOrNull(view.layer);
        Json list = Json::array();
        for (const auto& r : rows) {
            Json j;
            j["name"] = r.name;
            j["kind"] = r.kind;
            j["group"] = textOrNull(r.group);
            j["geometry"] = textOrNull(r.geometry);
            j["features"] = r.features ? Json(*r.features) : Json();
            j["offered"] = r.offered;
            j["preselected"] = r.preselected;
            j["reason"] = textOrNull(r.reason);
            list.push_back(j);
        }
        doc["layers"] = list;
        out << doc.dump(2) << "\n";
        return;
    }
    TextTable table({"LAYER", "KIND", "GEOMETRY", "FEATURES", "GAGE LAYER"});
    for (const auto& r : rows) {
        // The text listing joins the group path and the name, as in "Basin/Gages"; the JSON
        // listing keeps them in separate keys.
        const std::string name = r.group.empty() ? r.name : r.group + "/" + r.name;
        const std::string verdict = r.preselected ? "yes, preselected" : r.offered ? "yes" : "no: " + r.reason;
        table.addRow({name, r.kind, r.geometry.empty() ? "-" : r.geometry,
                      r.features ? std::to_string(*r.features) : "-", verdict});
    }
    table.print(out);
    if (view.layers.empty()) out << "The gage layer dialog offers no layer of this map: durv run would refuse it.\n";
}

void listFields(const ListingOptions& o, std::ostream& out) {
    HostSession host(o.source, std::nullopt);
    const auto view = probeGageLayerDialog(host, o);
    const auto layer = gageLayer(host, view, o.source);
    const Fields fields = layer->featureClass()->fields();

    // Why a field is not offered, by the dialog's rules: long integer and text fields, but
    // never the two downstream link fields.
    const auto reason = [](const Field& f) -> std::string {
        // The link fields are tested by name before the type, because a long integer or text type
        // would otherwise lead to the general answer at the end.
        if (f.name == "NextDownID" || f.name == "NextDownstream") return "a downstream link field, never offered";
        if (f.type != FieldType::Integer && f.type != FieldType::String)
            return std::string(fieldTypeName(f.type)) + ": the dialog offers long integer and text fields only";
        return "the dialog does not offer it";
    };
    struct FieldRow {
        std::string name, type, reason;
        bool site, id, siteChosen, idChosen;
    };
    std::vector<FieldRow> rows;
    bool siteSeen = false, idSeen = false;
    for (const auto& f : fields.all()) {
        // Whether a field is offered is taken from the dialog's two lists, not worked out from its
        // type. The lambda above only explains an absence.
        FieldRow r{f.name, fieldTypeName(f.type), {}, contains(view.siteFields, f.name), contains(view.idFields, f.name),
                   false, false};
        if (r.site && !siteSeen && f.name == view.siteField) r.siteChosen = siteSeen = true;
        if (r.id && !idSeen && f.name == view.idField) r.idChosen = idSeen = true;
        // A field offered in just one of the two roles gets a reason too, so a note can stand
        // beside an "offered".
        if (!r.site || !r.id) r.reason = reason(f);
        rows.push_back(r);
    }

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
    // The chosen flag is tested first because a chosen field is also an offered one.
    const auto role = [](bool offered, bool chosen) { return chosen ? "preselected" : offered ? "offered" : "-"; };
    for (const auto& r : rows)
        table.addRow({r.name, r.type, role(r.site, r.siteChosen), role(r.id, r.idChosen), r.reason});
    table.print(out);
}

void listGages(const ListingOptions& o, std::ostream& out) {
    HostSession host(o.source, std::nullopt);
    const auto view = probeGageLayerDialog(host, o);
    const auto layer = gageLayer(host, view, o.source);
    // Both fields are needed to read a gage, so an empty selection in either is refused before the
    // layer's rows are opened.
    if (view.siteField.empty() || view.idField.empty())
        throw UsageError("--layer: \"" + view.layer + "\" has no long integer or text field to choose");
    // Stays in place for the rest of the function, for the calls below into the modules that read
    // pApp. The one used inside gageLayer is already gone by now.
    const ApplicationInstalled installed(host);
    // The filter has to be applied before OpenLayerCursor, which opens the rows and reports
    // through selected whether they come from a selection.
    if (o.select) {
        try {
            host.selectWhere(*layer, *o.select);
        } catch (const HostError& e) {
            throw UsageError("--select: \"" + *o.select + "\" cannot select in \"" + view.layer + "\": " + e.description());
        }
        if (layer->selectionSet().count() == 0)
            throw UsageError("--select: \"" + *o.select + "\" selects no gage of \"" + view.layer +
                             "\"; without a selection every gage would be visited");
    }
    auto featureClass = layer->featureClass();
    const int siteIndex = FindFieldIndex(*featureClass, view.siteField);
    const int idIndex = FindFieldIndex(*featureClass, view.idField);
    std::unique_ptr<ICursor> cursor;
    std::int64_t count = 0;
    bool selected = false;
    OpenLayerCursor(*layer, cursor, count, selected);

    struct GageRow {
        std::int64_t position;
        std::int64_t objectId;
        std::string site, id, skipped;
    };
    std::vector<GageRow> rows;
    std::int64_t position = 0, visited = 0;
    // With a count of 0 the cursor is not touched at all.
    for (auto feature = count ? cursor->nextRow() : nullptr; feature; feature = cursor->nextRow()) {
        // The position counts every row read, skipped ones included. If the second of three gages
        // has a Null field, the positions are still 1, 2 and 3, with 2 visited and 1 skipped.
        GageRow r{++position, feature->oid(), {}, {}, {}};
        const Value site = feature->value(siteIndex);
        const Value id = feature->value(idIndex);
        // A row with either value Null keeps both texts empty, even when the other value is there;
        // only the note tells which one was Null.
        if (isNull(site) || isNull(id)) {
            r.skipped = isNull(site) ? "the site number is Null" : "the feature ID is Null";
            if (isNull(site) && isNull(id)) r.skipped = "the site number and the feature ID are Null";
        } else {
            r.site = zeroFillSiteNumber(valueText(site));
            // The site number is already set when the conversion fails, so the row shows it beside
            // the reason. Such a row is not added to visited and counts as skipped, and the
            // listing goes on to the next one.
            try {
                r.id = std::to_string(featureIdFromValue(id));
                ++visited;
            } catch (const HostError& e) {
                r.skipped = "the run would stop here: the feature ID \"" + valueText(id) + "\" " + e.description();
            }
        }
        rows.push_back(r);
    }

    if (o.json) {
        Json doc;
        doc["source"] = o.source;
        doc["layer"] = view.layer;
        doc["siteField"] = view.siteField;
        doc["idField"] = view.idField;
        doc["selection"] = selected;
        doc["visited"] = visited;
        doc["skipped"] = static_cast<std::int64_t>(rows.size()) - visited;
        Json list = Json::array();
        for (const auto& r : rows) {
            Json j;
            j["position"] = r.position;
            j["objectId"] = r.objectId;
            j["siteNumber"] = textOrNull(r.site);
            // The ID was kept as text so that empty can mean none. It is turned back into a number
            // here so that JSON readers get a number or null.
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
    for (const auto& r : rows)
        table.addRow({std::to_string(r.position), std::to_string(r.objectId), r.site.empty() ? "-" : r.site,
                      r.id.empty() ? "-" : r.id, r.skipped.empty() ? "" : "skipped: " + r.skipped});
    table.print(out);
    // visited grows at most once for each row stored, so this unsigned subtraction cannot wrap
    // below zero.
    out << visited << " gages to visit, " << rows.size() - static_cast<std::size_t>(visited) << " skipped\n";
}

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t dayNumber(const Date& d) {
    // The year is taken to start in March, which puts the leap day at its very end. January and
    // February therefore belong to the year before: 1970-01-01 is counted in 1969.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    // An era is 400 years. Integer division rounds towards zero, so negative years are shifted
    // first to round down: year -1 gives era -1 and year 399 of that era, not era 0 with a
    // negative year.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the March-based year, counted from 0. The fraction gives the days before each month:
    // 0 for March, 31 for April, 61 for May. 1 January gives 1532 / 5 = 306.
    const int doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 moves day 0 to 1970-01-01. For that date era is 4 and doe
    // is 135080, so 584388 + 135080 - 719468 = 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Takes a date value, or a text that starts like 2024-03-05; what follows the tenth character is
// ignored, so a time of day does no harm. The length is tested before the two dashes are looked
// up. Text that std::stoi cannot read gives no date instead of an error.
std::optional<Date> dateOf(const Value& v) {
    if (const auto* d = std::get_if<Date>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v); s && s->size() >= 10 && (*s)[4] == '-' && (*s)[7] == '-') {
        try {
            return Date{std::stoi(s->substr(0, 4)), std::stoi(s->substr(5, 2)), std::stoi(s->substr(8, 2))};
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// Only the three numeric kinds count as numbers. A number stored as text yields nothing, so
// summariseTable counts it as a row without a value.
std::optional<double> numberOf(const Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (const auto* s = std::get_if<std::int16_t>(&v)) return *s;
    return std::nullopt;
}

}  // namespace

void summariseTable(const ListingOptions& o, std::ostream& out) {
    // This command opens no map and so has no HostSession; it holds its own scope. Being declared
    // first, the scope ends after the table and the cursor that use the services.
    ServicesScope services;
    platform::gdal::installGdalHost();
    platform::console::installConsoleHost();
    const std::string& path = o.source;
    // Splits the path at the last slash: "data/ts.mdb" gives the folder "data", and a bare
    // "ts.mdb" gives ".".
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The same file names as `durv run --gdb` takes: .mdb or .gpkg, in any letter case.
    const std::string extensionTyped = geodatabaseExtensionOf(path);
    if (extensionTyped.empty())
        throw UsageError("GDB: \"" + path + "\" must name a personal geodatabase file ending in .mdb or .gpkg");
    name.resize(name.size() - extensionTyped.size());
    // The table functions below get the folder and the name without its extension, so the
    // extension typed by the user is held here and must stay in force while they run.
    const GeodatabaseExtensionScope extension(extensionTyped);
    if (!TableExists(folder, name, o.table))
        throw UsageError("TABLE: \"" + path + "\" has no table \"" + o.table + "\"");
    auto table = OpenMdbTable(folder, name, o.table);
    if (!table) throw UsageError("TABLE: \"" + o.table + "\" in \"" + path + "\" does not open");

    // The order is fixed as feature ID, type, date, value, the same as in --fields, and the row
    // loop relies on it. -1 stands for a field not found.
    int f[4] = {-1, -1, -1, -1};
    if (o.fields) {
        for (int i = 0; i < 4; ++i) {
            f[i] = FindFieldIndex(*table, (*o.fields)[static_cast<std::size_t>(i)]);
            if (f[i] < 0)
                throw UsageError("--fields: \"" + o.table + "\" has no field \"" + (*o.fields)[static_cast<std::size_t>(i)] + "\"");
        }
    } else if (!GetTSFields(folder, name, o.table, f[0], f[1], f[2], f[3])) {
        throw UsageError("TABLE: \"" + o.table + "\" has not the fields FeatureID, TSTypeID, TSDateTime and TSValue "
                         "of a time series table; name its fields with --fields FEATUREID,TYPE,DATE,VALUE");
    }

    // Totals of one series. rows is always nulls plus valued. days is a set, so several rows on
    // one day count as one day.
    struct Summary {
        std::int64_t rows = 0, nulls = 0, valued = 0;
        double sum = 0;
        std::set<std::int64_t> days;
        std::optional<Date> first, last;
    };
    // Keyed by feature ID and type identifier as numbers, so that 9 comes before 10; Null first.
    using Key = std::optional<std::int64_t>;
    // Numbers are rounded to whole ones, so an ID stored as the double 9.0 falls in the same group
    // as the integer 9. A value that is not a number shares the empty key with Null.
    const auto key = [](const Value& v) -> Key {
        if (const auto n = numberOf(v)) return static_cast<std::int64_t>(std::llround(*n));
        return std::nullopt;
    };
    std::map<std::pair<Key, Key>, Summary> groups;
    auto cursor = table->search();
    for (auto row = cursor->nextRow(); row; row = cursor->nextRow()) {
        // The first row of a pair creates its Summary with zero counts. The references stay valid
        // while the map grows.
        auto& s = groups[{key(row->value(f[0])), key(row->value(f[1]))}];
        ++s.rows;
        // A row without a readable date still counts in rows and in the mean; it only leaves the
        // days, the first and the last date alone.
        if (const auto day = dateOf(row->value(f[2]))) {
            s.days.insert(dayNumber(*day));
            if (!s.first || *day < *s.first) s.first = day;
            if (!s.last || *s.last < *day) s.last = day;
        }
        if (const auto value = numberOf(row->value(f[3]))) {
            s.sum += *value;
            ++s.valued;
        } else {
            ++s.nulls;
        }
    }
    // Days between the first and last date, both included, less the distinct days present. Rows on
    // 1, 2 and 5 January give 5 - 1 + 1 - 3 = 2. first and last are set by the same row, so
    // testing first covers both.
    const auto gaps = [](const Summary& s) -> std::int64_t {
        if (!s.first) return 0;
        return dayNumber(*s.last) - dayNumber(*s.first) + 1 - static_cast<std::int64_t>(s.days.size());
    };

    if (o.json) {
        Json doc;
        doc["geodatabase"] = path;
        doc["table"] = o.table;
        Json list = Json::array();
        for (const auto& [ids, s] : groups) {
            Json j;
            j["featureId"] = ids.first ? Json(*ids.first) : Json();
            j["typeId"] = ids.second ? Json(*ids.second) : Json();
            j["rows"] = s.rows;
            j["days"] = static_cast<std::int64_t>(s.days.size());
            j["first"] = s.first ? Json(isoDateText(*s.first)) : Json();
            j["last"] = s.last ? Json(isoDateText(*s.last)) : Json();
            j["withoutValue"] = s.nulls;
            j["missingDays"] = gaps(s);
            // The mean is taken over the rows that have a value, not over all rows, and is null
            // when there are none, which also avoids dividing by zero.
            j["mean"] = s.valued ? Json(s.sum / static_cast<double>(s.valued)) : Json();
            list.push_back(j);
        }
        doc["series"] = list;
        out << doc.dump(2) << "\n";
        return;
    }
    const auto idText = [](const Key& k) { return k ? std::to_string(*k) : std::string("(Null)"); };
    TextTable text({"FEATUREID", "TSTYPEID", "ROWS", "DAYS", "FIRST", "LAST", "NO VALUE", "MISSING", "MEAN"});
    for (const auto& [ids, s] : groups) {
        // The point is the decimal separator whatever the locale.
        char mean[64] = "-";
        // std::to_chars writes no terminator, so one byte of the buffer is held back for the '\0'
        // put at the returned end. A mean of 2.5 prints as 2.500, and a series without values
        // keeps the "-".
        if (s.valued) *std::to_chars(mean, mean + sizeof mean - 1, s.sum / static_cast<double>(s.valued),
                                     std::chars_format::fixed, 3).ptr = '\0';
        text.addRow({idText(ids.first), idText(ids.second), std::to_string(s.rows), std::to_string(s.days.size()), s.first ? isoDateText(*s.first) : "-",
                     s.last ? isoDateText(*s.last) : "-", std::to_string(s.nulls), std::to_string(gaps(s)), mean});
    }
    text.print(out);
    if (groups.empty()) out << "The table holds no rows.\n";
}

}  // namespace durv::cli
