// A database table's series readings for drawing them (ITable::readSeries): the three columns
// alone as text, in pages by identifier, a long table in parts by identifier range, each read
// by a thread on a read-only connection of its own, as the GeoPackage's fast read does.
#pragma once

#include <string>
#include <vector>

#include "gis/host.h"
#include "gis/series_readings.h"
#include "platform/postgres/pg_session.h"

namespace durv::platform::postgres {

// The table `qualified` ("schema"."table") with these fields, their quoted columns and its
// identifier field (-1: none; then one query on the session). The session's pending rows must
// be committed. Throws HostError.
void readDatabaseSeries(Session& session, const std::string& qualified, const Fields& fields,
                        const std::vector<std::string>& columns, int oidIndex, const SeriesReadFields& read,
                        ISeriesReadingSink& sink);

}  // namespace durv::platform::postgres
