// clsContinuousValues: the "Get Continuous Values..." command beside "Get DURV Data" on the
// DURV toolbar and menu. Its click first asks which parameter's continuous record to download
// (the continuous values dialog), then runs the dialogs and the download of "Get DURV Data"
// with that series through the features interface's collection `continuous`: one row per
// reading at its instant, in a table whose date field holds the time of day.
#pragma once

#include "command/clsDURV.h"

namespace durv {

class clsContinuousValues : public clsDURV {
public:
    std::string Name() const override { return "DURV_GetContinuousValues"; }
    std::string Caption() const override { return "Get Continuous Values\u2026"; }
    std::string Tooltip() const override { return "Get the gages' continuous record (every 15 minutes) from the web"; }
    std::string Message() const override {
        return "Choose a parameter, then retrieve its instantaneous readings like Get DURV Data";
    }

    void OnClick() override;
};

}  // namespace durv
