// Puts the GDAL host into service: the personal geodatabase factory, the local file system and
// GDAL's message handler. The progress dialogs, cancel trackers and mouse cursor are the
// program's choice (installConsoleHost, installQtHostServices, installSilentProgress).
#pragma once

namespace durv::platform::gdal {

void installGdalHost();

}  // namespace durv::platform::gdal
