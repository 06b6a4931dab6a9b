// The gage layer dialog, loaded on a map with the headless toolkit and cancelled.
#include "cli/gage_layer_probe.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "cli/command_table.h"
#include "dialogs/frmDURVLayers.h"
#include "gis/modUtilsGeneral.h"
#include "platform/scripted/scripted_toolkit.h"
#include "runstate/modGlobals.h"
#include "toolkit/control.h"
#include "toolkit/form.h"

namespace durv::cli {

namespace {

using ui::ComboBox;

std::vector<std::string> entries(const ComboBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.listCount(); ++i) out.push_back(list.list(i));
    return out;
}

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

DialogView probeGageLayerDialog(HostSession& host, const ListingOptions& o) {
    DialogView view;
    platform::scripted::ScriptedToolkit toolkit;
    toolkit.onMessage([&](const ui::MessageBoxRequest& m) { view.loadError = m.prompt; });
    std::optional<std::string> refusal;
    toolkit.onForm<frmDURVLayers>([&](frmDURVLayers& form) {
        auto& layers = form.cboLyr1;
        auto& siteFields = form.cboLyr1Fld1;
        auto& idFields = form.cboLyr1Fld2;
        view.layers = entries(layers);
        if (o.layer && !layers.userPick(*o.layer))
            refusal = "--layer: \"" + *o.layer + "\" is not a point layer of the map; " + offeredText(view.layers);
        if (!refusal && o.siteField && !siteFields.userPick(*o.siteField))
            refusal = "--site-field: \"" + *o.siteField + "\" is not a long integer or text field of \"" +
                      layers.text() + "\"; " + offeredText(entries(siteFields));
        if (!refusal && o.idField && !idFields.userPick(*o.idField))
            refusal = "--id-field: \"" + *o.idField + "\" is not a long integer or text field of \"" + layers.text() +
                      "\"; " + offeredText(entries(idFields));
        view.layer = layers.text();
        view.siteFields = entries(siteFields);
        view.idFields = entries(idFields);
        view.siteField = siteFields.text();
        view.idField = idFields.text();
        form.cmdCancel.userClick();
    });
    ui::FormRegistry::instance().clear();
    pApp = host.application();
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
    if (toolkit.failure()) throw std::runtime_error("the gage layer dialog could not be read: " + *toolkit.failure());
    if (refusal) throw UsageError(*refusal);
    return view;
}

ApplicationInstalled::ApplicationInstalled(HostSession& host) { pApp = host.application(); }

ApplicationInstalled::~ApplicationInstalled() { pApp.reset(); }

std::shared_ptr<IFeatureLayer> gageLayer(HostSession& host, const DialogView& view, const std::string& source) {
    if (view.layer.empty()) throw UsageError("MAP: \"" + source + "\" has no point layer of gages the dialog can offer");
    const ApplicationInstalled installed(host);
    auto layer = FindLayerByName(view.layer);
    if (!layer) throw UsageError("--layer: \"" + view.layer + "\" is not in the map");
    return layer;
}

}  // namespace durv::cli
