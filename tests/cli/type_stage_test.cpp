// The type stage inside a real run: the proposal, refused answers, an existing identifier,
// a time series table named TSType, and the empty answer.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>

#include "cli/run_program.h"
#include "command/type_stage.h"
#include "run_fixture.h"
#include "support/fields.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test sets up one gage, usually a TSType table and a list of scripted answers, and then runs
// the command. The evidence is read back from two places: the toolkit transcript shows what was
// asked, and the geodatabase shows which type rows and time series rows were stored. Tables and
// answers must be in place before the run starts.
constexpr int kDays = 5;


class TypeStage : public RunTest {
protected:
    // One gage with kDays days of data, so a completed run stores five time series rows.
    TypeStage() {
        writePage(pages(), "01646500", kDays);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}});
    }

    // A geodatabase with a TSType table holding these identifiers (nullopt: a Null one).
    void writeTypeTable(const std::vector<std::optional<int>>& ids) {
        auto workspace = newAccessWorkspaceFactory()->create(tmp.path().string(), "Potomac");
        auto table = workspace->createTable(
            "TSType", Fields({field("OBJECTID", FieldType::OID), field("TSTypeID", FieldType::Integer),
                              field("Variable", FieldType::String), field("Units", FieldType::String),
                              field("IsRegular", FieldType::Integer), field("TSInterval", FieldType::Integer),
                              field("DataType", FieldType::Integer), field("Origin", FieldType::Integer)}));
        for (const auto& id : ids) {
            auto row = table->createRow();
            // Index 1 is TSTypeID, after OBJECTID at 0. Leaving the value unset is what makes the
            // identifier Null.
            if (id) row->setValue(1, *id);
            row->setValue(2, std::string("Other"));
            row->store();
        }
        table->flush();
    }

    // Answers the input box in turn; records what it offered.
    void answerTypeIds(std::vector<std::string> typed) {
        // The handler shares its queue through a pointer, so each call can consume one answer even
        // though the lambda is not mutable. Once the answers run out it returns nullopt, so an
        // unexpected extra question gets no typed text.
        script = [this, typed] {
            auto queue = std::make_shared<std::vector<std::string>>(typed);
            toolkit.onInputBox([queue](const ui::InputBoxRequest&) -> std::optional<std::string> {
                if (queue->empty()) return std::nullopt;
                std::string next = queue->front();
                queue->erase(queue->begin());
                return next;
            });
        };
    }

    // Pairs each prompt with its default, as in "Enter TSTypeID for this data [3]", so a test can
    // check the wording and the proposal together.
    std::vector<std::string> offered() const {
        std::vector<std::string> defaults;
        for (const auto& e : toolkit.transcript())
            if (e.kind == ui::TranscriptEntry::Kind::Input) defaults.push_back(e.text + " [" + e.defaultText + "]");
        return defaults;
    }

    std::vector<long long> typeIdsStored() const {
        std::vector<long long> ids;
        for (const auto& r : readRows(gdbPath(), options.table)) ids.push_back(r.typeId);
        return ids;
    }
};

// Gaps are filled before the range is extended: 1, 2 and 4 give 3. Zero and negative identifiers
// do not count as taken, so 0, -1 and 2 give 1.
TEST(ProposeTypeId, IsTheSmallestFreePositiveIdentifier) {
    EXPECT_EQ(proposeTypeId({}), 1);
    EXPECT_EQ(proposeTypeId({{"1", Value{1}}, {"2", Value{2}}, {"4", Value{4}}}), 3);
    EXPECT_EQ(proposeTypeId({{"0", Value{0}}, {"-1", Value{-1}}, {"2", Value{2}}}), 1);
}

// The Null identifier does not disturb the proposal: 1, 2 and 4 are taken, so 3 is offered. Four
// type rows plus the registered one make five.
TEST_F(TypeStage, ProposesTheFreeIdentifierAndRegistersTheData) {
    writeTypeTable({1, 2, std::nullopt, 4});
    answerTypeIds({"3"});
    runCommand();
    EXPECT_THAT(offered(), ElementsAre("Enter TSTypeID for this data [3]"));
    EXPECT_EQ(countRows(gdbPath(), "TSType"), 5);
    EXPECT_THAT(typeIdsStored(), ::testing::Each(3));
    EXPECT_EQ(app->document()->focusMap()->standaloneTableCount(), 2);  // TSType and the new table
}

