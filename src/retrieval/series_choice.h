// What a run asks the data service for: one series of daily values of a gage, named by its
// parameter code and statistic code, with the unit the service gives it in and the words the
// TSType table describes it with. Every part that builds a request, checks a page, writes the
// type row, records the run or draws the values takes its words from here, so that a series
// the service offers is added in one place: the list of known parameters and statistics.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace durv {

// The service's collection the values come from: daily statistics, or the continuous
// record (most often every 15 minutes) of instantaneous readings.
enum class SeriesCollection { Daily, Continuous };

// The TSType table's code domain for TSInterval and DataType, as far as DURV writes it.
inline constexpr std::int16_t kInterval15Minute = 7;
inline constexpr std::int16_t kIntervalDay = 17;
inline constexpr std::int16_t kDataTypeInstantaneous = 1;

// One parameter of the list: what the service measures.
struct KnownParameter {
    const char* code;          // five digits, "00060"
    const char* alias;         // the well-known name the command line takes for the code, "gage-height"
    const char* name;          // for people, "Discharge", "Gage Height"
    const char* variableName;  // in the TSType table's Variable, after "Daily " and the statistic's word
    const char* serviceUnit;   // unit_of_measure of the service's features, "ft^3/s"
    const char* units;         // the TSType table's Units, as its users write them, "cfs"
    const char* unitWords;     // the unit in words, "cubic feet per second"
};

// One statistic of the list: how a day's values are summed up.
struct KnownStatistic {
    const char* code;          // five digits, "00003"
    const char* alias;         // "mean", "maximum"
    const char* name;          // "Mean"
    const char* variableWord;  // in the Variable before the parameter's name ("Maximum"); empty for the mean
    std::int16_t dataType;     // the TSType table's DataType code
};

// The lists, in the order the command line's help and the desktop's dialog show them.
std::span<const KnownParameter> knownParameters();
std::span<const KnownStatistic> knownStatistics();

// A parameter or statistic of the lists by its code or its alias; nothing when not listed.
const KnownParameter* findParameter(std::string_view codeOrAlias);
const KnownStatistic* findStatistic(std::string_view codeOrAlias);

struct SeriesChoice {
    // The daily mean discharge in cubic feet per second, the series a run asked for before
    // there was a choice.
    SeriesChoice();
    SeriesChoice(const KnownParameter& parameter, const KnownStatistic& statistic);

    std::string parameterCode, statisticCode;
    std::string parameterName, statisticName;  // "Discharge", "Mean"
    std::string serviceUnit, unitWords;        // "ft^3/s", "cubic feet per second"
    SeriesCollection collection = SeriesCollection::Daily;

    // The TSType row of the series.
    std::string variable;  // "Daily Streamflow", "Daily Maximum Water Temperature"
    std::string units;     // "cfs", "degC"
    std::string isRegular = "1";
    std::int16_t interval = 17;  // one day
    std::int16_t dataType = 4;   // 4 average, 5 maximum, 6 minimum, 3 incremental (a day's sum)
    std::int16_t origin = 1;     // recorded

    // The names as words inside a sentence: "gage height", "pH", "maximum"; the variable as
    // "daily maximum water temperature".
    std::string words() const;
    std::string parameterWords() const;
    std::string statisticWords() const;

    bool isDefault() const { return *this == SeriesChoice{}; }
    bool operator==(const SeriesChoice&) const = default;
};

// The series of two codes (or aliases) of the lists; nothing when either is not listed.
std::optional<SeriesChoice> seriesFor(std::string_view parameter, std::string_view statistic);

// The continuous record of a parameter: no statistic, the type row "Instantaneous <variable>"
// with the 15-minute interval (7) and the data type instantaneous (1).
SeriesChoice continuousSeries(const KnownParameter& parameter);
// The continuous record of a parameter's code or alias; nothing when it is not listed.
std::optional<SeriesChoice> continuousSeriesFor(std::string_view parameter);

// The service's name of the collection: "daily" or "continuous".
const char* collectionName(SeriesCollection collection);

}  // namespace durv
