// One retrieval run: the dialog chain, the gage loop (gage_loop.h) with the update planning
// (update_planner.h) and the run's table (run_table.h), the report, the clean-up and the
// record of the run (run_recorder.h), with the step code that the error report shows.
#pragma once

#include <memory>
#include <string>

#include "command/gage_loop.h"
#include "command/run_common.h"
#include "command/run_observer.h"
#include "command/run_recorder.h"
#include "command/run_settings.h"
#include "command/run_table.h"
#include "command/update_planner.h"
#include "gis/host.h"

namespace durv {

class RetrievalRun {
public:
    // The run uses the run state's host application; `observer` may be null.
    explicit RetrievalRun(RunObserver* observer = nullptr, RunSettings settings = {});
    RetrievalRun(const RetrievalRun&) = delete;
    RetrievalRun& operator=(const RetrievalRun&) = delete;

    // The whole run. Every failure inside it ends in the error report and the clean-up;
    // only a failure of the clean-up that follows the error report leaves it.
    void execute();

private:
    bool start();    // document, map, wait cursor, dialog chain; false: cancelled
    bool prepare();  // gage layer, fields, input record, cursor; false: no features
    void addTableToMap();
    void showReport();
    void showErrorReport(const std::string& description);
    void tellCancel();
    void cleanUp();

    RunCommon run_;
    std::shared_ptr<IDocument> document_;
    std::unique_ptr<IMouseCursor> waitCursor_;
    RunTable table_{run_};
    UpdatePlanner planner_{run_, table_};
    RunRecorder recorder_{run_};
    std::unique_ptr<GageLoop> loop_;  // made when the run is prepared
};

}  // namespace durv
