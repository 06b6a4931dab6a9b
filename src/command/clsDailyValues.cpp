// The daily values command's click: the series asked for, then the run with it.
#include "command/clsDailyValues.h"

#include "command/series_command.h"
#include "dialogs/frmDailyValues.h"
#include "runstate/modGlobals.h"

namespace durv {

void clsDailyValues::OnClick() {
    if (!pApp) throwObjectNotSet();
    const auto chosen = askForSeries<frmDailyValues>();
    if (!chosen) return;  // cancelled: nothing asked, nothing run
    runChosenSeries(*chosen);
}

}  // namespace durv
