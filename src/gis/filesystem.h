// The platform's file system service: the few operations the system needs on text files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace durv {

// Reads a text file line by line. A line's terminator (CR LF, LF or a lone CR) is not part
// of the line; a missing last terminator still ends the last line.
class ITextReader {
public:
    virtual ~ITextReader() = default;
    virtual bool atEndOfStream() const = 0;
    // The next line, valid until the next call. Throws HostError (62) past the end.
    virtual std::string_view readLine() = 0;

    // What is still to read, where the reader knows it without reading the lines (text held
    // in memory): the number of lines readLine() would give, and the bytes they and their
    // terminators hold. Nothing where only reading them tells.
    struct Remaining {
        std::int64_t lines = 0;
        std::size_t bytes = 0;
    };
    virtual std::optional<Remaining> remaining() const { return std::nullopt; }
};

enum class Durability { Durable, Scratch };

// A file this process holds as its own for as long as the claim lives: another claim of the
// same file, from this process or another, is refused meanwhile. While claimed, the file is
// rewritten in place (see writeTextFile), so that the claim stays on it.
class IFileClaim {
public:
    virtual ~IFileClaim() = default;
    virtual const std::string& path() const = 0;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    virtual bool fileExists(const std::string& path) const = 0;
    // Deletes the file; a read-only file is not forced (HostError 70).
    virtual void deleteFile(const std::string& path) = 0;
    // Creates the file or replaces it whole. The replacement never follows a symbolic link
    // planted under the name: a new file is written beside it and renamed over it. A durable
    // file is on the disk when the call returns; a scratch file (one that only this process
    // reads back, soon) is left to the system's cache, and readers may briefly find no file
    // while it is replaced.
    virtual void writeTextFile(const std::string& path, std::string_view text, Durability durability) = 0;
    // A file this process has claimed is instead rewritten in place through the claim (it was
    // opened without following a link); it fails when the name no longer holds the claimed file.
    void writeTextFile(const std::string& path, std::string_view text) { writeTextFile(path, text, Durability::Durable); }
    // Claims the file, creating it empty when there is none (never through a symbolic link);
    // nullptr when another claim holds it. Throws HostError when it cannot be opened or locked.
    virtual std::unique_ptr<IFileClaim> claimFile(const std::string& path) = 0;
    // Throws HostError (53) when the file does not exist.
    virtual std::unique_ptr<ITextReader> openTextFile(const std::string& path) = 0;
    // Searches the folder for a normal file (not hidden) of that name; returns the name as
    // stored, or the empty text when there is none.
    virtual std::string findFile(const std::string& folder, const std::string& name) const = 0;
};

// The process-wide file system service (the local disk unless a program installs another).
IFileSystem& fileSystem();
void setFileSystem(IFileSystem* fs);
// The installed service, nullptr when there is none.
IFileSystem* installedFileSystem();

// Joins a folder and a name with the platform's separator.
std::string joinPath(std::string_view folder, std::string_view name);
inline constexpr char kPathSeparator = '/';

// The extension of personal geodatabase files, as the geodatabase's location rules add it to a
// name and take it off a file name: ".mdb", unless a program whose user named the geodatabase
// otherwise (`durv run --gdb NAME.gpkg`, or ".MDB") sets it for its run.
const std::string& geodatabaseExtension();
void setGeodatabaseExtension(std::string extension);
// Sets the extension for as long as it lives, then gives the one before back.
class GeodatabaseExtensionScope {
public:
    explicit GeodatabaseExtensionScope(std::string extension) : before_(geodatabaseExtension()) {
        setGeodatabaseExtension(std::move(extension));
    }
    ~GeodatabaseExtensionScope() { setGeodatabaseExtension(std::move(before_)); }
    GeodatabaseExtensionScope(const GeodatabaseExtensionScope&) = delete;
    GeodatabaseExtensionScope& operator=(const GeodatabaseExtensionScope&) = delete;

private:
    std::string before_;
};
// The geodatabase file of a location: folder, separator, name and the extension.
std::string geodatabaseFilePath(std::string_view folder, std::string_view name);

// A geodatabase file's path in the parts its location rules use: the folder (no closing
// separator, so empty for a file in the root; "." for a bare file name), the name without its extension, and the extension as
// typed: ".mdb" or ".gpkg" in any letter case. A file name that ends in neither (or is nothing
// but the extension) has no extension here, and its whole file name is the name.
struct GeodatabasePathParts {
    std::string folder, name, extension;
};
GeodatabasePathParts splitGeodatabasePath(std::string_view path);

}  // namespace durv
