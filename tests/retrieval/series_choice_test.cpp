// The series a run asks for: the default is the daily mean discharge in every word the run
// wrote before there was a choice; other series take their words from the lists; the request
// and the pages follow the series.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "gis/error.h"
#include "retrieval/discharge_url.h"
#include "retrieval/features_pages.h"
#include "retrieval/series_choice.h"

namespace durv {
namespace {

using ::testing::HasSubstr;

TEST(SeriesChoice, TheDefaultIsTheDailyMeanDischargeWithTodaysTypeRow) {
    const SeriesChoice series;
    EXPECT_EQ(series.parameterCode, "00060");
    EXPECT_EQ(series.statisticCode, "00003");
    EXPECT_EQ(series.serviceUnit, "ft^3/s");
    EXPECT_EQ(series.variable, "Daily Streamflow");
    EXPECT_EQ(series.units, "cfs");
    EXPECT_EQ(series.isRegular, "1");
    EXPECT_EQ(series.interval, 17);
    EXPECT_EQ(series.dataType, 4);
    EXPECT_EQ(series.origin, 1);
    EXPECT_EQ(series.collection, SeriesCollection::Daily);
    EXPECT_TRUE(series.isDefault());
    EXPECT_EQ(seriesFor("discharge", "mean"), series);
}

TEST(SeriesChoice, SeriesTakeTheirWordsFromTheLists) {
    struct Case {
        const char* parameter;
        const char* statistic;
        const char* variable;
        const char* units;
        const char* serviceUnit;
        int dataType;
    };
    const Case cases[] = {
        {"00065", "00003", "Daily Gage Height", "ft", "ft", 4},
        {"gage-height", "mean", "Daily Gage Height", "ft", "ft", 4},
        {"00010", "00001", "Daily Maximum Water Temperature", "degC", "degC", 5},
        {"temperature", "minimum", "Daily Minimum Water Temperature", "degC", "degC", 6},
        {"00095", "00003", "Daily Specific Conductance", "uS/cm", "uS/cm @25C", 4},
        {"00300", "00003", "Daily Dissolved Oxygen", "mg/l", "mg/l", 4},
        {"00045", "00006", "Daily Total Precipitation", "in", "in", 3},
        {"00060", "00001", "Daily Maximum Streamflow", "cfs", "ft^3/s", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + c.statistic);
        const auto series = seriesFor(c.parameter, c.statistic);
        ASSERT_TRUE(series);
        EXPECT_EQ(series->variable, c.variable);
        EXPECT_EQ(series->units, c.units);
        EXPECT_EQ(series->serviceUnit, c.serviceUnit);
        EXPECT_EQ(series->dataType, c.dataType);
        EXPECT_EQ(series->interval, 17);
        EXPECT_FALSE(series->isDefault());
    }
    EXPECT_FALSE(seriesFor("99999", "00003"));
    EXPECT_FALSE(seriesFor("00060", "00099"));
    EXPECT_FALSE(seriesFor("", ""));
}

TEST(SeriesChoice, TheListsHaveOneEntryPerCodeAndPerNameAndFiveDigitCodes) {
    std::set<std::string> names;
    std::set<std::string> variables;
    for (const auto& p : knownParameters()) {
        EXPECT_EQ(std::string(p.code).size(), 5u) << p.code;
        EXPECT_TRUE(names.insert(p.code).second) << p.code;
        EXPECT_TRUE(names.insert(p.alias).second) << p.alias;
        for (const auto& s : knownStatistics())
            EXPECT_TRUE(variables.insert(SeriesChoice(p, s).variable).second) << p.code << " " << s.code;
    }
    for (const auto& s : knownStatistics()) {
        EXPECT_EQ(std::string(s.code).size(), 5u) << s.code;
        EXPECT_TRUE(names.insert(s.code).second) << s.code;
        EXPECT_TRUE(names.insert(s.alias).second) << s.alias;
    }
}

TEST(SeriesChoice, NamesInASentence) {
    EXPECT_EQ(seriesFor("00065", "00003")->parameterWords(), "gage height");
    EXPECT_EQ(seriesFor("00400", "00003")->parameterWords(), "pH");
    EXPECT_EQ(seriesFor("00010", "00001")->statisticWords(), "maximum");
}

TEST(SeriesChoice, TheFeaturesRequestAsksForTheSeries) {
    EXPECT_EQ(FeaturesUrl("http://h:1", "USGS", "01646500", "2000-01-01", "2000-01-31"),
              "http://h:1/collections/daily/items?monitoring_location_id=USGS-01646500&parameter_code=00060"
              "&statistic_id=00003&time=2000-01-01/2000-01-31&limit=10000&f=json");
    EXPECT_EQ(FeaturesUrl("http://h:1", "USGS", "01646500", "2000-01-01", "2000-01-31", *seriesFor("00010", "00001")),
              "http://h:1/collections/daily/items?monitoring_location_id=USGS-01646500&parameter_code=00010"
              "&statistic_id=00001&time=2000-01-01/2000-01-31&limit=10000&f=json");
}

std::string temperaturePage(const std::string& unit) {
    return R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"time":"2000-01-01","value":4.5,)"
           R"("unit_of_measure":")" + unit + R"(","approval_status":"Approved","monitoring_location_id":"USGS-01646500"}}]})";
}

TEST(SeriesChoice, PagesAreCheckedForTheSeriesUnitAndHeadedWithItsColumn) {
    const SeriesChoice temperature = *seriesFor("00010", "00001");
    FeaturesPages pages("USGS", "01646500", "http://h:1/x", {}, temperature);
    EXPECT_EQ(pages.addPage(temperaturePage("degC")), "");
    const std::string text = pages.pageText();
    EXPECT_THAT(text, HasSubstr("# Daily water temperature (00010, maximum 00001) of USGS 01646500"));
    EXPECT_THAT(text, HasSubstr("in degrees Celsius\r\n"));
    EXPECT_THAT(text, HasSubstr("datetime\t01_00010_00001\t01_00010_00001_cd\r\n"));
    EXPECT_THAT(text, HasSubstr("USGS\t01646500\t2000-01-01\t4.5\tA\r\n"));

    FeaturesPages wrong("USGS", "01646500", "http://h:1/x", {}, temperature);
    try {
        wrong.addPage(temperaturePage("degF"));
        ADD_FAILURE() << "a page in degF was taken for degC";
    } catch (const HostError& e) {
        EXPECT_THAT(e.description(), HasSubstr("gives water temperature in degF, not in degC (degrees Celsius)"));
    }
    // Discharge's unit is no longer right for a temperature.
    FeaturesPages discharge("USGS", "01646500", "http://h:1/x", {}, temperature);
    EXPECT_THROW(discharge.addPage(temperaturePage("ft^3/s")), HostError);
}

}  // namespace
}  // namespace durv
