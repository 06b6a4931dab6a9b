// The run's time series table: opened once per run and created at most once, with the rows it
// held before the run and its TSCode field.
#pragma once

#include <cstdint>
#include <memory>

#include "command/run_common.h"
#include "gis/host.h"

namespace durv {

class RunTable {
public:
    explicit RunTable(RunCommon& run) : run_(run) {}
    RunTable(const RunTable&) = delete;
    RunTable& operator=(const RunTable&) = delete;

    // Opens the table, or creates it; false after the "Table Creation Error" message. The open
    // table serves every later gage of the run.
    bool open();
    // A dry run's look at the table the first download would open: an existing one must open,
    // as it would then; one that does not exist yet would be created, and is not.
    void check();

    // A table of the continuous record that the run created gets its series index once its
    // rows are in: built after the bulk load, not kept up during it.
    void indexIfNew();

    const std::shared_ptr<ITable>& table() const { return table_; }
    std::int64_t rowsBefore() const { return rowsBefore_; }  // when the run first opened it
    int codeField() const { return codeField_; }  // its TSCode field, -1 when it has none

private:
    RunCommon& run_;
    std::shared_ptr<ITable> table_;
    std::int64_t rowsBefore_ = 0;
    int codeField_ = -1;
    bool created_ = false;  // by this run
};

}  // namespace durv
