// What a user installs: the manual pages and the bash completion against the programs' own
// --help, the files `cmake --install` puts in place, the desktop entry, and the Debian package
// that CPack builds (its files, its dependencies, lintian's verdict).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "retrieval/series_choice.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace durv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainerEq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The build tree supplies the pages with the version filled in, the install step and the CPack
// configuration, so the tests that use it need a finished build and not just the sources.
const fs::path kBuildDir = DURV_BINARY_DIR;

fs::path packagingDir() { return sourceDir() / "packaging"; }

// The long options a text names ("--site-field"), once each.
std::set<std::string> longOptions(const std::string& text) {
    // The last character must be a letter or digit, so "--map-" or "--map." yields "--map", and a
    // name needs at least two characters after the dashes. The iterators below keep a pointer to
    // this object, so it has to outlive the loop.
    static const std::regex option("--[a-z][a-z0-9-]*[a-z0-9]");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// The manual page's source as plain text: comment lines dropped, font changes and escaped
// hyphens undone.
std::string manText(const fs::path& page) {
    std::istringstream in(readFile(page));
    std::string text, line;
    // rfind with position 0 matches at the start of the line alone. Comment lines have to go, or
    // an option mentioned in one would count as documented.
    while (std::getline(in, line))
        if (line.rfind(".\\\"", 0) != 0) text += line + "\n";
    // The source writes an option as \fB\-\-map\fR. This step leaves \-\-map and the next one
    // --map, the form longOptions looks for.
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return text;
}

// The part of a manual page under the subsection `.SS "title"`, up to the next heading; the
// whole page when the title is empty.
std::string manSection(const std::string& text, const std::string& title) {
    if (title.empty()) return text;
    // The closing quote and the newline belong to the search text, so "durv run" cannot match a
    // longer title that begins the same way.
    const std::string heading = ".SS \"" + title + "\"\n";
    const auto begin = text.find(heading);
    if (begin == std::string::npos) return {};
    const auto body = begin + heading.size();
    // npos is the largest value of its type, so min picks whichever heading is found first. When
    // neither follows, end stays npos and the section runs to the end of the page.
    auto end = std::min(text.find("\n.SS", body), text.find("\n.SH", body));
    return text.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

ProgramOptions withEnvironment(std::map<std::string, std::string> variables) {
    ProgramOptions options;
    options.environment = std::move(variables);
    return options;
}

ProgramOptions inFolder(const fs::path& folder) {
    ProgramOptions options;
    options.workingDir = folder;
    return options;
}

// The offscreen platform lets the Qt program print its help on a machine without a display.
ProgramResult help(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return runProgram(args, withEnvironment({{"QT_QPA_PLATFORM", "offscreen"}}));
}

// Pairs one help screen with the part of a manual page that must name the same options. The
// section has to equal the .SS title exactly, since manSection looks it up literally.
struct HelpCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;  // what prints the help
    const char* page;               // under packaging/man/
    const char* section;            // its .SS subsection; empty: the whole page
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HelpCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

// Written by hand, so a new command is compared with the manual once it has a row here. The names
// become test name suffixes and must be unique and free of spaces and hyphens.
const std::vector<HelpCase> kHelpCases = {
    {"Durv", DURV_PROGRAM, {"--help"}, "durv.1", "General options"},
    {"DurvRun", DURV_PROGRAM, {"run", "--help"}, "durv.1", "durv run"},
    {"DurvLayers", DURV_PROGRAM, {"layers", "--help"}, "durv.1", "durv layers"},
    {"DurvFields", DURV_PROGRAM, {"fields", "--help"}, "durv.1", "durv fields"},
    {"DurvGages", DURV_PROGRAM, {"gages", "--help"}, "durv.1", "durv gages"},
    {"DurvTable", DURV_PROGRAM, {"table", "--help"}, "durv.1", "durv table"},
    {"DurvFindGages", DURV_PROGRAM, {"find-gages", "--help"}, "durv.1", "durv find-gages"},
    {"DurvSeries", DURV_PROGRAM, {"series", "--help"}, "durv.1", "durv series"},
    {"Desktop", DURV_DESKTOP_PROGRAM, {"--help"}, "durv-desktop.1", ""},
};

// The commands `durv --help` lists: the first word of each line under "Commands:".
std::set<std::string> listedCommands() {
    const auto shown = help(DURV_PROGRAM, {"--help"});
    std::set<std::string> names;
    // "Commands:\n" is 10 characters long, so the text starts at the first command.
    std::istringstream in(shown.out.substr(shown.out.find("Commands:\n") + 10));
    // The list ends at the first empty line. A command is indented by exactly two spaces, and
    // deeper lines are continuations of a description. In "  run  text" the next space is at 5, so
    // 5 - 2 = 3 characters, "run", are taken.
    for (std::string line; std::getline(in, line) && !line.empty();)
        if (line.rfind("  ", 0) == 0 && line[2] != ' ') names.insert(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

class HelpAndManual : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpAndManual, NameTheSameOptions) {
    const auto& c = GetParam();
    const auto shown = help(c.program, c.args);
    ASSERT_EQ(shown.exitStatus, 0) << shown.err;
    const std::string section = manSection(manText(packagingDir() / "man" / c.page), c.section);
    // Checked before the comparison, because a mistyped title would otherwise look like a page
    // that lacks all the options.
    ASSERT_FALSE(section.empty()) << c.page << " has no section \"" << c.section << "\"";
    EXPECT_THAT(longOptions(section), ContainerEq(longOptions(shown.out)))
        << "packaging/man/" << c.page << " (left) and the --help of " << c.program << " (right) must name the "
        << "same options: describe a new option in both";
}

INSTANTIATE_TEST_SUITE_P(Programs, HelpAndManual, ::testing::ValuesIn(kHelpCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ManualPages, RenderWithoutWarnings) {
    for (const char* page : {"durv.1", "durv-desktop.1"}) {
        // With -l the argument is a file and not a page name to search for. Formatter warnings go
        // to the error stream, which is why it must be empty below. The fixed locale and width
        // keep the result independent of the user's terminal.
        const auto rendered =
            runProgram({"man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                        (kBuildDir / "packaging" / "man" / page).string()},
                       withEnvironment({{"LC_ALL", "C.UTF-8"}, {"MANWIDTH", "80"}}));
        EXPECT_EQ(rendered.exitStatus, 0) << page;
        EXPECT_THAT(rendered.err, IsEmpty()) << page;
        EXPECT_THAT(rendered.out, HasSubstr(DURV_VERSION_TEXT)) << page << ": the version is filled in";
    }
}

// What bash offers after the words typed so far (the last one being completed).
std::vector<std::string> complete(const std::string& script, const std::string& function,
                                  const std::vector<std::string>& words, const fs::path& cwd = {}) {
    // After -c and the script, the next word becomes $0, then come the completion file, the
    // function and the typed words. "shift 2" leaves just the words, so {"durv", "run", "--ta"}
    // gives COMP_CWORD 2. The function is called without the arguments bash normally passes, so it
    // must work from COMP_WORDS and COMP_CWORD.
    std::vector<std::string> args = {
        "bash", "--norc", "--noprofile", "-c",
        "source \"$1\"; f=$2; shift 2; COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "\"$f\"; printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash", (packagingDir() / "completion" / script).string(), function};
    args.insert(args.end(), words.begin(), words.end());
    const auto result = runProgram(args, inFolder(cwd));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> offered;
    std::istringstream in(result.out);
    // With nothing to offer, printf still writes one empty line, which must not count as an offer.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) offered.push_back(line);
    std::sort(offered.begin(), offered.end());
    return offered;
}

std::set<std::string> asSet(const std::vector<std::string>& words) { return {words.begin(), words.end()}; }

TEST(BashCompletion, OffersTheCommandsAndTheOptionsOfEachCommand) {
    const auto commands = listedCommands();
    // Guards against an empty list, with which the loop below would check nothing.
    EXPECT_THAT(commands, ::testing::Contains("run"));
    // The empty last word stands for a cursor after a space, with nothing typed yet.
    EXPECT_THAT(asSet(complete("durv", "_durv", {"durv", ""})), ContainerEq(commands));
    for (const auto& command : commands) {
        const auto shown = help(DURV_PROGRAM, {command, "--help"});
        EXPECT_THAT(asSet(complete("durv", "_durv", {"durv", command, "--"})), ContainerEq(longOptions(shown.out)))
            << "durv " << command;
    }
    EXPECT_THAT(complete("durv", "_durv", {"durv", "run", "--map", "x.gpkg", "--ta"}),
                ::testing::ElementsAre("--table"));
    EXPECT_THAT(complete("durv", "_durv", {"durv", "--v"}), ::testing::ElementsAre("--version"));
    EXPECT_THAT(complete("durv", "_durv", {"durv", "r"}), ::testing::ElementsAre("run"));
    EXPECT_THAT(complete("durv", "_durv", {"durv", "layers", "m.gpkg", "--format", "j"}), ::testing::ElementsAre("json"));

    const auto desktopHelp = help(DURV_DESKTOP_PROGRAM, {"--help"});
    EXPECT_THAT(asSet(complete("durv-desktop", "_durv_desktop", {"durv-desktop", "--"})),
                ContainerEq(longOptions(desktopHelp.out)));
}

// The series' values: every code and name of the lists, which --help and the manual page list.
TEST(BashCompletion, OffersTheSeriesCodesAndNames) {
    std::set<std::string> parameters, statistics;
    for (const auto& p : knownParameters()) parameters.insert({p.code, p.alias});
    for (const auto& s : knownStatistics()) statistics.insert({s.code, s.alias});
    EXPECT_THAT(asSet(complete("durv", "_durv", {"durv", "run", "--parameter", ""})), ContainerEq(parameters));
    EXPECT_THAT(asSet(complete("durv", "_durv", {"durv", "run", "--statistic", ""})), ContainerEq(statistics));
    const auto shown = help(DURV_PROGRAM, {"run", "--help"});
    std::ifstream page(packagingDir() / "man" / "durv.1");
    std::string manual((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    // A phrase split over two lines is found as well once the breaks are spaces.
    std::replace(manual.begin(), manual.end(), '\n', ' ');  // the page's lines break anywhere
    const auto listed = [&manual](const std::string& words) { return manual.find(words) != std::string::npos; };
    for (const auto& p : knownParameters()) {
        std::string escaped;
        // The page is searched in its raw form, not through manText, so an alias such as
        // gage-height must be sought as gage\-height.
        for (const char* c = p.alias; *c; ++c) escaped += *c == '-' ? std::string("\\-") : std::string(1, *c);
        const std::string words = std::string(p.code) + " " + escaped + " (" + p.serviceUnit + ")";
        EXPECT_TRUE(listed(words)) << "the manual page lacks " << words;
        EXPECT_THAT(shown.out, HasSubstr(p.code));
    }
    for (const auto& s : knownStatistics()) {
        // Unlike the parameter names, these are sought without escaping hyphens, and --help must
        // show the code and name side by side.
        const std::string words = std::string(s.code) + " " + s.alias;
        EXPECT_TRUE(listed(words)) << "the manual page lacks " << words;
        EXPECT_THAT(shown.out, HasSubstr(words));
    }
}

TEST(BashCompletion, OffersFilesForThePathOptions) {
    TempDir dir;
    for (const char* name : {"gages.gpkg", "gauges.shp", "other.txt"}) std::ofstream(dir.path() / name) << "x";
    EXPECT_THAT(complete("durv", "_durv", {"durv", "run", "--map", "ga"}, dir.path()),
                ::testing::ElementsAre("gages.gpkg", "gauges.shp"));
    // Bash breaks words at "=", so --map=ga reaches the function as three words.
    EXPECT_THAT(complete("durv", "_durv", {"durv", "run", "--map", "=", "ga"}, dir.path()),
                ::testing::ElementsAre("gages.gpkg", "gauges.shp"));
    // A table is given by name and not by path, so the two files beginning with "ga" must not be
    // offered.
    EXPECT_THAT(complete("durv", "_durv", {"durv", "run", "--table", "ga"}, dir.path()), IsEmpty());
    EXPECT_THAT(complete("durv-desktop", "_durv_desktop", {"durv-desktop", "o"}, dir.path()),
                ::testing::ElementsAre("other.txt"));
}

// The files under a folder, as relative paths, sorted.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
    // Directory iteration has no defined order, and the comparison with kInstalledFiles depends on
    // order.
    std::sort(files.begin(), files.end());
    return files;
}

// Paths relative to the prefix, shared by the install and Debian package tests. Keep them in byte
// order: "durv-desktop.1.gz" precedes "durv.1.gz" because '-' sorts before '.'. Both tests compare
// exactly, so a newly installed file needs a line here.
const std::vector<std::string> kInstalledFiles = {
    "bin/durv",
    "bin/durv-desktop",
    "share/applications/durv-desktop.desktop",
    "share/bash-completion/completions/durv",
    "share/bash-completion/completions/durv-desktop",
    "share/doc/durv/README.md",
    "share/doc/durv/changelog.gz",
    "share/doc/durv/copyright",
    "share/doc/durv/docs/architecture.md",
    "share/doc/durv/docs/formats.md",
    "share/doc/durv/docs/usage.md",
    "share/icons/hicolor/scalable/apps/durv-desktop.svg",
    "share/man/man1/durv-desktop.1.gz",
    "share/man/man1/durv.1.gz",
};

TEST(Install, PutsEveryFileInPlaceAndTheProgramsRunFromThere) {
    TempDir prefix;
    const auto installed =
        runProgram({CMAKE_COMMAND, "--install", kBuildDir.string(), "--prefix", prefix.path().string()});
    ASSERT_EQ(installed.exitStatus, 0) << installed.err;
    EXPECT_THAT(filesUnder(prefix.path()), ContainerEq(kInstalledFiles));

    const auto version = runProgram({(prefix.path() / "bin/durv").string(), "--version"});
    EXPECT_EQ(version.exitStatus, 0) << version.err;
    EXPECT_THAT(version.out, HasSubstr(DURV_VERSION_TEXT));
    const auto page = runProgram({"gzip", "-dc", (prefix.path() / "share/man/man1/durv.1.gz").string()});
    EXPECT_THAT(page.out, HasSubstr(".TH DURV 1"));
    EXPECT_EQ(readFile(prefix.path() / "share/doc/durv/README.md"), readFile(sourceDir() / "README.md"));
    // The README's links into docs/ lead to the installed copies.
    for (const char* doc : {"docs/usage.md", "docs/formats.md", "docs/architecture.md"})
        EXPECT_EQ(readFile(prefix.path() / "share/doc/durv" / doc), readFile(sourceDir() / doc)) << doc;
}

TEST(DesktopEntry, IsValidAndStartsTheInstalledProgramWithItsIcon) {
    const fs::path entry = packagingDir() / "desktop" / "durv-desktop.desktop";
    const auto validated = runProgram({"desktop-file-validate", entry.string()});
    EXPECT_EQ(validated.exitStatus, 0) << validated.out << validated.err;
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_THAT(validated.out + validated.err, IsEmpty());
    const std::string text = readFile(entry);
    EXPECT_THAT(text, HasSubstr("\nExec=durv-desktop %f\n"));
    EXPECT_THAT(text, HasSubstr("\nIcon=durv-desktop\n"));  // share/icons/hicolor/scalable/apps/durv-desktop.svg
}

#ifdef DURV_PACKAGE_TEST
TEST(DebianPackage, HoldsTheInstalledFilesDeclaresItsLibrariesAndPassesLintian) {
    TempDir out;
    // -B sends the package to the temporary folder, so the search below cannot pick up one left by
    // an earlier build.
    const auto built = runProgram({CPACK_COMMAND, "--config", (kBuildDir / "CPackConfig.cmake").string(), "-B",
                                   out.path().string()});
    ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out.path()))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << built.out;
    EXPECT_THAT(deb.filename().string(), ::testing::MatchesRegex("durv_[0-9.]+_[a-z0-9]+\\.deb"));

    // "-rwxr-xr-x root/root 647680 2026-12-18 17:17 ./usr/bin/durv": the files, without /usr.
    const auto listed = runProgram({"dpkg-deb", "--contents", deb.string()});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    std::vector<std::string> files;
    std::istringstream in(listed.out);
    for (std::string line; std::getline(in, line);) {
        EXPECT_THAT(line, HasSubstr(" root/root ")) << "owned by root";
        // Folders end in '/' and are left out, though their owner has been checked above.
        if (line.empty() || line.back() == '/') continue;
        // The path is what follows the last space, so this relies on packaged names without
        // spaces.
        const auto path = line.substr(line.rfind(' ') + 1);
        EXPECT_EQ(path.rfind("./usr/", 0), 0u) << path;
        // "./usr/" is 6 characters, so "./usr/bin/durv" becomes "bin/durv", the form used in
        // kInstalledFiles.
        files.push_back(path.substr(6));
    }
    std::sort(files.begin(), files.end());
    EXPECT_THAT(files, ContainerEq(kInstalledFiles));

    const auto depends = runProgram({"dpkg-deb", "--field", deb.string(), "Depends"});
    // Matched as substrings, so "libgdal" accepts a package name with a version number after it.
    // The platform plugins are loaded at run time and not linked, so scanning the programs for
    // shared libraries would not reveal them.
    for (const char* library : {"libgdal", "libsqlite3-0", "libqt6core6", "libqt6network6", "libqt6widgets6",
                                "libqt6charts6", "qt6-qpa-plugins", "libc6"})
        EXPECT_THAT(depends.out, HasSubstr(library));

    const auto lint = runProgram({"lintian", "--no-tag-display-limit", deb.string()});
    std::istringstream lines(lint.out);
    // rfind gives npos unless the line begins with "E: ", so each error is reported as its own
    // failure. Warnings fail the check after the loop, while informational tags pass.
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("E: ", 0), std::string::npos) << line;
    EXPECT_THAT(lint.out, ::testing::Not(HasSubstr("W: "))) << "lintian warns";
}
#endif

}  // namespace
}  // namespace durv::test
