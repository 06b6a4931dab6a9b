// The temporary page file of a run, where each gage's page waits for the reader.
#pragma once

#include <memory>
#include <string>

#include "gis/filesystem.h"

namespace durv {

inline constexpr const char* kPageFileName = "tempDURVdata.txt";

// The run's page file and its claim. The folder's "tempDURVdata.txt" is the run's while it
// holds the claim; a run that finds it claimed by another run in the same folder takes a name
// of its own beside it ("tempDURVdata-2.txt", ...), so that each run reads back only the pages
// it wrote and deletes only its own file.
struct PageFile {
    std::string path;
    std::unique_ptr<IFileClaim> claim;  // none when the folder allows no claim: the writes then fail as they would

    // Deletes the file if the run holds it (or, unclaimed, finds it), then lets the claim go.
    void remove();
};

PageFile claimPageFile(const std::string& folder);

}  // namespace durv
