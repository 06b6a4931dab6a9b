// The update run's part of a gage's visit: where its request begins, and its page written
// against the days the table holds, all or nothing.
#include "runstate/modGlobals.h"
#include "command/retrieval_run.h"
#include "command/update_days.h"
#include "timeseries/modMorvane.h"

namespace durv {

namespace {

// Takes a gage's writing back unless it was kept.
class GageSection {
public:
    // Opens the section on the store at once; from here either keep, undo or the destructor closes
    // it.
    explicit GageSection(ISeriesStore& store) : store_(store) { store_.beginGage(); }
    GageSection(const GageSection&) = delete;
    GageSection& operator=(const GageSection&) = delete;
    // Also runs when an exception leaves the visit, so a failure between removing old rows and
    // writing new ones takes both back.
    ~GageSection() {
        if (!done_) store_.undoGage();
    }
    void keep() {
        // Set before the store is called, so that a throwing keepGage is not followed by an undo
        // from the destructor.
        done_ = true;
        store_.keepGage();
    }
    void undo() {
        done_ = true;
        store_.undoGage();
    }

private:
    ISeriesStore& store_;
    bool done_ = false;
};

}  // namespace

// Creates the store on first use from the open target table and returns the same one afterwards;
// calling it before the target is open throws.
ISeriesStore& RetrievalRun::seriesStore() {
    if (series_) return *series_;
    if (!target_) throwObjectNotSet();
    SeriesFields fields{inputs_.featureIdField, inputs_.typeField, inputs_.dateField, codeField_};
    series_ = target_->seriesStore(fields);
    if (!series_)
        throw HostError(err::GdbIo, "The table " + inputs_.tableName + " cannot be brought up to date in place.");
    // Reached only when the store has just been created, so the index is ensured once and not at
    // each gage.
    series_->ensureSeriesIndex();
    return *series_;
}

// Works out a gage's begin date without ever opening the table. Since series_ is set by the time
// updateBeginDate is called, endRun cannot become true there and both flags can be dropped.
std::optional<std::string> RetrievalRun::updateBeginAhead(std::int32_t featureId) {
    if (!inputs_.tableExists) return beginDate_;
    if (!series_) return std::nullopt;  // the visit opens the table first
    bool hadRows = false, endRun = false;
    return updateBeginDate(featureId, hadRows, endRun);
}

// An empty result has two meanings, told apart by endRun: true when the target table did not open,
// false when the table already holds the period.
std::optional<std::string> RetrievalRun::updateBeginDate(std::int32_t featureId, bool& hadRows, bool& endRun) {
    hadRows = false;
    if (!inputs_.tableExists) return beginDate_;  // a new table: every gage gets its whole period
    if (!series_ && !openTargetTable()) {
        endRun = true;
        return std::nullopt;
    }
    ISeriesStore& store = seriesStore();
    const auto last = store.lastDay(featureId, tsTypeId_);
    hadRows = last.has_value();
    // A negative codeField_ means no provisional day is looked up, so the request starts after the
    // last stored day; writeUpdate applies the same test before it replaces rows.
    const auto provisional = codeField_ >= 0 ? store.firstProvisionalDay(featureId, tsTypeId_) : std::nullopt;
    const auto begin = updateBegin(typedDate(inputs_.beginYear, inputs_.beginMonth, inputs_.beginDay),
                                   typedDate(inputs_.endYear, inputs_.endMonth, inputs_.endDay), last, provisional);
    if (!begin) return std::nullopt;
    return requestDate(*begin);
}

GageOutcome RetrievalRun::writeUpdate(std::int32_t featureId, const DataLines& lines, GageProgress& progress) {
    ISeriesStore& store = seriesStore();
    GageSection section(store);
    const auto first = firstLineDate(lines);
    // Stored days before the page's earliest date cannot match any of its lines, so reading from
    // that date on is enough. A page without dates is compared with an empty map.
    const std::map<Date, bool> stored = first ? store.daysFrom(featureId, tsTypeId_, *first) : std::map<Date, bool>{};
    PageChanges changes = sortOutPage(lines, stored, codeField_ >= 0);
    // Nothing was removed or written yet, so keeping simply closes the section; a page with no
    // lines at all also ends here.
    if (changes.lines.empty()) {
        section.keep();
        return GageOutcome::UpToDate;
    }
    // The old rows go before the new ones are written, inside the same section, so undoing it
    // restores them.
    store.removeDays(featureId, tsTypeId_, changes.replacedDays);
    PopulateDURVSFTable(target_, featureId, tsTypeId_, inputs_.featureIdField, inputs_.typeField, inputs_.dateField,
                        inputs_.valueField, changes.lines, gageError_, app_, nullptr, codeField_);
    if (g_blnCancel || gageError_) {
        section.undo();  // the gage keeps its old rows
        // A cancel takes precedence over a write error and ends the whole run, not just this gage.
        return g_blnCancel ? GageOutcome::EndRun : GageOutcome::WriteFailed;
    }
    section.keep();
    const auto rows = static_cast<std::int64_t>(changes.lines.size());
    // Progress and totals change only after the section is kept, so a gage taken back adds nothing
    // to them.
    progress.rows = rows;
    progress.added = changes.added;
    progress.replaced = changes.replaced;
    totals_.rowsCreated += rows;
    totals_.rowsAdded += changes.added;
    totals_.rowsReplaced += changes.replaced;
    return GageOutcome::Written;
}

}  // namespace durv
