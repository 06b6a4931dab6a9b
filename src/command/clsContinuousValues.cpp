// The continuous values command's click: the parameter asked for, then the run of its record.
#include "command/clsContinuousValues.h"

#include "command/series_command.h"
#include "dialogs/frmContinuousValues.h"
#include "runstate/modGlobals.h"

namespace durv {

void clsContinuousValues::OnClick() {
    if (!pApp) throwObjectNotSet();
    const auto chosen = askForSeries<frmContinuousValues>();
    if (!chosen) return;  // cancelled: nothing asked, nothing run
    runChosenSeries(*chosen);
}

}  // namespace durv
