// The local file system service: line splitting, atomic replacement that never follows a
// planted link, deletion that does not force read-only files, and the folder search.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "gis/error.h"
#include "platform/files/local_file_system.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

using platform::files::localFileSystem;

// Exercises the local file system service on real files in a temporary folder, with expected
// failures caught as HostError and mostly checked by number. This helper reads files back in
// binary through a standard stream, so what the service writes is judged independently of its own
// reader. A table of texts drives the line reader; the other tests write, replace, delete, claim
// and search for files, often with a symbolic link or a read-only file in the way. The geodatabase
// path test only splits strings and touches no file.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One text and the lines it must split into. The text is a std::string, so it can hold NUL bytes.
struct LinesCase {
    std::string text;
    std::vector<std::string> lines;
};

class TextReaderTest : public ::testing::TestWithParam<LinesCase> {
protected:
    test::TempDir dir;
};

TEST_P(TextReaderTest, SplitsOnEveryLineEnd) {
    const std::string path = dir.file("page.txt");
    // Binary mode keeps the line ends as given, and the temporary stream is closed at the end of
    // the statement, before the reader opens the file.
    std::ofstream(path, std::ios::binary) << GetParam().text;
    auto reader = localFileSystem().openTextFile(path);
    std::vector<std::string> lines;
    // What is left is counted without reading, and agrees with the reading at every line.
    const auto counted = [&] { return reader->remaining().value_or(ITextReader::Remaining{-1, 0}).lines; };
    const auto expected = static_cast<std::int64_t>(GetParam().lines.size());
    // A reader that cannot tell what remains counts as -1, which fails even for the empty text,
    // where 0 is expected.
    EXPECT_EQ(counted(), expected);
    // The bytes include the line ends: "a\r\nb\nc\rd" is 8 bytes but 4 lines, and its line count
    // then falls 3, 2, 1, 0 in the loop.
    EXPECT_EQ(reader->remaining().value_or(ITextReader::Remaining{}).bytes, GetParam().text.size());
    while (!reader->atEndOfStream()) {
        lines.emplace_back(reader->readLine());
        EXPECT_EQ(counted(), expected - static_cast<std::int64_t>(lines.size())) << "after line " << lines.size();
    }
    EXPECT_EQ(lines, GetParam().lines);
    try {
        reader->readLine();
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below sees only what readLine throws.
        FAIL() << "read past the end";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::InputPastEndOfFile);
    }
}

using namespace std::string_literals;

// CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty line in the middle. A line end
// at the close of the text starts no further line. The s suffix keeps the text after an embedded
// NUL, which a plain literal would lose, and bytes that are not valid UTF-8 must come through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextReaderTest,
    ::testing::Values(LinesCase{"", {}}, LinesCase{"a", {"a"}}, LinesCase{"a\n", {"a"}},
                      LinesCase{"a\r\nb\nc\rd", {"a", "b", "c", "d"}}, LinesCase{"\n", {""}},
                      LinesCase{"\r\n\r\n", {"", ""}}, LinesCase{"a\r", {"a"}}, LinesCase{"a\n\rb", {"a", "", "b"}},
                      LinesCase{"a\r\rb", {"a", "", "b"}}, LinesCase{"x\0y\r\nz"s, {"x\0y"s, "z"}},
                      LinesCase{"caf\xc3\xa9\t\xff\n", {"caf\xc3\xa9\t\xff"}}));

class FileSystemTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(FileSystemTest, LongLinesAndMissingFiles) {
    // A line of 3,000,000 characters must come back whole without its CR LF, and the next read
    // must carry on exactly at "end".
    const std::string big(3'000'000, 'x');
    localFileSystem().writeTextFile(dir.file("big.txt"), big + "\r\nend");
    auto reader = localFileSystem().openTextFile(dir.file("big.txt"));
    EXPECT_EQ(reader->readLine().size(), big.size());
    EXPECT_EQ(reader->readLine(), "end");
    try {
        localFileSystem().openTextFile(dir.file("none.txt"));
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
        EXPECT_NE(e.description().find("none.txt"), std::string::npos);
    }
}

