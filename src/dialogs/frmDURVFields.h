// The time series field dialog: maps the four roles of a time series row (feature ID,
// time series type, timestamp, value) onto the fields of an existing table that does not
// carry the standard field names, and hands the four names back through the run state.
#pragma once

#include <memory>

#include "dialogs/pick_lists.h"
#include "gis/host.h"
#include "toolkit/form.h"

namespace durv {

class frmDURVFields : public ui::Form {
public:
    frmDURVFields();

protected:
    void onLoad() override;

private:
    void FillTableFieldCombo(const ITable& table, ui::ComboBox& list, const FieldTypeList& types,
                             const NameList* excluded, const NameList* preferred);
    bool HasDuplicateFields() const;
    void applyOKRule();

    void cmdOKClick();
    void cmdCancelClick();
    void cmdHelpClick();

    // The table whose fields are listed; none when it did not open.
    std::shared_ptr<ITable> table_;

public:
    // The controls, public as a form's controls are: scripts and tests reach them by member,
    // so that a renamed control does not compile rather than fail at run time.
    ui::Label& Label1 = add<ui::Label>("Label1", "Select Feature ID Field", ui::Rect{240, 240, 2775, 252}, 1);
    ui::ComboBox& cboFld1 = add<ui::ComboBox>("cboFld1", ui::Rect{240, 480, 2895, 315}, 0);
    ui::Label& Label2 = add<ui::Label>("Label2", "Select Time Series Type Field", ui::Rect{240, 1080, 2775, 255}, 2);
    ui::ComboBox& cboFld2 = add<ui::ComboBox>("cboFld2", ui::Rect{240, 1320, 2895, 315}, 7);
    ui::Label& Label3 = add<ui::Label>("Label3", "Select Timestamp Field", ui::Rect{240, 1920, 2775, 255}, 3);
    ui::ComboBox& cboFld3 = add<ui::ComboBox>("cboFld3", ui::Rect{240, 2160, 2895, 315}, 8);
    ui::Label& Label4 = add<ui::Label>("Label4", "Select Time Series Value Field", ui::Rect{240, 2760, 2775, 255}, 4);
    ui::ComboBox& cboFld4 = add<ui::ComboBox>("cboFld4", ui::Rect{240, 3000, 2895, 315}, 9);
    ui::CommandButton& cmdOK = add<ui::CommandButton>("cmdOK", "OK", ui::Rect{240, 3480, 735, 495}, 5);
    ui::CommandButton& cmdCancel = add<ui::CommandButton>("cmdCancel", "Cancel", ui::Rect{1260, 3480, 735, 495}, 6);
    ui::CommandButton& cmdHelp = add<ui::CommandButton>("cmdHelp", "Help", ui::Rect{2280, 3480, 735, 495}, 10);
};

}  // namespace durv
