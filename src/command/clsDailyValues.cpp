// The daily values command's click: the series asked for, then the run with it.
#include "command/clsDailyValues.h"

#include "command/retrieval_run.h"
#include "dialogs/frmDailyValues.h"
#include "runstate/modGlobals.h"
#include "toolkit/form.h"

namespace durv {

void clsDailyValues::OnClick() {
    if (!pApp) throwObjectNotSet();
    ui::unloadForm<frmDailyValues>();
    auto& dialog = ui::form<frmDailyValues>();
    dialog.showModal();
    const auto chosen = dialog.chosen();
    dialog.unload();
    if (!chosen) return;  // cancelled: nothing asked, nothing run
    RunSettings run = settings();
    run.series = *chosen;
    run.seriesChosen = true;
    RetrievalRun(observer(), run).execute();
}

}  // namespace durv
