// The run's outcome as JSON, and its atomic write with QSaveFile (a temporary file in the same
// folder, renamed over the old one when complete).
#include "cli/run_record.h"

#include <QSaveFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

#include "command/gage_progress.h"
#include "command/run_record.h"

namespace durv::cli {

namespace {

using Json = nlohmann::ordered_json;

// There is no default case, so a compiler that checks enum switches can point at an outcome added
// without a name.
const char* outcomeName(GageOutcome outcome) {
    switch (outcome) {
        case GageOutcome::Skipped: return "skipped";
        case GageOutcome::Written: return "written";
        case GageOutcome::DownloadFailed: return "download failed";
        case GageOutcome::NoDataLines: return "no data";
        case GageOutcome::WriteFailed: return "write failed";
        case GageOutcome::EndRun: return "run ended";
        case GageOutcome::Planned: return "planned";
        case GageOutcome::UpToDate: return "up to date";
        case GageOutcome::NotVisited: return "not visited";
    }
    return "";
}

// Why a gage did not end "written", in the words of the line printed for it.
Json reasonOf(const GageProgress& g) {
    // Failed downloads and missing data both get their text from gageReason, which is given the
    // whole entry; a gage not visited passes on the failure text stored with it.
    switch (g.outcome) {
        case GageOutcome::Skipped: return "no site number or feature ID";
        case GageOutcome::DownloadFailed:
        case GageOutcome::NoDataLines: return gageReason(g);
        case GageOutcome::WriteFailed: return "its rows were not all written";
        case GageOutcome::EndRun: return "the run ended at this gage";
        case GageOutcome::NotVisited: return g.failure;
        case GageOutcome::Written:
        case GageOutcome::Planned:
        case GageOutcome::UpToDate: break;
    }
    // The outcomes that need no explanation break out of the switch and give a JSON null.
    return nullptr;
}

const char* reportCaseName(ReportCase c) {
    switch (c) {
        case ReportCase::Warning: return "warning";
        case ReportCase::Success: return "success";
        case ReportCase::NothingCreated: return "no records";
        case ReportCase::UpToDate: return "up to date";
    }
    return "";
}

// An option not given becomes null, which keeps it distinct from one given as an empty text.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

}  // namespace

// The numbers must agree with the program's exit statuses; one without a case here is written as
// "unknown".
std::string exitStatusName(int exitStatus) {
    switch (exitStatus) {
        case 0: return "success";
        case 1: return "no report";
        case 2: return "usage";
        case 3: return "warning";
        case 4: return "no records";
    }
    return "unknown";
}

std::string runRecordJson(const RunRecord& record, const RunOptions& o, int exitStatus, const std::string& version) {
    // Read once, so that "endedAt" and "seconds" agree. It is the moment the document is built,
    // not the moment the run returned.
    const auto ended = std::chrono::system_clock::now();
    Json doc;
    doc["durv"] = version;
    doc["command"] = "run";
    doc["dryRun"] = o.dryRun;
    doc["map"] = o.map;
    doc["geodatabase"] = o.gdb;
    doc["table"] = o.table;
    doc["layer"] = optionalText(o.layer);
    doc["select"] = optionalText(o.select);
    // The parts are joined as they were typed, without padding or checking: month 3, day 7, year
    // 2020 gives "3/7/2020".
    const auto typed = [](const std::optional<TypedDate>& d) {
        return d ? Json(d->month + "/" + d->day + "/" + d->year) : Json();
    };
    doc["from"] = typed(o.from);
    doc["to"] = typed(o.to);
    // The address is null when the run ended before it was resolved. The interface falls back to
    // "rdb", the default the run itself uses.
    doc["service"] = {{"address", record.service.empty() ? Json() : Json(record.service)}, {"interface", o.interface.value_or("rdb")}};
    doc["series"] = {{"parameter", o.series.parameterCode}, {"statistic", o.series.statisticCode},
                     {"variable", o.series.variable}, {"units", o.series.units}, {"unitOfMeasure", o.series.serviceUnit}};
    doc["startedAt"] = utcTimeText(record.started);
    doc["endedAt"] = utcTimeText(ended);
    // Rounded to milliseconds: 12.34567 s becomes 12345.67, then 12346, then 12.346.
    doc["seconds"] = std::round(std::chrono::duration<double>(ended - record.started).count() * 1000) / 1000;
    doc["exitStatus"] = exitStatus;
    // A cancel takes precedence over the status's name, so "outcome" can say "cancelled" while
    // "exitStatus" keeps its number.
    doc["outcome"] = record.cancelled ? "cancelled" : exitStatusName(exitStatus);
    doc["problem"] = optionalText(record.problem);
    if (record.report) {
        const auto& t = record.report->totals;
        doc["report"] = {{"case", reportCaseName(record.report->kind)},
                         {"title", record.report->message.title},
                         {"text", record.report->message.prompt},
                         {"failedGages", t.failedGages},
                         {"successfulGages", t.successfulGages},
                         {"rowsCreated", t.rowsCreated},
                         {"rowsAdded", t.rowsAdded},
                         {"rowsReplaced", t.rowsReplaced},
                         {"webSeconds", t.webSeconds},
                         {"tableSeconds", t.tableSeconds}};
    } else {
        // The key is written even without a report, so a reader can test it for null.
        doc["report"] = nullptr;
    }
    Json gages = Json::array();
    for (const auto& g : record.gages) {
        Json j;
        j["position"] = g.position;
        j["count"] = g.count;
        j["siteNumber"] = g.siteNumber.empty() ? Json() : Json(g.siteNumber);
        j["featureId"] = g.featureId ? Json(*g.featureId) : Json();
        j["outcome"] = outcomeName(g.outcome);
        j["rows"] = g.rows;
        // These two keys exist only for an update; a reader must not expect them in other runs.
        if (o.update) {  // how the gage's rows changed the table
            j["added"] = g.added;
            j["replaced"] = g.replaced;
        }
        j["reason"] = reasonOf(g);
        gages.push_back(j);
    }
    doc["gages"] = gages;
    // A dry run that made no requests still gets an empty array; other runs lack the key.
    if (o.dryRun) doc["requests"] = record.requests;
    // dump throws on text that is not valid UTF-8, so every string put in the document must be
    // UTF-8.
    return doc.dump(2) + "\n";
}

// Every early exit leaves the old file as it was: a QSaveFile destroyed without a successful
// commit discards its temporary file.
void writeRunRecord(const std::string& path, const std::string& json) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write \"" + path + "\": " + file.errorString().toStdString());
    // The result needs no check here, because QSaveFile remembers a write error and commit then
    // fails.
    file.write(json.data(), static_cast<qint64>(json.size()));
    if (!file.commit()) throw std::runtime_error("cannot write \"" + path + "\": " + file.errorString().toStdString());
}

}  // namespace durv::cli
