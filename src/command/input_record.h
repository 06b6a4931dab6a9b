// The run's own copy of the input record the dialogs leave in g_strInputs, and the values
// the run takes from a gage feature.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gis/value.h"

namespace durv {

struct InputRecord {
    std::string beginMonth, beginDay, beginYear;
    std::string endMonth, endDay, endYear;
    std::string folder;        // of the personal geodatabase, no closing separator
    std::string databaseName;  // without ".mdb"
    bool databaseExists = false;
    std::string tableName;
    bool tableExists = false;
    // Field positions in the existing time series table; 0 when the table is new.
    int featureIdField = 0, typeField = 0, dateField = 0, valueField = 0;

    // "YYYY-MM-DD" as typed: year, month and day texts joined by "-".
    std::string beginDate() const { return beginYear + "-" + beginMonth + "-" + beginDay; }
    std::string endDate() const { return endYear + "-" + endMonth + "-" + endDay; }
};

// Reads the 16 texts of the input record; a flag that is not True or False, an index that
// is not a decimal 32-bit number, or a record too short throws HostError (type mismatch).
InputRecord readInputRecord(const std::vector<std::string>& inputs);

// The site number with "0" put in front until it has 8 characters; longer ones unchanged.
std::string zeroFillSiteNumber(std::string siteNumber);

// A feature ID value as a 32-bit integer: a fraction rounds to the nearest integer, a half
// to the even one. A value that does not convert throws HostError (type mismatch, overflow).
std::int32_t featureIdFromValue(const Value& value);

}  // namespace durv
