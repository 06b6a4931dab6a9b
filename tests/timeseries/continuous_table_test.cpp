// Time series tables that hold a time of day: the schema of a new continuous table, the
// instants written from data lines into its DATETIME field, what GDAL reads of them, and
// the refusals of instants that cannot be stored.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gis/modUtilsGeneral.h"
#include "support/foreign_geopackage.h"
#include "support/sqlite_query.h"
#include "timeseries/modMorvane.h"
#include "timeseries_fixture.h"

namespace durv {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One data line of five tab-separated columns: the instant is the third, the value the fourth, and
// the code "P" closes the line.
std::string line(const std::string& instant, const std::string& value) {
    return "USGS\t01646500\t" + instant + "\t" + value + "\tP";
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own
// geodatabase "Flows" and no table.
class ContinuousTableTest : public test::TimeseriesTest {
protected:
    ContinuousTableTest() { makeGeodatabase("Flows"); }

    // Makes the table on the first call and appends to it on later ones. Returns the error flag,
    // which starts as false; 101 and 7 are the feature and type ids, and 1 to 4 the indexes of the
    // fields to fill.
    bool populate(const DataLines& lines) {
        if (!table_) table_ = MakeTSTable("Continuous", folder(), "Flows", false, true);
        bool flag = false;
        PopulateDURVSFTable(table_, 101, 7, 1, 2, 3, 4, lines, flag, nullptr);
        return flag;
    }
    std::string path() const { return folder() + "/Flows.mdb"; }
    // Reads the raw text in the file through a separate SQLite connection. In SQL, joining text
    // with NULL gives NULL, so coalesce is needed to show a row without a value as "...Z|" instead
    // of losing its instant too.
    std::vector<std::string> stored() const {
        return test::queryColumn(path(), "SELECT TSDateTime || '|' || coalesce(TSValue, '') FROM Continuous ORDER BY OBJECTID");
    }

    std::shared_ptr<ITable> table_;
};

// Checks the field from three sides: the host's field description, the column type declared in the
// file, and the index GetTSFields finds.
TEST_F(ContinuousTableTest, ANewContinuousTableHasADateTimeFieldThatGetTSFieldsRecognises) {
    const auto table = MakeTSTable("Continuous", folder(), "Flows", false, true);
    ASSERT_TRUE(table);
    const Fields fields = table->fields();
    const Field& date = fields.field(3);
    EXPECT_EQ(date.name, "TSDateTime");
    EXPECT_EQ(date.type, FieldType::Date);
    EXPECT_TRUE(date.withTime);
    EXPECT_THAT(test::queryValue(path(), "SELECT type FROM pragma_table_info('Continuous') WHERE name = 'TSDateTime'"),
                "DATETIME");
    // All start at -1, which is no field index, so the 3 expected below must have been set by the
    // call.
    int featureId = -1, type = -1, dateIndex = -1, value = -1;
    EXPECT_TRUE(GetTSFields(folder(), "Flows", "Continuous", featureId, type, dateIndex, value));
    EXPECT_EQ(dateIndex, 3);
    // A daily table's field keeps its day.
    EXPECT_FALSE(MakeTSTable("Daily", folder(), "Flows")->fields().field(3).withTime);
}

// The offset is taken out before storing: 01:45 at -05:00 becomes 06:45Z. The two lines of 3
// November carry the same clock time, 01:30, but different offsets, as when clocks go back, and
// must stay two instants an hour apart, 05:30Z and 06:30Z. "Ice" leaves the value Null and its
// instant is still stored.
TEST_F(ContinuousTableTest, InstantsAreStoredInUtcAndReadBackAsInstants) {
    EXPECT_FALSE(populate({line("2024-05-01T04:15:00Z", "12.5"), line("2024-03-10T01:45:00-05:00", "3.5"),
                           line("2024-11-03T01:30:00-04:00", "Ice"), line("2024-11-03T01:30:00-05:00", "4.25")}));
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_THAT(stored(), ElementsAre("2024-05-01T04:15:00Z|12.5", "2024-03-10T06:45:00Z|3.5",
                                      "2024-11-03T05:30:00Z|", "2024-11-03T06:30:00Z|4.25"));
    // Opens the table anew through the host, which must give a date with its time and not the
    // stored text.
    auto cursor = OpenMdbTable(folder(), "Flows", "Continuous")->search();
    const auto row = cursor->nextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(3), Value(DateTime{Date{2024, 5, 1}, 4, 15, 0}));
}

// The second line has no "Z" or offset, so its instant is undetermined. It ends the writing with
// one message, and the line stored before it stays.
TEST_F(ContinuousTableTest, AnInstantWithoutItsOffsetEndsTheGageAtStage7) {
    EXPECT_TRUE(populate({line("2024-05-01T04:15:00Z", "1.5"), line("2024-05-01T04:30:00", "2")}));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_THAT(shown()[0].text, HasSubstr("has no UTC offset"));
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nPopTable S.7"));
    EXPECT_THAT(stored(), ElementsAre("2024-05-01T04:15:00Z|1.5"));
}

TEST_F(ContinuousTableTest, GdalReadsTheFieldAsDateTimeInUtc) {
    ASSERT_FALSE(populate({line("2024-05-01T04:15:00Z", "12.5"), line("2024-05-01T04:30:00+00:00", "13")}));
    // Lets go of the fixture's table before another program opens the file.
    table_.reset();
    const test::ToolResult info = test::runTool({"ogrinfo", "-ro", "-al", "-q", path(), "Continuous"});
    ASSERT_EQ(info.status, 0) << info.output;
    // ogrinfo shows UTC as "+00"; the "Z" and "+00:00" spellings of the input must look the same
    // here.
    EXPECT_THAT(info.output, HasSubstr("TSDateTime (DateTime) = 2024/05/01 04:15:00+00"));
    EXPECT_THAT(info.output, HasSubstr("TSDateTime (DateTime) = 2024/05/01 04:30:00+00"));
}

}  // namespace
}  // namespace durv
