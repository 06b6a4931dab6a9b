// The daily values dialog.
#include "dialogs/frmDailyValues.h"

namespace durv {

frmDailyValues::frmDailyValues() : ui::Form("frmDailyValues", "Get Daily Values", 4428, 2892) {
    cmdOK.onClick = [this] { cmdOKClick(); };
    cmdCancel.onClick = [this] { cmdCancelClick(); };
}

std::string frmDailyValues::parameterText(const KnownParameter& parameter) {
    return std::string(parameter.code) + "  " + parameter.name + " (" + parameter.serviceUnit + ")";
}

std::string frmDailyValues::statisticText(const KnownStatistic& statistic) {
    return std::string(statistic.code) + "  " + statistic.name;
}

void frmDailyValues::onLoad() {
    chosen_.reset();
    cboParameter.clear();
    for (const auto& p : knownParameters()) cboParameter.addItem(parameterText(p));
    cboStatistic.clear();
    for (const auto& s : knownStatistics()) cboStatistic.addItem(statisticText(s));
    // The daily mean discharge, as "Get DURV Data" asks, is preselected.
    const SeriesChoice standard;
    for (int i = 0; i < cboParameter.listCount(); ++i)
        if (knownParameters()[static_cast<std::size_t>(i)].code == standard.parameterCode) cboParameter.setListIndex(i);
    for (int i = 0; i < cboStatistic.listCount(); ++i)
        if (knownStatistics()[static_cast<std::size_t>(i)].code == standard.statisticCode) cboStatistic.setListIndex(i);
}

void frmDailyValues::cmdOKClick() {
    const int p = cboParameter.listIndex(), s = cboStatistic.listIndex();
    if (p < 0 || s < 0) return;  // both lists always hold a choice
    chosen_ = SeriesChoice(knownParameters()[static_cast<std::size_t>(p)], knownStatistics()[static_cast<std::size_t>(s)]);
    hide();
}

void frmDailyValues::cmdCancelClick() {
    chosen_.reset();
    hide();
}

}  // namespace durv
