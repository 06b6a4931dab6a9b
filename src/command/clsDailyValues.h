// clsDailyValues: the "Get Daily Values..." command beside "Get DURV Data" on the DURV toolbar
// and menu. Its click first asks which daily series to download (the daily values dialog:
// parameter and statistic), then runs the dialogs and the download of "Get DURV Data" with
// that choice: the series' own TSType row, unit check and rows.
#pragma once

#include "command/clsDURV.h"

namespace durv {

class clsDailyValues : public clsDURV {
public:
    std::string Name() const override { return "DURV_GetDailyValues"; }
    std::string Caption() const override { return "Get Daily Values\u2026"; }
    std::string Tooltip() const override { return "Get another daily series of the gages from the web"; }
    std::string Message() const override {
        return "Choose a parameter and a statistic of the day, then retrieve that series like Get DURV Data";
    }

    void OnClick() override;
};

}  // namespace durv
