// Hidden temporary files beside the file they will become.
#include "platform/files/sibling_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace durv::platform::files {

// Makes an open, uniquely named hidden file in the target's own folder, found with folderOf.
// Closing the returned descriptor does not remove the file: the caller renames or unlinks it.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

SiblingTemp createSiblingTemp(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = folderOf(path) + "/." + base + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    Fd fd(::mkostemp(buffer.data(), O_CLOEXEC));
    if (!fd.valid()) return {};
    // The umask can only be read by setting it, so it is put back at once. With 022, 0666 becomes
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd.get(), 0666 & ~mask) != 0) {
        // close and unlink may overwrite errno, which the caller reads.
        const int error = errno;
        fd.close();
        ::unlink(buffer.data());
        errno = error;
        return {};
    }
    return {std::move(fd), buffer.data()};
}

}  // namespace durv::platform::files
