// The local disk as the file system service: whole-file text reading, atomic replacement
// of text files, files claimed for the process, existence tests, deletion and the folder search for a named file.
#pragma once

#include <map>
#include <mutex>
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
    std::unique_ptr<IFileClaim> claimFile(const std::string& path) override;

private:
    friend class LocalFileClaim;
    // The descriptor of this process's claim on the path, -1 when it holds none.
    int claimedDescriptor(const std::string& path) const;
    void forgetClaim(const std::string& path);

    mutable std::mutex claimsMutex_;
    std::map<std::string, int> claims_;  // path -> the claim's open descriptor
};

// The process's local file system service, for setFileSystem().
LocalFileSystem& localFileSystem();

}  // namespace durv::platform::files
