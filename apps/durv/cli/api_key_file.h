// The user's API key for the data service from a file, as --api-key-file gives it: one line,
// read once, never shown in a message.
#pragma once

#include <ostream>
#include <string>

namespace durv::cli {

// The key the file at `path` holds, without its line end. A file others can read gets a warning
// on `err`; an unreadable, empty or too long file is a usage error naming --api-key-file.
std::string apiKeyFromFile(const std::string& path, std::ostream& err);

}  // namespace durv::cli
