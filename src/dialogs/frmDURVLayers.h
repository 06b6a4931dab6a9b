// The gage layer dialog, the first dialog of a retrieval run: the point layer of the focus
// map that holds the stream gages, its site number field and its feature ID field. Its OK
// writes the three names into the run state and runs the rest of the dialog chain.
#pragma once

#include <memory>

#include "dialogs/pick_lists.h"
#include "gis/host.h"
#include "toolkit/form.h"

namespace durv {

// Starts the dialog chain as a retrieval run does: sets g_blnCancel, shows a freshly loaded
// gage layer dialog for the application modally (the other dialogs run nested inside it), and
// answers whether the chain's last OK cleared the flag.
bool startDialogChain(std::shared_ptr<IApplication> app);

class frmDURVLayers : public ui::Form {
public:
    frmDURVLayers();

    // The host application whose focus map the dialog lists; set before the dialog loads.
    void Application(std::shared_ptr<IApplication> vNewValue) { application_ = std::move(vNewValue); }

protected:
    void onLoad() override;
    void onUnload() override;

private:
    void FillLayerCombo(ui::ComboBox& list, const std::vector<int>& featureTypes, const std::vector<int>* shapeTypes,
                        const NameList* excluded, const NameList* preferred);
    void FillFieldCombo(IFeatureLayer& layer, ui::ComboBox& list, const FieldTypeList& types,
                        const NameList* excluded, const NameList* preferred);
    // Both field lists, from the layer named in cboLyr1.
    void fillFieldLists();
    void applyOKRule();

    void cboLyr1Click();
    void cmdOKClick();
    void cmdCancelClick();
    void cmdHelpClick();

    std::shared_ptr<IApplication> application_;

public:
    // The controls, public as a form's controls are: scripts and tests reach them by member,
    // so that a renamed control does not compile rather than fail at run time.
    ui::Label& Label1 = add<ui::Label>("Label1", "Select USGS Gage Station Layer", ui::Rect{240, 240, 2775, 252}, 1);
    ui::ComboBox& cboLyr1 = add<ui::ComboBox>("cboLyr1", ui::Rect{240, 600, 2895, 315}, 0);
    ui::Label& Label2 = add<ui::Label>("Label2", "Select Field for USGS Site Number", ui::Rect{240, 1200, 2775, 255}, 3);
    ui::ComboBox& cboLyr1Fld1 = add<ui::ComboBox>("cboLyr1Fld1", ui::Rect{240, 1560, 2895, 315}, 2);
    ui::Label& Label3 = add<ui::Label>("Label3", "Select Feature ID Field", ui::Rect{240, 2160, 2775, 255}, 7);
    ui::ComboBox& cboLyr1Fld2 = add<ui::ComboBox>("cboLyr1Fld2", ui::Rect{240, 2520, 2895, 315}, 8);
    ui::CommandButton& cmdOK = add<ui::CommandButton>("cmdOK", "OK", ui::Rect{240, 3120, 615, 375}, 4);
    ui::CommandButton& cmdCancel = add<ui::CommandButton>("cmdCancel", "Cancel", ui::Rect{1200, 3120, 855, 375}, 5);
    ui::CommandButton& cmdHelp = add<ui::CommandButton>("cmdHelp", "Help", ui::Rect{2400, 3120, 615, 375}, 6);
};

}  // namespace durv
