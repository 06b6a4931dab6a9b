// The local file system service on POSIX calls.
#include "platform/files/local_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gis/error.h"
#include "platform/files/fd.h"
#include "platform/files/file_io.h"
#include "platform/files/sibling_temp.h"
#include "platform/files/text_reader.h"

namespace durv::platform::files {

namespace {

void syncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

bool LocalFileSystem::fileExists(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void LocalFileSystem::deleteFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throwErrno(errno, "delete", path);
    if (S_ISDIR(st.st_mode)) throw HostError(err::FileNotFound, "File not found: " + path);
    // A read-only file is not forced, as on a desktop file system.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        throw HostError(err::PermissionDenied, "Permission denied: " + path + " is read-only.");
    if (::unlink(path.c_str()) != 0) throwErrno(errno, "delete", path);
}

void LocalFileSystem::writeTextFile(const std::string& path, std::string_view text, Durability durability) {
    if (const int claimed = claimedDescriptor(path); claimed >= 0) {
        rewriteInPlace(claimed, path, text, durability);
        return;
    }
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw HostError(err::PathFileAccess, "Cannot write " + path + ": it is a folder.");
    if (exists && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        throw HostError(err::PermissionDenied, "Permission denied: " + path + " is read-only.");

    // A new file beside the old one, renamed over it: readers see the old or the new text,
    // never a part, and a symbolic link planted under the name is replaced, not followed.
    SiblingTemp temp = createSiblingTemp(path);
    Fd& fd = temp.fd;
    if (!fd.valid()) throwErrno(errno, "write", path);
    const bool durable = durability == Durability::Durable;
    const bool ok = writeAll(fd.get(), text) && (!durable || ::fsync(fd.get()) == 0) && fd.close();
    const int error = errno;
    // Renamed over an old file, the new one's data would be written out at once (ext4 does
    // that for programs that replace files without a sync): a scratch file's old version is
    // removed first, so nothing waits for the disk.
    if (ok && !durable && exists) ::unlink(path.c_str());
    if (!ok || ::rename(temp.path.c_str(), path.c_str()) != 0) {
        const int renameError = ok ? errno : error;
        ::unlink(temp.path.c_str());
        throwErrno(renameError, "write", path);
    }
    if (durable) syncFolder(folderOf(path));
}

std::unique_ptr<ITextReader> LocalFileSystem::openTextFile(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throwErrno(errno, "open", path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throwErrno(errno, "open", path);
    if (!S_ISREG(st.st_mode)) throw HostError(err::FileNotFound, "File not found: " + path);

    // The whole file at once: one read call for the usual page, then plain memory scans.
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size()) text.resize(text.size() + 65536);  // the file grew meanwhile
        const ssize_t n = ::read(fd.get(), text.data() + filled, text.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "read", path);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    text.resize(filled);
    return std::make_unique<MemoryTextReader>(std::move(text));
}

std::string LocalFileSystem::findFile(const std::string& folder, const std::string& name) const {
    // A normal file only: no hidden file (leading dot), no folder, no path in the name.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) return {};
    struct stat st {};
    if (::stat(joinPath(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return name;
}

LocalFileSystem& localFileSystem() {
    static LocalFileSystem fs;
    return fs;
}

}  // namespace durv::platform::files
