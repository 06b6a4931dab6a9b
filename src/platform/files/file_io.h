// What the local file system's pieces share: failures of POSIX calls as the service's
// errors, and writing a whole text to a descriptor.
#pragma once

#include <string>
#include <string_view>

#include "gis/filesystem.h"

namespace durv::platform::files {

// Throws the HostError that stands for errno `error` of `what` ("write", "open") on path.
[[noreturn]] void throwErrno(int error, const std::string& what, const std::string& path);

// Writes the whole text at the descriptor's position; false (errno set) on failure.
bool writeAll(int fd, std::string_view text);

// Replaces the content of the open file `fd` (named `path`) with text, in place: the file
// keeps its identity, and with it any lock held on it. Fails when path no longer names it.
void rewriteInPlace(int fd, const std::string& path, std::string_view text, Durability durability);

}  // namespace durv::platform::files
