// The continuous values dialog of "Get Continuous Values...": which parameter's continuous
// record (the readings of every 15 minutes or so, each at its instant) to download. Its OK
// leaves the choice for the run that follows with the dialogs of "Get DURV Data".
#pragma once

#include <optional>

#include "retrieval/series_choice.h"
#include "toolkit/form.h"

namespace durv {

class frmContinuousValues : public ui::Form {
public:
    frmContinuousValues();

    // The continuous series chosen by the last OK; nothing after Cancel.
    const std::optional<SeriesChoice>& chosen() const { return chosen_; }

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
    ui::Label& lblRecord = add<ui::Label>(
        "lblRecord", "Every reading at its time (UTC); the period is asked in windows of three years at most",
        ui::Rect{240, 1000, 3855, 500}, 2);
    ui::CommandButton& cmdOK = add<ui::CommandButton>("cmdOK", "OK", ui::Rect{2040, 1680, 975, 495}, 3);
    ui::CommandButton& cmdCancel = add<ui::CommandButton>("cmdCancel", "Cancel", ui::Rect{3120, 1680, 975, 495}, 4);
};

}  // namespace durv
