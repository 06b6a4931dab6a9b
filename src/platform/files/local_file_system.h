// The local disk as the file system service: whole-file text reading, atomic replacement
// of text files, existence tests, deletion and the folder search for a named file.
#pragma once

#include <string>
#include <string_view>

#include "gis/filesystem.h"

namespace durv::platform::files {

class LocalFileSystem final : public IFileSystem {
public:
    bool fileExists(const std::string& path) const override;
    void deleteFile(const std::string& path) override;
    using IFileSystem::writeTextFile;
    void writeTextFile(const std::string& path, std::string_view text, Durability durability) override;
    std::unique_ptr<ITextReader> openTextFile(const std::string& path) override;
    std::string findFile(const std::string& folder, const std::string& name) const override;
};

// The process's local file system service, for setFileSystem().
LocalFileSystem& localFileSystem();

}  // namespace durv::platform::files
