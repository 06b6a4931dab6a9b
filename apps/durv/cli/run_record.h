// What `durv run` knows of its run as it goes, for --report-json: every gage as it was done,
// the report, the requests of a dry run, the times and what went wrong. Written as one JSON
// document, atomically (the old file stays whole until the new one replaces it).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/run_options.h"
#include "command/run_observer.h"
#include "command/run_report.h"

namespace durv::cli {

struct RunRecord {
    std::chrono::system_clock::time_point started = std::chrono::system_clock::now();
    std::vector<GageProgress> gages;
    std::optional<RunReport> report;
    std::vector<std::string> requests;  // the requests of a dry run, in order
    std::string service;                // the service's base address, once resolved
    bool cancelled = false;             // Ctrl-C
    std::optional<std::string> problem; // the refusal, usage error or failure that ended it
};

// The exit status's name in the document: "success", "warning", "no records", "no report",
// "usage".
std::string exitStatusName(int exitStatus);

// The document: {"durv": version, "command": "run", "dryRun", "options": {...}, "service":
// {"address", "interface"}, "startedAt", "endedAt", "seconds", "exitStatus", "outcome",
// "problem", "report": {...} | null, "gages": [...], "requests": [...]}.
std::string runRecordJson(const RunRecord& record, const RunOptions& options, int exitStatus, const std::string& version);

// Writes the document to `path` atomically. Throws std::runtime_error when it cannot.
void writeRunRecord(const std::string& path, const std::string& json);

}  // namespace durv::cli
