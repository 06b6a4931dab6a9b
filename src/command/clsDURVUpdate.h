// clsDURVUpdate: the "Update DURV Data" command, beside "Get DURV Data" on the DURV toolbar
// and menu. Its click brings the time series table chosen in the table of contents up to
// date: it repeats the table's last run of each series recorded in DURV_Runs (gage layer,
// fields, selection, period start, series, type identifier) with a new end day, one run per
// series, through the same download window, progress dialogs and report. Without a recorded run it says so and offers the dialogs.
#pragma once

#include "command/clsDURV.h"

namespace durv {

class clsDURVUpdate : public clsDURV {
public:
    std::string Name() const override { return "DURV_UpdateDURVData"; }
    std::string Caption() const override { return "Update DURV Data"; }
    std::string Tooltip() const override { return "Bring the chosen time series table up to date"; }
    std::string Message() const override {
        return "Repeat the last run into the time series table chosen in the table of contents, up to a new end day";
    }

    void OnClick() override;
};

}  // namespace durv
