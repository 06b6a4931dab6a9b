// Puts the GDAL host into service: the personal geodatabase factory and the local file
// system. The progress dialogs, cancel trackers and mouse cursor are the program's choice
// (installConsoleHost, installQtHostServices, installSilentProgress).
#pragma once

namespace durv::platform {

void installGdalHost();

}  // namespace durv::platform
