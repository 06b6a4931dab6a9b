// The gage layer dialog.
#include "dialogs/frmDURVLayers.h"

#include "dialogs/dialog_errors.h"
#include "dialogs/frmDURVinputs.h"
#include "dialogs/frmHelpDURVLayers.h"
#include "gis/modUtilsGeneral.h"
#include "runstate/modGlobals.h"

namespace durv {

namespace {
// The candidate lists: the host's feature type, shape type and field type codes, and names.
const std::vector<int> kLayerFeatureTypes = {esriFTSimple, esriFTSimpleJunction};
// Applies to simple feature classes only; FillLayerCombo offers simple junction classes without
// looking at their shape.
const std::vector<int> kLayerShapeTypes = {esriGeometryPoint};
const NameList kPreferredLayerNames = {"MonitoringPoint", "Gages", "Stations",
                                       "USGS_Gages", "StreamGages", "HydroJunction"};
const FieldTypeList kSiteFieldTypes = {FieldType::Integer, FieldType::String};
const NameList kSiteFieldExclusions = {"NextDownID", "NextDownstream"};
const NameList kPreferredSiteFieldNames = {"HydroCode", "LocationID", "GageID"};
const FieldTypeList kFeatureIdFieldTypes = {FieldType::Integer, FieldType::String};
const NameList kFeatureIdFieldExclusions = {"NextDownID", "NextDownstream"};
const NameList kPreferredFeatureIdFieldNames = {"HydroID"};
}  // namespace

frmDURVLayers::frmDURVLayers() : ui::Form("frmDURVLayers", "DURV Data Retrieval", 3408, 3648) {
    cboLyr1.onClick = [this] { cboLyr1Click(); };
    cmdOK.onClick = [this] { cmdOKClick(); };
    cmdCancel.onClick = [this] { cmdCancelClick(); };
    cmdHelp.onClick = [this] { cmdHelpClick(); };
}

// The layer list is filled first because the field lists are read from the layer it has selected.
// Without an application set beforehand, FillLayerCombo throws and the user sees the form load
// error.
void frmDURVLayers::onLoad() {
    try {
        setEnabled(true);
        FillLayerCombo(cboLyr1, kLayerFeatureTypes, &kLayerShapeTypes, nullptr, &kPreferredLayerNames);
        // With no layer to offer there is no name to look up; the field lists are skipped and the
        // OK rule turns OK off.
        if (cboLyr1.listCount() > 0) fillFieldLists();
        applyOKRule();
    } catch (const HostError& e) {
        // The dialog shows what the lists hold so far; OK keeps the state it had.
        showFormLoadError(e);
    }
}

// Lets go of the host application, so Application must be called again before the form is loaded
// another time.
void frmDURVLayers::onUnload() { application_.reset(); }

void frmDURVLayers::FillLayerCombo(ui::ComboBox& list, const std::vector<int>& featureTypes,
                                   const std::vector<int>* shapeTypes, const NameList* excluded,
                                   const NameList* preferred) {
    // The application, document and map are checked before the list is cleared, so a failure here
    // leaves its old entries in place.
    if (!application_) throwObjectNotSet();
    auto document = application_->document();
    if (!document) throwObjectNotSet();
    auto map = document->focusMap();
    if (!map) throwObjectNotSet();
    list.clear();

    auto offer = [&](const std::string& name) {
        if (!isListed(excluded, name)) list.addItem(name);
    };
    // Only the map's own layers: group layers are not entered.
    for (int i = 0; i < map->layerCount(); ++i) {
        auto layer = map->layer(i);
        // The raw pointer is valid only while the layer variable of this pass holds the object.
        auto* featureLayer = dynamic_cast<IFeatureLayer*>(layer.get());
        if (!featureLayer) continue;
        auto featureClass = featureLayer->featureClass();
        // A feature layer without a feature class ends the whole fill instead of being passed
        // over; names offered before it stay in the list.
        if (!featureClass) throwObjectNotSet();
        for (int featureType : featureTypes) {
            if (featureClass->featureType() != featureType) continue;
            // A simple class must also match a listed shape, so a simple line layer is left out; a
            // null shape list would let every simple class through.
            if (featureType == esriFTSimple && shapeTypes) {
                for (int shapeType : *shapeTypes)
                    if (featureClass->shapeType() == shapeType) offer(layer->name());
            } else {
                offer(layer->name());
            }
        }
    }
    // Chosen last, when all candidate names are in the list.
    applyDefaultChoice(list, preferred);
}

void frmDURVLayers::FillFieldCombo(IFeatureLayer& layer, ui::ComboBox& list, const FieldTypeList& types,
                                   const NameList* excluded, const NameList* preferred) {
    auto featureClass = layer.featureClass();
    if (!featureClass) throwObjectNotSet();
    fillFieldList(list, featureClass->fields(), types, excluded, preferred);
}

void frmDURVLayers::fillFieldLists() {
    // The layer is found again by its displayed name, not by its position in the list.
    auto layer = FindLayerByName(cboLyr1.text());
    if (!layer) throwObjectNotSet();
    // The site list is filled before the feature ID list, so a failure in the second leaves the
    // first one renewed.
    FillFieldCombo(*layer, cboLyr1Fld1, kSiteFieldTypes, &kSiteFieldExclusions, &kPreferredSiteFieldNames);
    FillFieldCombo(*layer, cboLyr1Fld2, kFeatureIdFieldTypes, &kFeatureIdFieldExclusions,
                   &kPreferredFeatureIdFieldNames);
}

void frmDURVLayers::applyOKRule() {
    // Tests that each list has entries, not which entry is chosen.
    cmdOK.setEnabled(cboLyr1.listCount() > 0 && cboLyr1Fld1.listCount() > 0 && cboLyr1Fld2.listCount() > 0);
}

void frmDURVLayers::cboLyr1Click() {
    if (cboLyr1.listCount() > 0) {
        try {
            fillFieldLists();
        } catch (const HostError& e) {
            // The field lists hold what was filled before the failure; the OK rule below
            // keeps OK from going on with an empty one.
            showHandlerError(e);
        }
    }
    // Runs after a failed fill too, so OK always reflects what the lists hold now.
    applyOKRule();
}

void frmDURVLayers::cmdOKClick() {
    g_strLayers = {cboLyr1.text()};
    // Element 0 is the site number field and element 1 the feature ID field; readers depend on
    // this order.
    g_strGageFields = {cboLyr1Fld1.text(), cboLyr1Fld2.text()};
    // Cancelled until the last dialog of the chain completes its own OK.
    g_blnCancel = true;
    // Hidden rather than unloaded, because the period dialog unloads this form while it loads.
    // Once showModal has been called, this handler must not touch the form's controls or members.
    hide();
    ui::form<frmDURVinputs>().showModal();
}

void frmDURVLayers::cmdCancelClick() {
    g_blnCancel = true;
    // The form stays loaded after a cancel; startDialogChain unloads it before the next run.
    hide();
}

void frmDURVLayers::cmdHelpClick() {
    ui::form<frmHelpDURVLayers>().showModal();
    ui::releaseForm<frmHelpDURVLayers>();
}

bool startDialogChain(std::shared_ptr<IApplication> app) {
    // Set before any dialog appears, so leaving the chain by any way other than its last OK counts
    // as cancelled.
    g_blnCancel = true;
    // Drops a form left over from an earlier run, so that onLoad lists the layers of the current
    // map. It must come before Application, since unloading resets the application pointer.
    ui::unloadForm<frmDURVLayers>();
    auto& layers = ui::form<frmDURVLayers>();
    layers.Application(std::move(app));
    layers.setEnabled(true);
    // Returns only after the nested dialogs have closed too, so the flag read next is the final
    // answer of the chain.
    layers.showModal();
    return !g_blnCancel;
}

}  // namespace durv
