// Puts the GDAL host into service: the personal geodatabase factory and the local file
// system; silent progress dialogs, cancel trackers and mouse cursor unless a program has
// installed its own.
#pragma once

namespace durv::platform {

void installGdalHost();

}  // namespace durv::platform
