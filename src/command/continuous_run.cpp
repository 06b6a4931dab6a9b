// The continuous record's period, windows and table check.
#include "command/continuous_run.h"

#include "gis/instant.h"
#include "gis/modUtilsGeneral.h"
#include "gis/value_parse.h"
#include "retrieval/discharge_url.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {
// minute counts from the day's midnight: 90 adds 5400 seconds and gives 01:30:00. It is added as
// given, with no range check here.
std::int64_t daySeconds(const std::string& day, int minute) {
    const auto date = parseIsoDate(day);
    if (!date) throw HostError(err::InvalidArgument, "The period's day \"" + day + "\" is not a date.");
    return epochSeconds(DateTime{*date, 0, 0, 0}) + std::int64_t{minute} * 60;
}
}  // namespace

bool isContinuousRun(const RunCommon& run) {
    return run.interface == ServiceInterface::Features && run.settings.series.collection == SeriesCollection::Continuous;
}

std::string continuousBegin(const RunCommon& run) {
    // Without a fromMinute the period starts at midnight, minute 0.
    return isoDateTimeText(fromEpochSeconds(daySeconds(run.beginDate, run.settings.fromMinute.value_or(0))));
}

std::int64_t continuousEndSeconds(const RunCommon& run) {
    // A given minute is itself the last second asked for: 90 ends the period at 01:30:00, not
    // 01:30:59. Without one, 86399 (24 * 3600 - 1) ends it at 23:59:59, so the next day's midnight
    // stays out.
    if (run.settings.toMinute) return daySeconds(run.endDate, *run.settings.toMinute);
    return daySeconds(run.endDate, 0) + 86399;  // the whole last day
}

std::int64_t instantSeconds(const std::string& instant) {
    const auto parsed = parseIsoInstant(instant);
    // utc must hold a value before it is dereferenced below.
    if (!parsed.utc) throw HostError(err::InvalidArgument, "\"" + instant + "\" is not an instant.");
    return epochSeconds(*parsed.utc);
}

std::vector<std::string> continuousWindowUrls(const RunCommon& run, const std::string& siteNumber,
                                              const std::string& begin) {
    const std::string& parameter = run.settings.series.parameterCode;
    // The windows start at the caller's begin, which may differ from continuousBegin; a text that
    // is no instant throws before any URL is built.
    const std::int64_t first = instantSeconds(begin);
    std::vector<std::string> urls;
    for (const RequestWindow& w : continuousWindows(first, continuousEndSeconds(run)))
        urls.push_back(ContinuousUrl(run.serviceBase, "USGS", siteNumber, parameter, w.begin, w.end));
    // A period that ends before it begins still asks once, and gets nothing.
    if (urls.empty()) urls.push_back(ContinuousUrl(run.serviceBase, "USGS", siteNumber, parameter, first, first));
    return urls;
}

bool tableTakesSeries(RunCommon& run) {
    const InputRecord& inputs = run.inputs;
    // Only a continuous run into an existing table needs the check; a daily run or a table still
    // to be created passes at once.
    if (!isContinuousRun(run) || !inputs.databaseExists || !inputs.tableExists) return true;
    const auto table = OpenMdbTable(inputs.folder, inputs.databaseName, inputs.tableName);
    if (!table) return true;  // the first download reports it as a table that does not open
    const Fields fields = table->fields();
    // The position must lie within the fields before it is used below; one outside them passes
    // without a message.
    if (inputs.dateField < 0 || inputs.dateField >= fields.fieldCount()) return true;
    const Field& date = fields.field(inputs.dateField);
    // The Date type alone is not enough: withTime tells a field of instants from one of days.
    if (date.type == FieldType::Date && date.withTime) return true;
    ui::MsgBox("The table " + inputs.tableName + " holds daily values: its field " + date.name +
                   " is a date without a time of day, and continuous readings are never written into it. Name a new "
                   "table for them, or ask for daily values (--collection daily).",
               ui::Icon::None, kTableCreationErrorTitle);
    return false;
}

}  // namespace durv
