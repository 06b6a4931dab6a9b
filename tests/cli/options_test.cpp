// The programs' shared option parser: both spellings of a value, per-command help, what wrong
// usage says (the option named, a close misspelling suggested), and the help text written
// from the declarations.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "options/command_line.h"

namespace durv::test {
namespace {

using options::Command;
using options::UsageError;
using ::testing::HasSubstr;

// Holds one declaration of each shape the tests need: a required and an optional positional, an
// option with a value, a flag, a label wider than the help column and a repeatable option. The
// tests compare exact names and texts, so a change here must be carried into their strings.
Command sample() {
    Command c;
    c.name = "run";
    c.synopsis = "MAP [options]";
    c.description = "Runs one retrieval. A second sentence that is long enough to be wrapped onto the next line "
                    "of the help text.";
    c.positionals = {{"MAP", "the map"}, {"EXTRA", "an optional one", true}};
    // An empty value name makes dry-run a flag, and the last true lets oo be given more than once.
    c.groups = {{"Required", {{"table", "NAME", "the table"}}},
                {"Output", {{"site-field", "NAME", "the field"}, {"dry-run", "", "change nothing"},
                            {"fields", "FEATUREID,TYPE,DATE,VALUE", "four fields"},
                            {"oo", "NAME=VALUE", "an open option", 0, true}}}};
    return c;
}

options::Arguments parse(std::vector<std::string> args) { return options::parse("durv run", sample(), args); }

// Returns the text of the UsageError, or "accepted" when the arguments parse. That word holds none
// of the expected texts, so input taken by mistake fails the match and shows why.
std::string refusal(std::vector<std::string> args) {
    try {
        parse(args);
    } catch (const UsageError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(OptionParser, TakesBothSpellingsOfAValueFlagsAndPositionals) {
    const auto a = parse({"m.gpkg", "--table", "T", "--site-field=Gage ID", "--dry-run", "x"});
    EXPECT_EQ(a.value("table"), "T");
    EXPECT_EQ(a.value("site-field"), "Gage ID");
    EXPECT_TRUE(a.has("dry-run"));
    EXPECT_FALSE(a.has("fields"));
    EXPECT_EQ(a.positionals(), (std::vector<std::string>{"m.gpkg", "x"}));
    EXPECT_EQ(parse({"--table", "-3", "m"}).value("table"), "-3");  // a value may start with a dash
    // An equals sign with nothing after it gives an empty value, whereas a bare --table at the end
    // is refused as lacking one.
    EXPECT_EQ(parse({"--table=", "m"}).value("table"), "");
    // A repeatable option keeps every value, in order.
    const auto r = parse({"m", "--oo", "A=1", "--oo=B=2"});
    // Just the first equals sign separates name from value, so --oo=B=2 gives "B=2".
    EXPECT_EQ(r.values("oo"), (std::vector<std::string>{"A=1", "B=2"}));
    // Asked for a single value, a repeated option answers with its last one.
    EXPECT_EQ(r.value("oo"), "B=2");
    EXPECT_TRUE(parse({"m"}).values("oo").empty());
}

TEST(OptionParser, HelpWinsOverEverythingElse) {
    // Both the unknown option and the absent MAP would be refused without the -h.
    EXPECT_TRUE(parse({"--nonsense", "-h"}).helpAsked());
    EXPECT_TRUE(parse({"--help"}).helpAsked());
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class OptionRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(OptionRefusals, NameTheProblem) {
    EXPECT_THAT(refusal(GetParam().args), HasSubstr(GetParam().says));
    EXPECT_THAT(refusal(GetParam().args), HasSubstr("(see durv run --help)"));
}

// FarFromAll expects "(see" right after the option's name, so it fails if any suggestion is put
// between them. The single-dash case shows that -table is matched against the long names, while -x
// gets no such check here.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionRefusals,
    ::testing::Values(
        Refusal{"Unknown", {"m", "--colour", "red"}, "unknown option --colour"},
        Refusal{"Swapped", {"m", "--tabel", "T"}, "unknown option --tabel; did you mean --table?"},
        Refusal{"Underscore", {"m", "--site_field", "F"}, "did you mean --site-field?"},
        Refusal{"OneLetterMissing", {"m", "--feilds=A"}, "did you mean --fields?"},
        Refusal{"FarFromAll", {"m", "--output", "x"}, "unknown option --output (see"},
        Refusal{"SingleDashLongName", {"m", "-table", "T"}, "unknown option -table; did you mean --table?"},
        Refusal{"UnknownShort", {"m", "-x"}, "unknown option -x"},
        Refusal{"MissingValue", {"m", "--table"}, "--table needs a value"},
        Refusal{"ValueOfAFlag", {"m", "--dry-run=yes"}, "--dry-run takes no value"},
        Refusal{"Twice", {"m", "--table", "A", "--table=B"}, "--table is given twice"},
        Refusal{"MissingPositional", {"--table", "T"}, "MAP is required: the map"},
        Refusal{"ExtraPositional", {"a", "b", "c"}, "unexpected argument \"c\""}),
    [](const auto& test) { return std::string(test.param.name); });

// An empty result means no suggestion. One letter too few or too many, two swapped letters or a
// difference in case alone still find the name; "x" shares nothing with "run", so shortness does
// not make it close.
TEST(OptionParser, SuggestsOnlyCloseNames) {
    const std::vector<std::string> names = {"layers", "fields", "gages", "table", "run"};
    EXPECT_EQ(options::closestName("layer", names), "layers");
    EXPECT_EQ(options::closestName("gauges", names), "gages");
    EXPECT_EQ(options::closestName("rnu", names), "run");
    EXPECT_EQ(options::closestName("TABLE", names), "table");
    EXPECT_EQ(options::closestName("x", names), "");
    EXPECT_EQ(options::closestName("download", names), "");
}

TEST(HelpText, ListsEveryOptionUnderItsGroupWrappedToTheWidth) {
    const std::string help = options::helpText("durv", sample());
    EXPECT_THAT(help, ::testing::StartsWith("Usage: durv run MAP [options]\n\nRuns one retrieval."));
    // Descriptions start after 23 characters: "--table NAME" takes two blanks, 12 letters and nine
    // blanks of padding.
    EXPECT_THAT(help, HasSubstr("Arguments:\n  MAP                  the map\n"));
    EXPECT_THAT(help, HasSubstr("Required:\n  --table NAME         the table\n\nOutput:\n"));
    EXPECT_THAT(help, HasSubstr("  --dry-run            change nothing\n"));
    // A label wider than the column puts its description on the next line, under the column.
    EXPECT_THAT(help, HasSubstr("  --fields FEATUREID,TYPE,DATE,VALUE\n                       four fields\n"));
    // The sample does not declare -h; the help text adds this line itself.
    EXPECT_THAT(help, HasSubstr("  -h, --help           print this help and exit\n"));
    std::istringstream in(help);
    // The sample's description alone is longer than 80 characters, so this loop fails if
    // paragraphs are not wrapped.
    for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(HelpText, WrapsUnderTheIndent) {
    // The indent goes on continuation lines and not on the first, which the caller has already
    // placed.
    EXPECT_EQ(options::wrap("one two three four", 9, 2), "one two\n  three\n  four");
    // A word wider than the limit stays whole on its own line and is not cut.
    EXPECT_EQ(options::wrap("averyveryverylongword b", 5, 0), "averyveryverylongword\nb");
}

TEST(LibraryVersions, NameGdalSqliteAndQt) {
    // The pattern must match the whole text; the ".*" leaves room for a suffix after GDAL's
    // number.
    EXPECT_THAT(options::libraryVersions(), ::testing::MatchesRegex("GDAL [0-9.]+.*, SQLite [0-9.]+, Qt [0-9.]+"));
}

}  // namespace
}  // namespace durv::test
