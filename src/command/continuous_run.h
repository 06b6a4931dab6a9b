// What a run of the continuous record does besides a daily run: the period to the second,
// its request windows, and the check that the target table holds instants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command/run_common.h"

namespace durv {

// Whether the run asks for the continuous record (through the features interface).
bool isContinuousRun(const RunCommon& run);
// The period's first instant ("YYYY-MM-DDTHH:MM:SSZ"), and its last second.
std::string continuousBegin(const RunCommon& run);
std::int64_t continuousEndSeconds(const RunCommon& run);
// Epoch seconds of an instant's text; HostError (5) for anything else.
std::int64_t instantSeconds(const std::string& instant);
// The first page of each window of a gage's request from `begin` to the period's end.
std::vector<std::string> continuousWindowUrls(const RunCommon& run, const std::string& siteNumber,
                                              const std::string& begin);
// False after a message when the existing target table cannot take the run's series: a
// daily table is never given continuous readings.
bool tableTakesSeries(RunCommon& run);

}  // namespace durv
