// What the benchmarks on geodatabases share: a scratch folder of the process's own, removed at
// its end, and the fields of the standard time series table.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "gis/host.h"

namespace durv::bench {

struct ScratchFolder {
    explicit ScratchFolder(const std::string& tag)
        : path(std::filesystem::temp_directory_path() / ("durv-bench-" + tag + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
};

inline Fields timeSeriesFields() {
    return Fields({{"OBJECTID", FieldType::OID, "OBJECTID", 0},
                   {"FeatureID", FieldType::Integer, {}, 0},
                   {"TSTypeID", FieldType::Integer, {}, 0},
                   {"TSDateTime", FieldType::Date, {}, 0},
                   {"TSValue", FieldType::Double, {}, 0}});
}

}  // namespace durv::bench
