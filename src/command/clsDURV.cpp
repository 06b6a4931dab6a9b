// The command's creation and click.
#include "command/clsDURV.h"

#include "command/retrieval_run.h"
#include "dialogs/frmDURVLayers.h"
#include "runstate/modGlobals.h"
#include "toolkit/form.h"

namespace durv {

void clsDURV::OnCreate(std::shared_ptr<IApplication> hook) {
    if (!hook) throwObjectNotSet();
    pApp = std::move(hook);
    // hook is empty after the move above, so the dialog must be given pApp.
    ui::form<frmDURVLayers>().Application(pApp);
}

void clsDURV::OnClick() { RetrievalRun(observer_, settings_).execute(); }

void clsDURV::runChosenSeries(const SeriesChoice& series) {
    // A copy, so the choice lasts for this run only and settings_ stays as it was for later
    // clicks.
    RunSettings run = settings_;
    run.series = series;
    run.seriesChosen = true;
    RetrievalRun(observer_, run).execute();
}

}  // namespace durv
