// The file system service locator and path joining.
#include "gis/filesystem.h"

#include "gis/error.h"

namespace durv {

namespace {
IFileSystem* g_fileSystem = nullptr;
}

IFileSystem& fileSystem() {
    if (!g_fileSystem) throw HostError(err::ObjectNotSet, "No file system service is installed.");
    return *g_fileSystem;
}

void setFileSystem(IFileSystem* fs) { g_fileSystem = fs; }

IFileSystem* installedFileSystem() { return g_fileSystem; }

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += kPathSeparator;
    path += name;
    return path;
}

}  // namespace durv
