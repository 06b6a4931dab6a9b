// What `durv run` says about the map's layers when the gage layer dialog offers none of them
// or not the one asked for: each layer with the reason it is or is not a gage layer.
#pragma once

#include <string>

#include "gis/host.h"

namespace durv::cli {

// `the map has "Rivers" (lines, not points), "Basin" (polygons, not points), "Gages" (a point layer)`.
std::string explainMapLayers(IMap& map);

}  // namespace durv::cli
