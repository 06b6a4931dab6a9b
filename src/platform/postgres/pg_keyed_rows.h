// A database table read on demand by its identifier (gis/keyed_rows.h), for the attribute
// table: the keys of an order fetched from a server-side cursor on a connection of their own
// (stopped by cancelling its statement), pages of rows by identifier and the attribute filter
// on another read-only connection, so that neither waits for nor disturbs a run's rows in the
// table's session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gis/keyed_rows.h"
#include "platform/postgres/pg_target.h"

namespace durv::platform::postgres {

// The rows of the table `qualified` ("schema"."table") whose quoted columns are `columns`, in
// the fields' order, keyed by the field `oidIndex`. Throws HostError when the server cannot
// be reached.
std::unique_ptr<IKeyedRows> openKeyedRows(const Target& target, const std::string& qualified, const Fields& fields,
                                          const std::vector<std::string>& columns, int oidIndex);

}  // namespace durv::platform::postgres
