// The gage layer dialog, loaded on a map with the headless toolkit and cancelled.
#include "cli/gage_layer_probe.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "cli/command_table.h"
#include "dialogs/frmDURVLayers.h"
#include "command/input_record.h"
#include "gis/modUtilsGeneral.h"
#include "platform/gdal/ogr_handles.h"
#include "platform/scripted/scripted_toolkit.h"
#include "runstate/modGlobals.h"
#include "toolkit/control.h"
#include "toolkit/form.h"

namespace durv::cli {

namespace {

using ui::ComboBox;

// Copies the texts out of the list, so the result stays usable after the form that owns the combo
// box has been cleared.
std::vector<std::string> entries(const ComboBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.listCount(); ++i) out.push_back(list.list(i));
    return out;
}

// Ends a refusal message with the names the dialog does have. For Gages and Wells it gives: it
// offers "Gages", "Wells". The separator goes before each name but the first.
std::string offeredText(const std::vector<std::string>& names) {
    if (names.empty()) return "it offers none";
    std::string text = "it offers ";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text;
}

}  // namespace

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The handlers registered here fill view and refusal by reference, and the code after showModal
// reads them. The dialog decides what is offered and preselected; no rule about layers or fields
// is repeated here.
DialogView probeGageLayerDialog(HostSession& host, const ListingOptions& o) {
    DialogView view;
    platform::scripted::ScriptedToolkit toolkit;
    toolkit.onMessage([&](const ui::MessageBoxRequest& m) { view.loadError = m.prompt; });
    // A refused option is noted here and thrown only after showModal has returned, so the form
    // still gets its Cancel click.
    std::optional<std::string> refusal;
    toolkit.onForm<frmDURVLayers>([&](frmDURVLayers& form) {
        auto& layers = form.cboLyr1;
        auto& siteFields = form.cboLyr1Fld1;
        auto& idFields = form.cboLyr1Fld2;
        view.layers = entries(layers);
        // The layer is picked before the fields, whose lists and messages refer to the chosen
        // layer. The first refusal skips the later picks, so one error is reported even when
        // several options are wrong.
        if (o.layer && !layers.userPick(*o.layer))
            refusal = "--layer: \"" + *o.layer + "\" is not a point layer of the map; " + offeredText(view.layers);
        if (!refusal && o.siteField && !siteFields.userPick(*o.siteField))
            refusal = "--site-field: \"" + *o.siteField + "\" is not a long integer or text field of \"" +
                      layers.text() + "\"; " + offeredText(entries(siteFields));
        if (!refusal && o.idField && !idFields.userPick(*o.idField))
            refusal = "--id-field: \"" + *o.idField + "\" is not a long integer or text field of \"" + layers.text() +
                      "\"; " + offeredText(entries(idFields));
        // Read after the picks: each selection is the option's value where one was given, and the
        // dialog's own preselection otherwise.
        view.layer = layers.text();
        view.siteFields = entries(siteFields);
        view.idFields = entries(idFields);
        view.siteField = siteFields.text();
        view.idField = idFields.text();
        form.cmdCancel.userClick();
    });
    ui::FormRegistry::instance().clear();
    pApp = host.application();
    // Clears the forms and pApp on every way out, the throws below included. It is declared after
    // the toolkit, so it is destroyed first and the forms go while the toolkit still exists.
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
    // A failure of the toolkit is reported ahead of a refusal, and as a runtime_error, because it
    // is not a mistake in the command line. A load error is not thrown: the caller finds it in
    // view.loadError.
    if (toolkit.failure()) throw std::runtime_error("the gage layer dialog could not be read: " + *toolkit.failure());
    if (refusal) throw UsageError(*refusal);
    return view;
}

int listMap(const ListingOptions& options, std::ostream& out,
            void (*list)(HostSession& host, const ListingOptions& options, std::ostream& out)) {
    // Must come before the session: the open options have to be set when the map is opened, and
    // reverse destruction keeps them until the session has closed.
    const OpenOptionsScope openOptions(options);
    HostSession host(options.source, std::nullopt);
    list(host, options, out);
    return kExitSuccess;
}

OpenOptionsScope::OpenOptionsScope(const ListingOptions& options) {
    scope_.set(platform::gdal::setVectorOpenOptions, options.openOptions);
}

ApplicationInstalled::ApplicationInstalled(HostSession& host) { pApp = host.application(); }

// Empties pApp and does not restore an earlier value, so these scopes must follow one another and
// not nest. gagesOfLayer keeps to this by calling gageLayer, which has its own scope, before it
// creates one.
ApplicationInstalled::~ApplicationInstalled() { pApp.reset(); }

std::shared_ptr<IFeatureLayer> gageLayer(HostSession& host, const DialogView& view, const std::string& source) {
    if (view.layer.empty()) throw UsageError("MAP: \"" + source + "\" has no point layer of gages the dialog can offer");
    const ApplicationInstalled installed(host);
    auto layer = FindLayerByName(view.layer);
    if (!layer) throw UsageError("--layer: \"" + view.layer + "\" is not in the map");
    return layer;
}

std::vector<GageOfLayer> gagesOfLayer(HostSession& host, const ListingOptions& o, const DialogView& view, bool& selected) {
    const auto layer = gageLayer(host, view, o.source);
    if (view.siteField.empty() || view.idField.empty())
        throw UsageError("--layer: \"" + view.layer + "\" has no long integer or text field to choose");
    const ApplicationInstalled installed(host);
    // The selection is made before the cursor is opened, so that the cursor can follow it. A
    // filter the host rejects becomes a UsageError that names --select.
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
    // Fills cursor, count and the caller's selected flag together.
    OpenLayerCursor(*layer, cursor, count, selected);

    std::vector<GageOfLayer> rows;
    std::int64_t position = 0;
    // With a count of zero the cursor is not touched and the result is empty.
    for (auto feature = count ? cursor->nextRow() : nullptr; feature; feature = cursor->nextRow()) {
        // The position rises for skipped features too, so numbers run from 1 without gaps and a
        // skipped row keeps its place in the order.
        GageOfLayer r{++position, feature->oid(), {}, {}, {}};
        const Value site = feature->value(siteIndex);
        const Value id = feature->value(idIndex);
        if (isNull(site) || isNull(id)) {
            r.skipped = isNull(site) ? "the site number is Null" : "the feature ID is Null";
            if (isNull(site) && isNull(id)) r.skipped = "the site number and the feature ID are Null";
        } else {
            // The site number is stored before the feature ID is converted, so a row whose ID is
            // refused still shows it. A number such as 1646500 becomes 01646500.
            r.site = zeroFillSiteNumber(valueText(site));
            try {
                r.id = std::to_string(featureIdFromValue(id));
            } catch (const HostError& e) {
                // The listing notes where a run would stop, then goes on with the remaining
                // features.
                r.skipped = "the run would stop here: the feature ID \"" + valueText(id) + "\" " + e.description();
            }
        }
        rows.push_back(r);
    }
    return rows;
}

}  // namespace durv::cli
