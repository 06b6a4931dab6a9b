// Opening, creating and checking the run's time series table.
#include "command/run_table.h"

#include "command/continuous_run.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "timeseries/modMorvane.h"
#include "toolkit/toolkit.h"

namespace durv {

// Gives the run its time series table and remembers what later steps need from it. open() keeps
// the handle in table_, so further calls return at once, and fills in the row count and code field
// that the accessors hand out. indexIfNew() depends on created_, which open() sets only after
// making the table. check() opens an existing table just to see that it can, and leaves table_
// unset.
void RunTable::check() {
    run_.step = "12";
    const InputRecord& inputs = run_.inputs;
    if (!inputs.databaseExists || !inputs.tableExists) return;
    if (!OpenMdbTable(inputs.folder, inputs.databaseName, inputs.tableName))
        ui::MsgBox(joinPath(joinPath(inputs.folder, inputs.databaseName), inputs.tableName) + " could not be opened.",
                   ui::Icon::None, kTableCreationErrorTitle);
}

bool RunTable::open() {
    if (table_) return true;
    InputRecord& inputs = run_.inputs;
    if (inputs.tableExists) {
        table_ = OpenMdbTable(inputs.folder, inputs.databaseName, inputs.tableName);
        if (!table_) {
            ui::MsgBox(joinPath(joinPath(inputs.folder, inputs.databaseName), inputs.tableName) +
                           " could not be opened.",
                       ui::Icon::None, kTableCreationErrorTitle);
            // table_ is still null here, so a later call tries the opening again.
            return false;
        }
        // What was there before the run, so that a cancel can say how many rows it kept.
        rowsBefore_ = table_->rowCount();
        codeField_ = findCodeField(table_->fields());
        return true;
    }
    table_ = MakeTSTable(inputs.tableName, inputs.folder, inputs.databaseName, run_.settings.keepCodes,
                         isContinuousRun(run_));
    if (!table_) {
        ui::MsgBox(inputs.tableName + " could not be created.", ui::Icon::None, kTableCreationErrorTitle);
        return false;
    }
    // Written to the run's shared inputs: from here on the other steps treat the table as an
    // existing one.
    inputs.tableExists = true;
    created_ = true;
    // No existing table supplied these positions, so they are set to match the new table;
    // indexIfNew passes the first three on.
    inputs.featureIdField = 1;
    inputs.typeField = 2;
    inputs.dateField = 3;
    inputs.valueField = 4;
    codeField_ = findCodeField(table_->fields());
    return true;
}

void RunTable::indexIfNew() {
    // Update runs are left out because UpdatePlanner ensures the index itself when it first gets
    // the series store.
    if (!isContinuousRun(run_) || !created_ || !table_ || run_.settings.update) return;
    run_.step = "Error Indexing Table";
    const InputRecord& inputs = run_.inputs;
    if (auto store = table_->seriesStore({inputs.featureIdField, inputs.typeField, inputs.dateField, codeField_}))
        store->ensureSeriesIndex();
}

}  // namespace durv
