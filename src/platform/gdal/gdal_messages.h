// GDAL's own messages, kept off the terminal: without a handler GDAL prints every warning and
// error on stderr as "Warning 1: …" or "ERROR 1: …". Failures are reported by the code that
// called GDAL (it reads the last message into its HostError), and the warnings DURV expects
// (the ".mdb" name of a GeoPackage) are dropped; anything else goes, once, to the sink a
// program sets, which says it in the program's words.
#pragma once

#include <functional>
#include <string>

namespace durv::platform::gdal {

// Makes the handler GDAL's default for the process (installGdalHost() calls it).
void installGdalMessageHandler();

// Where GDAL's unexpected messages go: the text, and whether it was a failure rather than a
// warning. Without a sink they are dropped. Returns the sink it replaces.
using GdalMessageSink = std::function<void(const std::string& text, bool failure)>;
GdalMessageSink setGdalMessageSink(GdalMessageSink sink);

}  // namespace durv::platform::gdal
