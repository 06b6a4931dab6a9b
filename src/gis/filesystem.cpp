// The file system service locator and path joining.
#include "gis/filesystem.h"

#include <algorithm>
#include <cctype>

#include "gis/error.h"

namespace durv {

namespace {
// Keeps two process-wide settings, the file system service and the geodatabase extension, and
// builds and splits geodatabase paths. A service must be set before fileSystem() is called, which
// throws otherwise; installedFileSystem() lets a caller look first. The pointer is not owned, so
// the service must outlive its use here.
IFileSystem* g_fileSystem = nullptr;
}

IFileSystem& fileSystem() {
    if (!g_fileSystem) throw HostError(err::ObjectNotSet, "No file system service is installed.");
    return *g_fileSystem;
}

void setFileSystem(IFileSystem* fs) { g_fileSystem = fs; }

IFileSystem* installedFileSystem() { return g_fileSystem; }

namespace {
// Created on first use, so it is ready even for code that runs during static initialization.
std::string& extensionSetting() {
    static std::string extension = ".mdb";
    return extension;
}
}  // namespace

const std::string& geodatabaseExtension() { return extensionSetting(); }
void setGeodatabaseExtension(std::string extension) { extensionSetting() = std::move(extension); }

std::string geodatabaseFilePath(std::string_view folder, std::string_view name) {
    return joinPath(folder, std::string(name) + geodatabaseExtension());
}

GeodatabasePathParts splitGeodatabasePath(std::string_view path) {
    GeodatabasePathParts parts;
    const auto slash = path.find_last_of(kPathSeparator);
    // For "/a.mdb" the folder is empty, and joinPath puts the separator back.
    parts.folder = slash == std::string_view::npos ? "." : std::string(path.substr(0, slash));
    parts.name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (std::string_view extension : {".mdb", ".gpkg"}) {
        // Requiring a longer name keeps the name from becoming empty: ".mdb" stays whole.
        if (parts.name.size() <= extension.size()) continue;
        const std::string_view tail = std::string_view(parts.name).substr(parts.name.size() - extension.size());
        const bool same = std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
        if (!same) continue;
        // Copied before the resize, because tail is a view into the name being shortened.
        parts.extension = std::string(tail);
        parts.name.resize(parts.name.size() - extension.size());
        break;
    }
    return parts;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += kPathSeparator;
    path += name;
    return path;
}

}  // namespace durv
