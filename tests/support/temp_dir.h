// A temporary folder per test, removed when the test ends; reading a file whole; the folder
// for test artefacts.
#pragma once

#include <filesystem>
#include <string>

namespace durv::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The whole file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// $DURV_TEST_ARTIFACTS (screenshots and other outputs), created when missing.
std::filesystem::path artifactsDir();
// The source tree, for fixtures.
std::filesystem::path sourceDir();

}  // namespace durv::test
