// The temporary page file's claim.
#include "retrieval/page_file.h"

#include "gis/error.h"

namespace durv {

namespace {
constexpr int kMostRunsInOneFolder = 64;

std::string ownName(int n) { return "tempDURVdata-" + std::to_string(n) + ".txt"; }
}  // namespace

PageFile claimPageFile(const std::string& folder) {
    PageFile page{joinPath(folder, kPageFileName), nullptr};
    try {
        page.claim = fileSystem().claimFile(page.path);
    } catch (const HostError&) {
        return page;  // not a file, or a folder that allows no lock: writing says why
    }
    for (int n = 2; !page.claim && n <= kMostRunsInOneFolder; ++n) {
        page.path = joinPath(folder, ownName(n));
        try {
            page.claim = fileSystem().claimFile(page.path);
        } catch (const HostError&) {
            return page;  // never the name another run holds
        }
    }
    if (!page.claim)
        throw HostError(err::PathFileAccess, "Every page file name in " + folder + " is held by another run (" +
                                                 std::to_string(kMostRunsInOneFolder) + " names tried).");
    return page;
}

void PageFile::remove() {
    if (path.empty()) return;
    auto& files = fileSystem();
    // Deleted before the claim is let go: no other run can hold it meanwhile.
    if (files.fileExists(path)) files.deleteFile(path);
    claim.reset();
}

}  // namespace durv
