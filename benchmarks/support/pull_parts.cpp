// The pages, the gage layer and the child program of the run benchmarks.
#include "bench/pull_parts.h"

#include <fcntl.h>
#include <gdal.h>
#include <ogr_api.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace durv::bench {

// atoi yields 0 for text with no leading number, so an unset, unreadable, zero or negative setting
// all end in the fallback; "12abc" counts as 12.
int countFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : fallback;
}

// Gage 25 becomes "10000025". The text keeps eight digits for i from 0 to 89,999,999, and pages
// and layer both take their numbers from here, so they agree on the gages.
std::string benchSiteNumber(int i) { return std::to_string(10000000 + i); }

std::string benchDayText(int dayIndex) {
    // Days from 2000-01-01 in the proleptic Gregorian calendar.
    const auto day = std::chrono::sys_days{std::chrono::year{2000} / 1 / 1} + std::chrono::days{dayIndex};
    // The conversion does the calendar work, leap years included: index 59 gives 2000-02-29.
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

void writeBenchPages(const std::filesystem::path& folder, int gages, int days) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> dayTexts;
    // The dates are formatted once and reused for every gage, since each page covers the same
    // days.
    for (int d = 0; d < days; ++d) dayTexts.push_back(benchDayText(d));
    for (int g = 0; g < gages; ++g) {
        std::ofstream page(folder / (benchSiteNumber(g) + ".rdb"), std::ios::binary);
        page << "# benchmark page\nagency_cd\tsite_no\tdatetime\tdischarge\tcd\n5s\t15s\t20d\t14n\t10s\n";
        for (int d = 0; d < days; ++d)
            page << "USGS\t" << benchSiteNumber(g) << '\t' << dayTexts[static_cast<std::size_t>(d)] << '\t'
                 << 100 + (d % 997) << "\tA\n";
    }
}

void writeBenchGageLayer(const std::string& path, int count) {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds) throw std::runtime_error("cannot create the gage layer");
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "Gages", nullptr, wkbPoint, nullptr);
    OGRFieldDefnH id = OGR_Fld_Create("HydroID", OFTInteger);
    OGRFieldDefnH site = OGR_Fld_Create("GageID", OFTString);
    // The order of creation fixes the field indexes: HydroID is 0 and GageID is 1, as the setters
    // below assume.
    OGR_L_CreateField(layer, id, TRUE);
    OGR_L_CreateField(layer, site, TRUE);
    // The layer keeps its own copy of a field definition, so these are freed here.
    OGR_Fld_Destroy(id);
    OGR_Fld_Destroy(site);
    // One transaction spans all the inserts; otherwise SQLite would commit each feature
    // separately, which is far slower.
    if (OGR_L_StartTransaction(layer) != OGRERR_NONE) throw std::runtime_error("cannot start a transaction");
    for (int g = 0; g < count; ++g) {
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(f, 0, g + 1);
        OGR_F_SetFieldString(f, 1, benchSiteNumber(g).c_str());
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, -77 + g * 0.001, 39);
        // The feature takes ownership of the point, so only the feature is destroyed.
        OGR_F_SetGeometryDirectly(f, point);
        const OGRErr created = OGR_L_CreateFeature(layer, f);
        OGR_F_Destroy(f);
        if (created != OGRERR_NONE) throw std::runtime_error("cannot add a gage");
    }
    if (OGR_L_CommitTransaction(layer) != OGRERR_NONE) throw std::runtime_error("cannot commit the gages");
    // Closing writes out what is still pending, so the file is complete for another process only
    // after this.
    GDALClose(ds);
}

ProgramEnd runBenchProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The clock starts before the spawn, so the wall time includes starting the process.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns the defaults, whose status of -1 no normal exit can give.
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child rather than a total over earlier ones. A child ended
    // by a signal also gives status -1, with its figures left at zero.
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return {};
    const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {WEXITSTATUS(status), usage.ru_maxrss, cpu(usage.ru_utime) + cpu(usage.ru_stime),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

}  // namespace durv::bench
