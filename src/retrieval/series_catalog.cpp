// The parameters and statistics a run may ask for. A series the service offers is added
// here and nowhere else: the request, the unit check, the type row, the command line's
// choices and help, and the desktop's dialog all read these lists.
#include "retrieval/series_choice.h"

namespace durv {

namespace {

// The service's parameter codes with its units (unit_of_measure) and the TSType table's.
constexpr KnownParameter kParameters[] = {
    {"00060", "discharge", "Discharge", "Streamflow", "ft^3/s", "cfs", "cubic feet per second"},
    {"00065", "gage-height", "Gage Height", "Gage Height", "ft", "ft", "feet"},
    {"00010", "temperature", "Water Temperature", "Water Temperature", "degC", "degC", "degrees Celsius"},
    {"00095", "specific-conductance", "Specific Conductance", "Specific Conductance", "uS/cm @25C", "uS/cm",
     "microsiemens per centimeter at 25 degrees Celsius"},
    {"00300", "dissolved-oxygen", "Dissolved Oxygen", "Dissolved Oxygen", "mg/l", "mg/l", "milligrams per liter"},
    {"00400", "ph", "pH", "pH", "std units", "pH", "standard units"},
    {"63680", "turbidity", "Turbidity", "Turbidity", "_FNU", "FNU", "formazin nephelometric units"},
    {"00045", "precipitation", "Precipitation", "Precipitation", "in", "in", "inches"},
};

// The service's statistic codes. DataType follows the type table's code domain, in which the
// daily mean is 4 (average): 3 incremental for a day's sum, 5 maximum, 6 minimum.
constexpr KnownStatistic kStatistics[] = {
    {"00003", "mean", "Mean", "", 4},
    {"00001", "maximum", "Maximum", "Maximum", 5},
    {"00002", "minimum", "Minimum", "Minimum", 6},
    {"00006", "sum", "Sum", "Total", 3},
};

}  // namespace

std::span<const KnownParameter> knownParameters() { return kParameters; }
std::span<const KnownStatistic> knownStatistics() { return kStatistics; }

}  // namespace durv