TEST_F(FileSystemTest, ReplacementDoesNotFollowAPlantedLink) {
    // A durable file and a scratch file alike (the scratch file's old version is removed
    // before the new one takes its name).
    for (const Durability durability : {Durability::Durable, Durability::Scratch}) {
        // Each durability gets its own folder, so the directory count at the end sees only its own
        // files.
        const std::filesystem::path folder = dir.path() / (durability == Durability::Durable ? "durable" : "scratch");
        std::filesystem::create_directory(folder);
        const std::string victim = (folder / "victim.txt").string();
        const std::string page = (folder / "tempDURVdata.txt").string();
        std::ofstream(victim) << "precious";
        // The page's name now leads to the victim; simply opening it for writing would follow the
        // link and overwrite "precious".
        std::filesystem::create_symlink(victim, page);
        localFileSystem().writeTextFile(page, "page text\r\n", durability);
        EXPECT_EQ(contentOf(victim), "precious");
        EXPECT_FALSE(std::filesystem::is_symlink(page));
        EXPECT_EQ(contentOf(page), "page text\r\n");
        // Replacing again leaves one file and no temporary files behind.
        localFileSystem().writeTextFile(page, "second", durability);
        EXPECT_EQ(contentOf(page), "second");
        // The two entries are the victim and the page; a leftover temporary file would make three.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    }
}

TEST_F(FileSystemTest, AWrittenFileHasTheModeOfANewFile) {
    // The umask belongs to the whole process, so it is restored right after the write. Here 027
    // clears group write and all access for others: 0666 becomes 0640.
    const mode_t saved = ::umask(027);
    localFileSystem().writeTextFile(dir.file("page.txt"), "text");
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("page.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // 0666 less the umask, not the temporary file's 0600
}

TEST_F(FileSystemTest, ReadOnlyFilesAreNeitherReplacedNorDeleted) {
    const std::string path = dir.file("locked.txt");
    std::ofstream(path) << "keep";
    ::chmod(path.c_str(), 0444);
    // The unary plus turns each lambda into a plain function pointer; two lambdas have different
    // types, and the list needs one. On POSIX, renaming over a file or unlinking it depends on the
    // folder's permissions, so mode 0444 alone would stop neither and the service has to refuse by
    // itself.
    for (auto attempt : {+[](const std::string& p) { localFileSystem().writeTextFile(p, "new"); },
                         +[](const std::string& p) { localFileSystem().deleteFile(p); }}) {
        try {
            attempt(path);
            // Unlike FAIL, this does not leave the test, so the second attempt and the content
            // check still run.
            ADD_FAILURE() << "a read-only file was forced";
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), err::PermissionDenied);
        }
    }
    EXPECT_EQ(contentOf(path), "keep");
    EXPECT_TRUE(localFileSystem().fileExists(path));
}

TEST_F(FileSystemTest, DeleteAndExists) {
    const std::string path = dir.file("a.txt");
    EXPECT_FALSE(localFileSystem().fileExists(path));
    // Writing an empty text must still create the file.
    localFileSystem().writeTextFile(path, "");
    EXPECT_TRUE(localFileSystem().fileExists(path));
    EXPECT_FALSE(localFileSystem().fileExists(dir.path().string()));  // a folder is no file
    localFileSystem().deleteFile(path);
    EXPECT_FALSE(localFileSystem().fileExists(path));
    try {
        localFileSystem().deleteFile(path);
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
}

TEST_F(FileSystemTest, AClaimedFileIsRefusedToEveryOtherClaimUntilLetGo) {
    const std::string path = dir.file("tempDURVdata.txt");
    auto claim = localFileSystem().claimFile(path);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->path(), path);
    EXPECT_TRUE(localFileSystem().fileExists(path));  // made, empty
    // A second claim is refused by an empty result, not an exception, even within the same
    // process.
    EXPECT_FALSE(localFileSystem().claimFile(path));
    // Rewritten in place, the file keeps its claim; a longer text and then a shorter one.
    localFileSystem().writeTextFile(path, "a first, longer page\r\n", Durability::Scratch);
    // The shorter text must also cut the file down, or the tail of the longer page would remain
    // after it.
    localFileSystem().writeTextFile(path, "second\r\n", Durability::Scratch);
    EXPECT_EQ(contentOf(path), "second\r\n");
    EXPECT_FALSE(localFileSystem().claimFile(path));
    // One entry means that neither claiming nor rewriting leaves a lock file or temporary file
    // beside the page.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // Deleted by its holder and let go, the name can be claimed again.
    localFileSystem().deleteFile(path);
    claim.reset();
    EXPECT_TRUE(localFileSystem().claimFile(path));
}

