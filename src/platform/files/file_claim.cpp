// Files claimed for the process: an exclusive, non-blocking flock on the file, held by the
// open descriptor for as long as the claim lives. Two programs that want one file (the page
// file of two runs in one folder) thus find out from the system, and nothing is left to clean
// up when a claimer is killed: the lock goes with the process.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gis/error.h"
#include "platform/files/fd.h"
#include "platform/files/file_io.h"
#include "platform/files/local_file_system.h"

namespace durv::platform::files {

[[noreturn]] void throwErrno(int error, const std::string& what, const std::string& path) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            throw HostError(err::FileNotFound, "File not found: " + path);
        case EACCES:
        case EPERM:
        case EROFS:
            throw HostError(err::PermissionDenied, "Permission denied: cannot " + what + " " + path);
        default:
            throw HostError(err::PathFileAccess, "Cannot " + what + " " + path + ": " + std::strerror(error));
    }
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// Whether path names the very file open as fd (not a link, not a file put there since).
bool namesOpenFile(const std::string& path, int fd) {
    struct stat named {}, open {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

}  // namespace

void rewriteInPlace(int fd, const std::string& path, std::string_view text, Durability durability) {
    if (!namesOpenFile(path, fd))
        throw HostError(err::PathFileAccess, "Cannot write " + path + ": another program replaced or removed it.");
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 || !writeAll(fd, text) ||
        (durability == Durability::Durable && ::fsync(fd) != 0))
        throwErrno(errno, "write", path);
}

class LocalFileClaim final : public IFileClaim {
public:
    LocalFileClaim(LocalFileSystem& owner, std::string path, Fd fd)
        : owner_(owner), path_(std::move(path)), fd_(std::move(fd)) {}
    ~LocalFileClaim() override { owner_.forgetClaim(path_); }  // the descriptor closes after: the lock goes
    const std::string& path() const override { return path_; }

private:
    LocalFileSystem& owner_;
    std::string path_;
    Fd fd_;
};

std::unique_ptr<IFileClaim> LocalFileSystem::claimFile(const std::string& path) {
    // A claimer that deletes the file unlinks it before it lets go: a file opened just before
    // that is locked after it, but under the name there is then no file or another one. Such a
    // lock is given back and the name tried again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.valid() && errno == ELOOP)
            throw HostError(err::PathFileAccess, "Cannot claim " + path + ": it is a symbolic link.");
        if (!fd.valid()) throwErrno(errno, "claim", path);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) throwErrno(errno, "claim", path);
        if (!S_ISREG(st.st_mode)) throw HostError(err::PathFileAccess, "Cannot claim " + path + ": not a file.");
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return nullptr;
            throwErrno(errno, "lock", path);
        }
        if (!namesOpenFile(path, fd.get())) continue;
        const int descriptor = fd.get();
        auto claim = std::make_unique<LocalFileClaim>(*this, path, std::move(fd));
        const std::lock_guard lock(claimsMutex_);
        claims_[path] = descriptor;
        return claim;
    }
    throw HostError(err::PathFileAccess, "Cannot claim " + path + ": other programs keep replacing it.");
}

int LocalFileSystem::claimedDescriptor(const std::string& path) const {
    const std::lock_guard lock(claimsMutex_);
    const auto it = claims_.find(path);
    return it == claims_.end() ? -1 : it->second;
}

void LocalFileSystem::forgetClaim(const std::string& path) {
    const std::lock_guard lock(claimsMutex_);
    claims_.erase(path);
}

}  // namespace durv::platform::files
