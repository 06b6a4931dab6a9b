// The discharge file reader: turns the temporary page file of one gage into its data lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gis/host.h"
#include "timeseries/data_lines.h"

namespace durv {

// One gage's data lines, each the raw text line of the response, in file order.

void SortData(const std::string& path, bool& errorFlag, DataLines& lines, const std::shared_ptr<IApplication>& app);

}  // namespace durv
