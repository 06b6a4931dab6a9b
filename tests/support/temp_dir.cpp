// Temporary folders and the artefacts folder.
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <random>
#include <system_error>

namespace durv::test {

// Gives each TempDir object a folder of its own under the system's temporary directory, removed
// with its contents by the destructor. The free functions read a file whole and find the artefacts
// and source folders, where an environment variable goes before the built-in default.
TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("durv-test-" + std::to_string(rd()));
        std::error_code ec;
        // create_directory returns false for a name that already exists, so a folder made by
        // another process is not taken over and a new number is drawn.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports a failure instead of throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path artifactsDir() {
    const char* env = std::getenv("DURV_TEST_ARTIFACTS");
    // A variable set to the empty string counts as unset.
    std::filesystem::path dir = env && *env ? env : std::filesystem::temp_directory_path() / "durv-test-artifacts";
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path sourceDir() {
    const char* env = std::getenv("DURV_SOURCE_DIR");
    return env && *env ? env : DURV_SOURCE_DIR_DEFAULT;
}

}  // namespace durv::test
