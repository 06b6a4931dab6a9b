// The run state shared by the command, its dialogs, the download window and the processing
// routines. One per process; never reset as a whole: each run and each dialog overwrites
// the parts it produces. It sits below every subsystem, so it names the host application only
// by a declaration; the code that uses pApp includes "gis/host.h".
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace durv {

class IApplication;

inline std::shared_ptr<IApplication> pApp;
inline bool g_blnCancel = false;
inline std::vector<std::string> g_strLayers;
inline std::vector<std::string> g_strGageFields;
inline std::vector<std::string> g_strInputs;

}  // namespace durv
