// What the benchmarks of whole runs share: the pages of many gages for the local test service,
// the gage layer that names them, and the durv program run as a child with its time, CPU and
// peak memory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace durv::bench {

// A positive whole number from the environment variable `name` (a benchmark's size), else
// `fallback`.
int countFromEnvironment(const char* name, int fallback);

// Eight digits for gage i.
std::string benchSiteNumber(int i);
// Day i from 2000-01-01, "YYYY-MM-DD".
std::string benchDayText(int dayIndex);

// `gages` rdb pages of `days` days each in `folder`: the value of day d is 100 + d % 997.
void writeBenchPages(const std::filesystem::path& folder, int gages, int days);
// A GeoPackage point layer "Gages" (HydroID, GageID) of the first `count` gages.
void writeBenchGageLayer(const std::string& path, int count);

struct ProgramEnd {
    int status = -1;
    long peakKiB = 0;       // the program's peak resident memory
    double cpuSeconds = 0;  // its user and system time, all threads
    double seconds = 0;     // wall time
};
// Runs `program` with `args`, its output thrown away (or stderr to `errFile` when given).
ProgramEnd runBenchProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& errFile = {});

}  // namespace durv::bench
