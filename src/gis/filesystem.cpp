// The file system service locator and path joining.
#include "gis/filesystem.h"

#include "gis/error.h"

namespace durv {

namespace {
// Keeps two process-wide settings, the file system service and the geodatabase extension, and
// builds paths. fileSystem() throws error 91 until setFileSystem() has stored a service, which is
// never deleted here.
IFileSystem* g_fileSystem = nullptr;
}

IFileSystem& fileSystem() {
    if (!g_fileSystem) throw HostError(err::ObjectNotSet, "No file system service is installed.");
    return *g_fileSystem;
}

void setFileSystem(IFileSystem* fs) { g_fileSystem = fs; }

IFileSystem* installedFileSystem() { return g_fileSystem; }

namespace {
std::string& extensionSetting() {
    // Created on the first call, so the extension is ready even for code that runs during static
    // initialization.
    static std::string extension = ".mdb";
    return extension;
}
}  // namespace

// The reference follows later changes of the setting; copy the string to keep the old value, as
// GeodatabaseExtensionScope does.
const std::string& geodatabaseExtension() { return extensionSetting(); }
void setGeodatabaseExtension(std::string extension) { extensionSetting() = std::move(extension); }

std::string geodatabaseFilePath(std::string_view folder, std::string_view name) {
    return joinPath(folder, std::string(name) + geodatabaseExtension());
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += kPathSeparator;
    path += name;
    return path;
}

}  // namespace durv
