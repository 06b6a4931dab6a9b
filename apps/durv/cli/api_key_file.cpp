// The user's API key for the data service from a file, for every command that asks the service.
#include "cli/api_key_file.h"

#include <sys/stat.h>

#include <fstream>

#include "options/command_line.h"

namespace durv::cli {

// Reads a bounded start of the file, trims line ends and spaces from its end, and rejects an empty
// or overlong key before it looks at the file's permissions.
std::string apiKeyFromFile(const std::string& path, std::ostream& err) {
    constexpr std::size_t kLongestKey = 4096;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw options::UsageError("--api-key-file: \"" + path + "\" cannot be read");
    // The three extra bytes leave room for a line end: 4096 key characters with "\r\n" pass, while
    // 4097 key characters are still seen as too long.
    std::string key(kLongestKey + 3, '\0');
    in.read(key.data(), static_cast<std::streamsize>(key.size()));
    key.resize(static_cast<std::size_t>(in.gcount()));
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    if (key.empty()) throw options::UsageError("--api-key-file: \"" + path + "\" holds no key");
    if (key.size() > kLongestKey) throw options::UsageError("--api-key-file: \"" + path + "\" is too long for an API key");
    struct stat info {};
    // Access by others only warns, and a failing stat says nothing; the key is returned either
    // way.
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)))
        err << "durv: --api-key-file: \"" << path << "\" can be read by other users; make it the owner's only (chmod 600)\n";
    return key;
}

}  // namespace durv::cli
