// Fuzz target: a map document read as the desktop and `durv run` open one. Whatever the
// file holds, reading ends in a map or in a HostError that says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "gis/error.h"
#include "platform/gdal/install.h"
#include "platform/gdal/map_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    durv::platform::gdal::installGdalHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = durv::fuzz::writeScratchFile("fuzz.durvmap", data, size);
    try {
        auto document = durv::platform::gdal::loadMapDocument(path);
        // Walk what was read, as the contents panel does.
        auto map = document->focusMap();
        for (int i = 0; map && i < map->layerCount(); ++i) {
            map->layer(i)->name();
            if (auto* display = durv::platform::gdal::layerDisplay(*map->layer(i))) display->labelField();
        }
        // The view's extent, as the map view fits it: a rectangle of some size.
        if (const auto& e = document->map()->extent(); e && !(e->xMin < e->xMax && e->yMin < e->yMax)) std::abort();
        for (int i = 0; map && i < map->standaloneTableCount(); ++i) map->standaloneTable(i)->name();
    } catch (const durv::HostError&) {
    }
    return 0;
}
