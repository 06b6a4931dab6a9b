// Writing one gage's data lines into the time series table, with a progress dialog and
// the user's cancel.
#include "timeseries/modMorvane.h"

#include <optional>
#include <string_view>

#include "timeseries/data_line.h"
#include "timeseries/leading_number.h"
#include "timeseries/line_progress.h"
#include "timeseries/step_failure.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {

constexpr std::string_view kTitle = "PopulateDURVSFTable";
constexpr std::string_view kBadDate = "Data Error:  Bad Date";
constexpr std::string_view kBadValue = "Data Error:  Bad CFS Value";
constexpr std::string_view kProgressText = "Writing Record ";

class Population {
public:
    Population(ITable* table, std::int32_t featureId, std::int32_t tsTypeId, int featureIdIndex, int typeIndex,
               int dateIndex, int valueIndex, int codeIndex, const DataLines& lines,
               const std::shared_ptr<IApplication>& app)
        : table_(table), featureId_(featureId), tsTypeId_(tsTypeId), featureIdIndex_(featureIdIndex),
          typeIndex_(typeIndex), dateIndex_(dateIndex), valueIndex_(valueIndex), codeIndex_(codeIndex), lines_(lines),
          app_(app) {}

    // Writes the rows; false when the gage failed (the message has been shown).
    bool run();
    // The rows the table took and kept, which is fewer than the lines when the gage failed.
    std::int64_t rowsStored() const { return stored_; }

private:
    // The data error of the line that lacks a column, if one does: the rows before it stay
    // stored, that line's row is not stored and the rest is not written.
    std::optional<std::string_view> writeRows();
    std::optional<std::string_view> writeRow(std::string_view line);
    void setValueField(IRowWriter& row, std::string_view valueText);

    ITable* table_;
    std::int32_t featureId_;
    std::int32_t tsTypeId_;
    int featureIdIndex_;
    int typeIndex_;
    int dateIndex_;
    int valueIndex_;
    int codeIndex_;  // -1: the table keeps no codes
    const DataLines& lines_;
    const std::shared_ptr<IApplication>& app_;

    std::string_view step_;
    LineProgress progress_;
    std::optional<Fields> fields_;  // fetched at the first value; the schema does not change meanwhile
    std::int64_t stored_ = 0;
    std::unique_ptr<IRowWriter> rows_;  // the insert cursor, made at the first line
};

bool Population::run() {
    std::optional<StepFailure> failure;
    std::optional<std::string_view> badLine;
    try {
        badLine = writeRows();
    } catch (...) {
        failure = caughtFailure();
    }
    // Commit what was stored whatever ended the writing, before any message waits on the user.
    // Rows that could not be committed matter more than the bad line that ended the writing.
    try {
        if (table_) table_->flush();
    } catch (const HostError& e) {
        // A commit the server never made (or rolled back) keeps none of the gage's rows.
        if (e.number() == err::GdbConnection || e.number() == err::GdbRolledBack) stored_ = 0;
        if (!failure) failure = caughtFailure();
        badLine.reset();
    } catch (...) {
        if (!failure) failure = caughtFailure();
        badLine.reset();
    }
    if (badLine) {
        std::string text = "\r\n";
        text += *badLine;
        ui::MsgBox(text, ui::Icon::None, std::string(kTitle));
    } else if (failure) {
        reportStepFailure(*failure, "PopTable S.", step_, std::string(kTitle));
    }
    try {
        progress_.finish();
    } catch (...) {
        const StepFailure late = caughtFailure();
        if (!failure && !badLine) reportStepFailure(late, "PopTable S.", step_, std::string(kTitle));
        failure = late;
    }
    return !failure && !badLine;
}

std::optional<std::string_view> Population::writeRows() {
    step_ = "1";
    if (!table_) throw HostError(err::ObjectNotSet, "The target table is not set.");
    const std::string tableName = table_->name();
    progress_.createTracker();
    const auto count = static_cast<std::int64_t>(lines_.size());
    const std::int64_t progressStep = count <= 100 ? 1 : 25;
    if (app_) progress_.createDialog(*app_, "Writing Records to " + tableName, count);
    step_ = "2";
    std::int64_t threshold = progressStep;
    step_ = "3";
    std::int64_t i = 0;
    for (const std::string_view line : lines_) {
        ++i;
        if (i > threshold) {
            threshold += progressStep;
            progress_.show(kProgressText, i);
        }
        if (!progress_.goOn()) return std::nullopt;
        if (auto bad = writeRow(line)) return bad;
    }
    return std::nullopt;
}

std::optional<std::string_view> Population::writeRow(std::string_view line) {
    step_ = "4";
    // One insert cursor for the gage's rows: no row object for each line, and the columns go
    // in as the texts and numbers they are.
    if (!rows_) rows_ = table_->createRowWriter();
    IRowWriter* const row = rows_.get();
    step_ = "5";
    row->setInteger(featureIdIndex_, featureId_);
    row->setInteger(typeIndex_, tsTypeId_);
    step_ = "6";
    const std::optional<DateColumn> date = findDateColumn(line);
    if (!date) return kBadDate;
    step_ = "7";
    if (!fields_) fields_ = table_->fields();
    // A date and time field takes the whole column: the instant, not its day.
    const Field& dateField = fields_->field(dateIndex_);
    if (dateField.type == FieldType::Date && dateField.withTime)
        row->setText(dateIndex_, findDateTimeColumn(line, date->secondTab));
    else
        row->setText(dateIndex_, date->date);
    step_ = "9";  // stages 8 and 9: the third tab and the tab after the value
    const std::optional<std::string_view> value = findValueColumn(line, date->secondTab);
    if (!value) return kBadValue;
    step_ = "10";
    setValueField(*row, *value);
    if (codeIndex_ >= 0) {
        const std::string_view code = findCodeColumn(line, *value);
        if (code.empty()) row->setNull(codeIndex_);
        else row->setText(codeIndex_, code);
    }
    step_ = "11";
    row->store();
    ++stored_;
    return std::nullopt;
}

// A double field gets the text's leading number, or Null for a day without one ("Ice",
// "***", an empty column); zero is a real flow and must not stand in for a missing one.
// Any other field gets the text itself, for the geodatabase to convert.
void Population::setValueField(IRowWriter& row, std::string_view valueText) {
    if (!fields_) fields_ = table_->fields();
    if (fields_->field(valueIndex_).type == FieldType::Double) {
        const std::optional<double> number = leadingNumber(valueText);
        if (number) row.setReal(valueIndex_, *number);
        else row.setNull(valueIndex_);
    } else {
        row.setText(valueIndex_, valueText);
    }
}

}  // namespace

void PopulateDURVSFTable(const std::shared_ptr<ITable>& table, std::int32_t featureId, std::int32_t tsTypeId,
                         int featureIdIndex, int typeIndex, int dateIndex, int valueIndex, const DataLines& lines,
                         bool& errorFlag, const std::shared_ptr<IApplication>& app, std::int64_t* rowsStored,
                         int codeIndex) {
    Population population(table.get(), featureId, tsTypeId, featureIdIndex, typeIndex, dateIndex, valueIndex,
                          codeIndex, lines, app);
    if (!population.run()) errorFlag = true;
    if (rowsStored) *rowsStored = population.rowsStored();
}

}  // namespace durv
