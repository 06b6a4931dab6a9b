// The daily values dialog of "Get Daily Values...": which series of the gages to download, a
// parameter (its code, name and the service's unit) and a statistic of the day. Its OK leaves
// the choice for the run that follows with the dialogs of "Get DURV Data".
#pragma once

#include <optional>

#include "retrieval/series_choice.h"
#include "toolkit/form.h"

namespace durv {

class frmDailyValues : public ui::Form {
public:
    frmDailyValues();

    // The series chosen by the last OK; nothing after Cancel.
    const std::optional<SeriesChoice>& chosen() const { return chosen_; }

    // The pick lists' texts of a parameter and a statistic: "00065  Gage Height (ft)", "00001  Maximum".
    static std::string parameterText(const KnownParameter& parameter);
    static std::string statisticText(const KnownStatistic& statistic);

protected:
    void onLoad() override;

private:
    void cmdOKClick();
    void cmdCancelClick();

    std::optional<SeriesChoice> chosen_;

public:
    // The controls, public as a form's controls are: scripts and tests reach them by member.
    ui::Label& lblParameter = add<ui::Label>("lblParameter", "Parameter (code, name, unit)", ui::Rect{240, 240, 3855, 252}, 1);
    ui::ComboBox& cboParameter = add<ui::ComboBox>("cboParameter", ui::Rect{240, 480, 3855, 315}, 0);
    ui::Label& lblStatistic = add<ui::Label>("lblStatistic", "Statistic of the day", ui::Rect{240, 1080, 3855, 255}, 2);
    ui::ComboBox& cboStatistic = add<ui::ComboBox>("cboStatistic", ui::Rect{240, 1320, 3855, 315}, 3);
    ui::CommandButton& cmdOK = add<ui::CommandButton>("cmdOK", "OK", ui::Rect{2040, 1920, 975, 495}, 4);
    ui::CommandButton& cmdCancel = add<ui::CommandButton>("cmdCancel", "Cancel", ui::Rect{3120, 1920, 975, 495}, 5);
};

}  // namespace durv
