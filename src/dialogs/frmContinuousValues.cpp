// The continuous values dialog.
#include "dialogs/frmContinuousValues.h"

#include "dialogs/frmDailyValues.h"

namespace durv {

frmContinuousValues::frmContinuousValues() : ui::Form("frmContinuousValues", "Get Continuous Values", 4428, 2652) {
    cmdOK.onClick = [this] { cmdOKClick(); };
    cmdCancel.onClick = [this] { cmdCancelClick(); };
}

void frmContinuousValues::onLoad() {
    chosen_.reset();
    cboParameter.clear();
    for (const auto& p : knownParameters()) cboParameter.addItem(frmDailyValues::parameterText(p));
    // Discharge, the series of "Get DURV Data", is preselected.
    const SeriesChoice standard;
    for (int i = 0; i < cboParameter.listCount(); ++i)
        if (knownParameters()[static_cast<std::size_t>(i)].code == standard.parameterCode) cboParameter.setListIndex(i);
}

void frmContinuousValues::cmdOKClick() {
    const int p = cboParameter.listIndex();
    if (p < 0) return;  // the list always holds a choice
    chosen_ = continuousSeries(knownParameters()[static_cast<std::size_t>(p)]);
    hide();
}

void frmContinuousValues::cmdCancelClick() {
    chosen_.reset();
    hide();
}

}  // namespace durv
