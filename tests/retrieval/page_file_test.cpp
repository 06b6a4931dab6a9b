// The temporary page file of runs in one folder: the first holds the folder's
// "tempDURVdata.txt", each other one a name of its own, and none deletes another's page.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/local_file_system.h"
#include "retrieval/page_file.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

using test::readFile;

TEST(PageFile, RunsInOneFolderEachReadBackTheirOwnPage) {
    ServicesScope scope;
    setFileSystem(&platform::files::localFileSystem());
    test::TempDir dir;
    const std::string folder = dir.path().string();
    PageFile first = claimPageFile(folder);
    PageFile second = claimPageFile(folder);
    EXPECT_EQ(first.path, dir.file("tempDURVdata.txt"));
    EXPECT_EQ(second.path, dir.file("tempDURVdata-2.txt"));
    fileSystem().writeTextFile(first.path, "first run's page", Durability::Scratch);
    fileSystem().writeTextFile(second.path, "second run's page", Durability::Scratch);
    EXPECT_EQ(readFile(first.path), "first run's page");
    EXPECT_EQ(readFile(second.path), "second run's page");

    // The first run ends: its page goes, the second run's stays, and a new run takes the
    // folder's traditional name again.
    first.remove();
    EXPECT_FALSE(std::filesystem::exists(dir.file("tempDURVdata.txt")));
    EXPECT_EQ(readFile(second.path), "second run's page");
    PageFile third = claimPageFile(folder);
    EXPECT_EQ(third.path, dir.file("tempDURVdata.txt"));
    second.remove();
    third.remove();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PageFile, AFolderThatAllowsNoClaimKeepsTheTraditionalName) {
    ServicesScope scope;
    setFileSystem(&platform::files::localFileSystem());
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("tempDURVdata.txt"));  // not a file: writing will say so
    const PageFile page = claimPageFile(dir.path().string());
    EXPECT_EQ(page.path, dir.file("tempDURVdata.txt"));
    EXPECT_FALSE(page.claim);
}

}  // namespace
}  // namespace durv
