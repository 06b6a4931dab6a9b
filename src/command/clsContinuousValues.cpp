// The continuous values command's click: the parameter asked for, then the run of its record.
#include "command/clsContinuousValues.h"

#include "command/retrieval_run.h"
#include "dialogs/frmContinuousValues.h"
#include "runstate/modGlobals.h"
#include "toolkit/form.h"

namespace durv {

void clsContinuousValues::OnClick() {
    if (!pApp) throwObjectNotSet();
    ui::unloadForm<frmContinuousValues>();
    auto& dialog = ui::form<frmContinuousValues>();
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
