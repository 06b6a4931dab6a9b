// Field descriptions for the tests' tables: a name and a type, nothing else of their own; the
// fields of a time series table and of a type table.
#pragma once

#include <string>
#include <utility>

#include "gis/host.h"

namespace durv::test {

inline Field field(std::string name, FieldType type) {
    Field f;
    f.name = std::move(name);
    f.type = type;
    return f;
}

// A time series table with the standard fields: OBJECTID, FeatureID, TSTypeID, TSDateTime, TSValue.
inline Fields timeSeriesFields() {
    Fields f;
    f.addField({"OBJECTID", FieldType::OID, "OBJECTID", 0});
    f.addField(field("FeatureID", FieldType::Integer));
    f.addField(field("TSTypeID", FieldType::Integer));
    f.addField(field("TSDateTime", FieldType::Date));
    f.addField(field("TSValue", FieldType::Double));
    return f;
}

// A TSType table as its users make it (OBJECTID, the type ID and its four codes, Variable and
// Units), so that a run registers each series' own type row and ID in it.
inline Fields typeTableFields() {
    Fields f;
    f.addField({"OBJECTID", FieldType::OID, "OBJECTID", 0});
    for (const char* name : {"TSTypeID", "IsRegular", "TSInterval", "DataType", "Origin"}) f.addField(field(name, FieldType::Integer));
    f.addField(field("Variable", FieldType::String));
    f.addField(field("Units", FieldType::String));
    return f;
}

}  // namespace durv::test
