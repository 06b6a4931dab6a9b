// The process-wide GDAL error handler.
#include "platform/gdal/gdal_messages.h"

#include <cpl_error.h>

#include <set>
#include <string_view>

namespace durv::platform::gdal {

namespace {

GdalMessageSink& sink() {
    static GdalMessageSink s;
    return s;
}

// Warnings that say nothing the user must act on.
bool expected(std::string_view text) {
    // A GeoPackage under the geodatabase's traditional .mdb name.
    return text.find("non conformant file extension") != std::string_view::npos;
}

void CPL_STDCALL handleGdalMessage(CPLErr level, CPLErrorNum, const char* message) {
    if ((level != CE_Warning && level != CE_Failure && level != CE_Fatal) || !message) return;
    const std::string text = message;
    if (expected(text) || !sink()) return;
    // GDAL repeats a warning for every feature it concerns; once is enough.
    static std::set<std::string> said;
    if (!said.insert(text).second) return;
    sink()(text, level != CE_Warning);
}

}  // namespace

void installGdalMessageHandler() { CPLSetErrorHandler(handleGdalMessage); }

GdalMessageSink setGdalMessageSink(GdalMessageSink next) {
    GdalMessageSink previous = std::move(sink());
    sink() = std::move(next);
    return previous;
}

}  // namespace durv::platform::gdal
