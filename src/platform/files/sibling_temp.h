// A file is written whole under a hidden temporary name in its own folder before it takes its
// real name, so that readers never see a part and the final rename or link stays on one
// file system.
#pragma once

#include <string>

#include "platform/files/fd.h"

namespace durv::platform::files {

// The folder of a path: "." for a bare name, "/" for a file in the root.
std::string folderOf(const std::string& path);

struct SiblingTemp {
    Fd fd;             // open for writing; not valid, with errno set, when the file could not be made
    std::string path;  // "<folder>/.<name>.XXXXXX" made unique
};

// Creates the temporary file beside path, with the permissions a new file gets (0666 less
// the umask).
SiblingTemp createSiblingTemp(const std::string& path);

}  // namespace durv::platform::files
