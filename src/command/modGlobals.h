// The run state shared by the command, its dialogs, the download window and the processing
// routines. One per process; never reset as a whole: each run and each dialog overwrites
// the parts it produces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gis/host.h"

namespace durv {

inline std::shared_ptr<IApplication> pApp;
inline bool g_blnCancel = false;
inline std::vector<std::string> g_strLayers;
inline std::vector<std::string> g_strGageFields;
inline std::vector<std::string> g_strInputs;

}  // namespace durv
