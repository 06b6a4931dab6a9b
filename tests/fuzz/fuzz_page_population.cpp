// Fuzz target: a downloaded page as the page file, read by the discharge file reader and, when
// it yields data lines, written into a time series table of a scratch geodatabase.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fuzz_support.h"
#include "gis/host.h"
#include "platform/console/silent.h"
#include "platform/gdal/install.h"
#include "runstate/modGlobals.h"
#include "timeseries/modMorvane.h"
#include "timeseries/modUSGSData.h"

namespace {

using namespace durv;

constexpr int kPopulationsPerGeodatabase = 500;  // then a fresh one: the table stays small

durv::fuzz::SilentToolkit toolkit;
int populations = 0;

// Kept between inputs. First made after the geodatabase layer's own statics, so it is
// released before them at exit.
std::shared_ptr<ITable>& heldTable() {
    static std::shared_ptr<ITable> table;
    return table;
}

std::shared_ptr<ITable> targetTable() {
    if (populations > 0 && populations < kPopulationsPerGeodatabase) return heldTable();
    if (populations > 0) heldTable().reset();
    const std::string& folder = durv::fuzz::scratchFolder();
    std::remove((folder + "/Fuzz.mdb").c_str());
    newAccessWorkspaceFactory()->create(folder, "Fuzz");
    auto table = MakeTSTable("Daily", folder, "Fuzz");
    heldTable() = table;
    populations = 0;
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::gdal::installGdalHost();
    platform::console::installSilentProgress();
    ui::setToolkit(&toolkit);
    // A good page must reach the table, or the target would fuzz nothing but its own setup.
    const std::string good = "#\nagency_cd\tsite_no\tdatetime\tvalue\tcode\n5s\t15s\t20d\t14n\t10s\n"
                             "USGS\t01646500\t2000-01-01\t12.5\tA\n";
    const std::string path = durv::fuzz::writeScratchFile(
        "tempDURVdata.txt", reinterpret_cast<const std::uint8_t*>(good.data()), good.size());
    bool errorFlag = false;
    DataLines lines;
    SortData(path, errorFlag, lines, nullptr);
    auto table = targetTable();
    if (lines.size() != 1 || !table) std::abort();
    PopulateDURVSFTable(table, 101, 7, 1, 2, 3, 4, lines, errorFlag, nullptr);
    if (errorFlag || table->rowCount() != 1) std::abort();
    ++populations;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = durv::fuzz::writeScratchFile("tempDURVdata.txt", data, size);
    g_blnCancel = false;
    bool errorFlag = false;
    DataLines lines;
    SortData(path, errorFlag, lines, nullptr);
    if (lines.empty()) return 0;
    auto target = targetTable();
    ++populations;
    if (!target) return 0;  // the table could not be made: its message was shown
    PopulateDURVSFTable(target, 101, 7, 1, 2, 3, 4, lines, errorFlag, nullptr);
    return 0;
}
