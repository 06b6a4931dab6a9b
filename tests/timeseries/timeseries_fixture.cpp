// Setting up and taking down the time series tests' host.
#include "timeseries_fixture.h"

#include <fstream>

#include "platform/console/silent.h"
#include "platform/gdal/install.h"
#include "runstate/modGlobals.h"

namespace durv::test {

// Installs the GDAL host and silent progress, clears the global cancel flag around each test, and
// creates the files, geodatabases and tables that a test asks for in its temporary folder.
TimeseriesTest::GdalHost::GdalHost() {
    platform::gdal::installGdalHost();
    platform::console::installSilentProgress();
}

TimeseriesTest::TimeseriesTest() { g_blnCancel = false; }

// Cleared here as well, since a cancel test leaves the global true for whatever runs next in this
// process.
TimeseriesTest::~TimeseriesTest() { g_blnCancel = false; }

std::shared_ptr<IWorkspace> TimeseriesTest::makeGeodatabase(const std::string& name) const {
    return newAccessWorkspaceFactory()->create(folder(), name);
}

std::shared_ptr<ITable> TimeseriesTest::makeTable(IWorkspace& workspace, const std::string& name,
                                                  const std::vector<Field>& fields) {
    return workspace.createTable(name, Fields(fields));
}

std::string TimeseriesTest::writeFile(const std::string& name, std::string_view bytes) const {
    const std::string path = dir_.file(name);
    // Binary mode keeps \r, \n and nul bytes as given on every platform.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace durv::test
