// The time series field dialog.
#include "dialogs/frmDURVFields.h"

#include "dialogs/dialog_errors.h"
#include "dialogs/frmHelpDURVFields.h"
#include "gis/modUtilsGeneral.h"
#include "runstate/modGlobals.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {
// The candidate lists of the four roles: the host's field type codes and the preferred names.
const FieldTypeList kFeatureIdTypes = {FieldType::Integer};
const NameList kPreferredFeatureIdNames = {"FeatureID"};
const FieldTypeList kTypeIdTypes = {FieldType::Integer};
const NameList kPreferredTypeIdNames = {"TSTypeID", "TSType", "Type"};
const FieldTypeList kTimestampTypes = {FieldType::Date};
const NameList kPreferredTimestampNames = {"TSDateTime", "TimeStamp"};
const FieldTypeList kValueTypes = {FieldType::Double};
const NameList kPreferredValueNames = {"TSValue", "Value"};
}  // namespace

frmDURVFields::frmDURVFields() : ui::Form("frmDURVFields", "Choose Fields", 3408, 4092) {
    cmdOK.onClick = [this] { cmdOKClick(); };
    cmdCancel.onClick = [this] { cmdCancelClick(); };
    cmdHelp.onClick = [this] { cmdHelpClick(); };
}

void frmDURVFields::onLoad() {
    try {
        setEnabled(true);

        // The period dialog stored the geodatabase folder, its name and the table name.
        table_ = OpenMdbTable(element(g_strInputs, 7), element(g_strInputs, 8), element(g_strInputs, 10));
        if (table_) {
            FillTableFieldCombo(*table_, cboFld1, kFeatureIdTypes, nullptr, &kPreferredFeatureIdNames);
            FillTableFieldCombo(*table_, cboFld2, kTypeIdTypes, nullptr, &kPreferredTypeIdNames);
            FillTableFieldCombo(*table_, cboFld3, kTimestampTypes, nullptr, &kPreferredTimestampNames);
            FillTableFieldCombo(*table_, cboFld4, kValueTypes, nullptr, &kPreferredValueNames);
        }
        applyOKRule();
    } catch (const HostError& e) {
        // The dialog shows what the lists hold so far; OK keeps the state it had.
        showFormLoadError(e);
    }
}

void frmDURVFields::FillTableFieldCombo(const ITable& table, ui::ComboBox& list, const FieldTypeList& types,
                                        const NameList* excluded, const NameList* preferred) {
    fillFieldList(list, table.fields(), types, excluded, preferred);
}

bool frmDURVFields::HasDuplicateFields() const {
    const std::string f1 = cboFld1.text(), f2 = cboFld2.text(), f3 = cboFld3.text(), f4 = cboFld4.text();
    return f1 == f3 || f1 == f2 || f1 == f4 || f2 == f3 || f2 == f4 || f3 == f4;
}

void frmDURVFields::applyOKRule() {
    cmdOK.setEnabled(cboFld1.listCount() > 0 && cboFld2.listCount() > 0 && cboFld3.listCount() > 0 &&
                     cboFld4.listCount() > 0);
}

void frmDURVFields::cmdOKClick() {
    if (HasDuplicateFields()) {
        ui::MsgBox("You may not select the same field more than once.  Please select unique fields.", ui::Icon::None,
                   "Must select unique fields");
        return;
    }
    // The period dialog reads the four names back at once and then stores its own record.
    g_strInputs = {cboFld1.text(), cboFld2.text(), cboFld3.text(), cboFld4.text()};
    g_blnCancel = false;
    unload();
}

void frmDURVFields::cmdCancelClick() {
    g_blnCancel = true;
    hide();
}

void frmDURVFields::cmdHelpClick() {
    ui::form<frmHelpDURVFields>().showModal();
    ui::releaseForm<frmHelpDURVFields>();
}

}  // namespace durv
