// What the fuzz targets share: a private temporary folder for the process, a toolkit whose
// message boxes nobody answers, and writing the input to a file the code under test reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/toolkit.h"

namespace durv::fuzz {

// Message boxes are dropped (a fuzzed page fails often, and each failure shows one); a modal
// window has no one to answer it and fails like a host failure.
class SilentToolkit final : public ui::IToolkit {
public:
    void runModal(ui::Form& form) override;
    void formHidden(ui::Form&) override {}
    void messageBox(const ui::MessageBoxRequest&) override {}
    std::string inputBox(const ui::InputBoxRequest&) override { return {}; }
    void doEvents() override {}
};

// A folder of its own for this process, in memory when /dev/shm is there; removed at exit.
const std::string& scratchFolder();

// Writes the bytes to <scratchFolder()>/<name>, replacing the file; returns its path.
std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace durv::fuzz