// The second prompt must offer 3 again, not the refused "2.5". The accepted -7 is new to the
// table, so three type rows become four.
TEST_F(TypeStage, RefusesAFractionAndAsksAgainWithTheSameProposal) {
    writeTypeTable({1, 2, 4});
    answerTypeIds({"2.5", "-7"});
    runCommand();
    EXPECT_THAT(offered(), ElementsAre("Enter TSTypeID for this data [3]", "Enter TSTypeID for this data [3]"));
    const auto shown = messages();
    // front() on an empty vector is undefined, so the test stops here if nothing was shown.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "DURV|TSTypeID must be a long integer");
    EXPECT_THAT(typeIdsStored(), ::testing::Each(-7));  // a negative whole number is accepted
    EXPECT_EQ(countRows(gdbPath(), "TSType"), 4);
}

// Identifier 2 is already in the table, so the count stays at two while the time series rows still
// carry it.
TEST_F(TypeStage, AnExistingIdentifierWritesNoTypeRow) {
    writeTypeTable({1, 2});
    answerTypeIds({"2"});
    runCommand();
    EXPECT_EQ(countRows(gdbPath(), "TSType"), 2);
    EXPECT_THAT(typeIdsStored(), ::testing::Each(2));
    EXPECT_EQ(app->document()->focusMap()->standaloneTableCount(), 2);  // still shown in the map
}

// A table without rows still brings up the question, unlike a geodatabase without the table.
TEST_F(TypeStage, AnEmptyTypeTableProposesOne) {
    writeTypeTable({});
    answerTypeIds({"1"});
    runCommand();
    EXPECT_THAT(offered(), ElementsAre("Enter TSTypeID for this data [1]"));
    EXPECT_THAT(typeIdsStored(), ::testing::Each(1));
}

// Nothing is asked here, and each of the five days is stored with type 0.
TEST_F(TypeStage, WithoutATypeTableTheRowsGetZero) {
    answerTypeIds({});
    runCommand();
    EXPECT_THAT(offered(), IsEmpty());
    EXPECT_THAT(typeIdsStored(), ElementsAre(0, 0, 0, 0, 0));
}

TEST_F(TypeStage, ATimeSeriesTableNamedTSTypeSkipsTheStage) {
    options.table = "TSType";
    answerTypeIds({});
    runCommand();  // creates the table TSType in a new geodatabase
    // Without this, offered() would also list prompts from the first run.
    toolkit.clearTranscript();
    runCommand();  // the stage finds a TSType table, but it is the time series table itself
    EXPECT_THAT(offered(), IsEmpty());
    // The second run appends to the first, five rows each. A type row written by mistake would
    // make eleven.
    EXPECT_EQ(countRows(gdbPath(), "TSType"), 2 * kDays);
    EXPECT_THAT(typeIdsStored(), ::testing::Each(0));
}

// The answer is an empty string, not the nullopt that an exhausted queue gives. The run ends with
// no request, report, message or type row.
TEST_F(TypeStage, AnEmptyAnswerEndsTheRunBeforeAnyDownload) {
    writeTypeTable({1});
    answerTypeIds({""});
    // Puts the contents view in a known state before the click, so the closing check shows which
    // view the ended run leaves.
    beforeClick = [](IApplication& a) { a.document()->setCurrentContentsView(0); };
    runCommand();
    EXPECT_THAT(requestedSites(), IsEmpty());
    EXPECT_FALSE(observer.report);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(countRows(gdbPath(), "TSType"), 1);
    auto doc = app->document();
    EXPECT_EQ(doc->contentsViewName(doc->currentContentsView()), "Source");
}

// The answer comes from the options, not the input box. The error stream must carry both the
// stage's own message and a line naming --tstype with the refused text, and the type table keeps
// its single row.
TEST_F(TypeStage, ARefusedCommandLineAnswerNamesTheOptionBeforeAnyDownload) {
    writeTypeTable({1});
    options.tsType = "2.5";
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunProgram(options).run(out, err), cli::RunOutcome::Refused);
    EXPECT_THAT(err.str(), ::testing::HasSubstr("DURV: TSTypeID must be a long integer\n"));
    EXPECT_THAT(err.str(), ::testing::HasSubstr("durv: --tstype: \"2.5\""));
    EXPECT_THAT(requestedSites(), IsEmpty());
    EXPECT_EQ(countRows(gdbPath(), "TSType"), 1);
}

}  // namespace
}  // namespace durv::test
