// The fuzz targets' scratch folder and silent toolkit.
#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "gis/error.h"
#include "toolkit/form.h"

namespace durv::fuzz {

// Gives the process one scratch folder, made on the first call to scratchFolder() and removed when
// its static is destroyed at exit, and turns any modal window into a HostError, because nobody
// could close it.
void SilentToolkit::runModal(ui::Form& form) {
    throw HostError(err::InvalidArgument, "No one answers the window " + form.className() + ".");
}

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string; afterwards it holds the real folder name.
        std::string pattern = std::string(base) + "/durv-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~Scratch() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& scratchFolder() {
    static const Scratch scratch;
    return scratch.path;
}

std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace durv::fuzz