TEST_F(FileSystemTest, AClaimNeitherFollowsALinkNorWritesAFileThatReplacedIt) {
    const std::string victim = dir.file("victim.txt");
    const std::string page = dir.file("tempDURVdata.txt");
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, page);
    // A link in the way raises an error, whereas a file already claimed gives an empty result.
    EXPECT_THROW(localFileSystem().claimFile(page), HostError);
    EXPECT_EQ(contentOf(victim), "precious");
    // Removes the link itself, not the victim it points to.
    std::filesystem::remove(page);

    auto claim = localFileSystem().claimFile(page);
    ASSERT_TRUE(claim);
    // The name is swapped while the claim is still held, so it now leads to the victim and no
    // longer to the claimed file; the write must refuse and not go through the link.
    std::filesystem::remove(page);
    std::filesystem::create_symlink(victim, page);
    EXPECT_THROW(localFileSystem().writeTextFile(page, "page", Durability::Scratch), HostError);
    EXPECT_EQ(contentOf(victim), "precious");
}

TEST(GeodatabasePath, SplitsIntoFolderNameAndTheExtensionAsTyped) {
    // Only .mdb and .gpkg are split off, in whatever case they were typed; "Gages.sqlite" stays
    // whole, and so does ".gpkg", which would otherwise leave no name. A bare name gets the folder
    // ".", while a file in the root gets an empty folder, so folder, slash and name still join to
    // "/Gages.mdb".
    struct Case {
        std::string path, folder, name, extension;
    } cases[] = {{"/data/Gages.mdb", "/data", "Gages", ".mdb"},
                 {"/data/Gages.gpkg", "/data", "Gages", ".gpkg"},
                 {"/data/Gages.GPKG", "/data", "Gages", ".GPKG"},
                 {"/data/Gages.Mdb", "/data", "Gages", ".Mdb"},
                 {"Gages.gpkg", ".", "Gages", ".gpkg"},
                 {"/Gages.mdb", "", "Gages", ".mdb"},
                 {"/data/a.b.gpkg", "/data", "a.b", ".gpkg"},
                 {"/data/Gages.sqlite", "/data", "Gages.sqlite", ""},
                 {"/data/.gpkg", "/data", ".gpkg", ""},
                 {"/x.mdb/Gages", "/x.mdb", "Gages", ""}};
    for (const Case& c : cases) {
        const GeodatabasePathParts parts = splitGeodatabasePath(c.path);
        // Joining the parts with a bar gives one comparison that shows all three when it fails.
        EXPECT_EQ(parts.folder + "|" + parts.name + "|" + parts.extension, c.folder + "|" + c.name + "|" + c.extension)
            << c.path;
    }
}

TEST_F(FileSystemTest, FindFileWantsTheExactNameOfANormalFile) {
    std::ofstream(dir.file("Gages.mdb")) << "";
    std::ofstream(dir.file(".hidden.mdb")) << "";
    std::filesystem::create_directory(dir.path() / "Folder.mdb");
    const std::string folder = dir.path().string();
    // An empty found means no match: a different case, a hidden file, a directory and a name
    // without its extension all count as not found.
    struct Case {
        std::string name, found;
    } cases[] = {{"Gages.mdb", "Gages.mdb"}, {"gages.mdb", ""}, {"GAGES.MDB", ""}, {".hidden.mdb", ""},
                 {"Folder.mdb", ""},        {"Gages", ""},    {"", ""},          {"../x", ""}};
    for (const Case& c : cases) EXPECT_EQ(localFileSystem().findFile(folder, c.name), c.found) << c.name;
    // A folder that does not exist also gives the empty result and no HostError.
    EXPECT_EQ(localFileSystem().findFile(dir.file("nowhere"), "Gages.mdb"), "");
}

}  // namespace
}  // namespace durv
