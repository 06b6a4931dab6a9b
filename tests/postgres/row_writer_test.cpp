// The population's typed insert cursor into a PostgreSQL table (values straight into the COPY
// text) against the generic path (each value as a Value into a row), on the same odd lines:
// the rows the server keeps, the messages, the error flag and the count must be the same, for
// tables of every column type the population may meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gis/host.h"
#include "platform/console/silent.h"
#include "platform/postgres/pg_target.h"
#include "platform/postgres/pg_workspace.h"
#include "platform/scripted/scripted_toolkit.h"
#include "services/services_scope.h"
#include "support/odd_days.h"
#include "support/pg_server.h"
#include "timeseries/modMorvane.h"

namespace durv::test {
namespace {

constexpr std::int32_t kFeatureId = 101;
constexpr std::int32_t kTypeId = 7;

struct SchemaCase {
    std::string name;
    std::string columns;  // after OBJECTID: FeatureID, TSTypeID, TSDateTime, TSValue[, TSCode]
    std::int32_t featureId = kFeatureId;
    bool refusesEveryRow = false;  // the table takes none of the rows (the failure is the point)
};

void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

// Codes that COPY's text form must escape: a backslash, a carriage return, a backslash-N.
const std::vector<std::string_view> kEscapedCodes = {
    "USGS\t01646500\t1998-01-18\t5\tA\\e",
    "USGS\t01646500\t1998-01-19\t5\tA\r",
    "USGS\t01646500\t1998-01-20\t5\t\\N",
};

class PgRowWriter : public ::testing::TestWithParam<SchemaCase> {
protected:
    struct Outcome {
        bool flag = false;
        std::int64_t stored = 0;
        std::vector<std::string> messages;
        std::string rows;  // each row as the server writes a record, in identifier order
    };

    PgRowWriter() : target_(platform::postgres::parseTarget(pgServer().connection(database()), "hydro")) {
        platform::console::installSilentProgress();
        platform::postgres::createWorkspace(target_);
    }

    static const std::string& database() {
        static const std::string name = [] {
            pgServer().createDatabase("writers");
            return std::string("writers");
        }();
        return name;
    }

    std::string sql(const std::string& statements) const { return pgServer().sql(database(), statements); }

    // The lines into a new table of the case's columns (the same name each time, so that the
    // messages naming it can be compared), through the table's own cursor or the generic one.
    Outcome write(const DataLines& lines, bool generic) {
        const SchemaCase& schema = GetParam();
        const std::string table = "Writer" + schema.name;
        sql("DROP TABLE IF EXISTS hydro.\"" + table + "\"; CREATE TABLE hydro.\"" + table +
            "\" (\"OBJECTID\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, " + schema.columns + ")");
        std::shared_ptr<ITable> opened = platform::postgres::openWorkspace(target_)->openTable(table);
        if (generic) opened = std::make_shared<GenericRowsTable>(opened);
        const int codeIndex = opened->fields().findField("TSCode");
        const std::size_t before = toolkit_.transcript().size();
        Outcome outcome;
        PopulateDURVSFTable(opened, schema.featureId, kTypeId, 1, 2, 3, 4, lines, outcome.flag, nullptr,
                            &outcome.stored, codeIndex);
        for (std::size_t k = before; k < toolkit_.transcript().size(); ++k)
            outcome.messages.push_back(toolkit_.transcript()[k].title + ": " + toolkit_.transcript()[k].text);
        opened.reset();
        outcome.rows = sql("SELECT t::text FROM hydro.\"" + table + "\" t ORDER BY \"OBJECTID\"");
        return outcome;
    }

    ServicesScope scope_;
    platform::scripted::ScriptedToolkit toolkit_;
    platform::postgres::Target target_;
};

TEST_P(PgRowWriter, StoresAndReportsAsTheGenericPath) {
    for (const PageEnd& end : kPageEnds) {
        SCOPED_TRACE(end.name);
        DataLines lines;
        for (const std::string_view day : kOddDays) lines.push_back(day);
        for (const std::string_view day : kEscapedCodes) lines.push_back(day);
        if (!end.lastLine.empty()) lines.push_back(end.lastLine);
        const Outcome direct = write(lines, false);
        const Outcome generic = write(lines, true);
        EXPECT_EQ(direct.rows, generic.rows);
        EXPECT_EQ(direct.messages, generic.messages);
        EXPECT_EQ(direct.flag, generic.flag);
        EXPECT_EQ(direct.stored, generic.stored);
        const auto rowsRead = static_cast<std::int64_t>(std::count(direct.rows.begin(), direct.rows.end(), '\n'));
        EXPECT_EQ(direct.stored, rowsRead);
        if (GetParam().refusesEveryRow) {
            EXPECT_EQ(direct.stored, 0);
            EXPECT_EQ(direct.messages.size(), 1u);
        } else {
            EXPECT_GT(direct.stored, 0) << "the page's first line suits the table";
        }
    }
}

// A long page goes to the server in many chunks of COPY text, all in the gage's transaction.
class PgRowWriterLongPage : public PgRowWriter {};

TEST_P(PgRowWriterLongPage, IsStoredWhole) {
    DataLines lines;
    for (int d = 0; d < 20000; ++d)
        lines.push_back("USGS\t01646500\t" + std::to_string(1000 + d / 365) + "-01-0" + std::to_string(1 + d % 9) +
                        "\t" + std::to_string(d) + ".25\tA\\" + std::to_string(d));
    const Outcome direct = write(lines, false);
    const Outcome generic = write(lines, true);
    EXPECT_EQ(direct.stored, 20000);
    EXPECT_EQ(direct.rows, generic.rows);
    EXPECT_EQ(direct.messages, generic.messages);
}

const SchemaCase kStandard{"Standard", "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, "
                                      "\"TSValue\" double precision, \"TSCode\" text"};
const SchemaCase kNumericValues{"NumericValues", "\"FeatureID\" bigint, \"TSTypeID\" integer, "
                                                 "\"TSDateTime\" timestamp, \"TSValue\" numeric"};

std::string caseName(const ::testing::TestParamInfo<SchemaCase>& test) { return test.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Tables, PgRowWriter,
    ::testing::Values(
        kStandard,
        SchemaCase{"ShortCodes", "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, "
                                 "\"TSValue\" double precision, \"TSCode\" varchar(1)"},
        SchemaCase{"TextValues",
                   "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, \"TSValue\" varchar(4)"},
        SchemaCase{"SingleValues",
                   "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, \"TSValue\" real"},
        kNumericValues,
        SchemaCase{"TextDates",
                   "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" text, \"TSValue\" double precision"},
        SchemaCase{"NumberDates",
                   "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" integer, \"TSValue\" double precision",
                   kFeatureId, true},
        SchemaCase{"SmallIntegers",
                   "\"FeatureID\" smallint, \"TSTypeID\" smallint, \"TSDateTime\" date, \"TSValue\" double precision"},
        SchemaCase{"FeatureBeyondSmallInteger",
                   "\"FeatureID\" smallint, \"TSTypeID\" integer, \"TSDateTime\" date, \"TSValue\" double precision",
                   40000, true},
        SchemaCase{"OtherNumberFields", "\"FeatureID\" double precision, \"TSTypeID\" text, \"TSDateTime\" date, "
                                        "\"TSValue\" double precision, \"TSCode\" text"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(Tables, PgRowWriterLongPage, ::testing::Values(kStandard, kNumericValues), caseName);

}  // namespace
}  // namespace durv::test
