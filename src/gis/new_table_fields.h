// The checks of a new plain table that every workspace makes, whatever holds its tables: no
// class identifiers or keyword, one object identifier first, no field name twice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gis/host.h"

namespace durv {

// Refuses class identifiers and a configuration keyword: the workspaces create plain tables
// only. `workspace` names the workspace as its messages do ("geodatabase PATH"). Throws
// HostError (InvalidArgument).
void requirePlainTable(const std::string& clsid, const std::string& extClsid, const std::string& configKeyword,
                       const std::string& workspace);

// The fields of the new table `table` in the order its columns are created: the object
// identifier first, whatever its place in the list (one named OBJECTID where the list has
// none), then the others in their order. Each field passes `checkField`, the workspace's own
// rules for names and types, before it is compared with those ahead of it. Throws HostError
// (GdbBadName) for a second object identifier or a name that two fields share in any letter
// case, and whatever `checkField` throws.
std::vector<Field> newTableFields(const std::string& table, const Fields& fields,
                                  const std::function<void(const Field&)>& checkField);

}  // namespace durv
