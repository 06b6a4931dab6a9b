// GDAL's messages never reach stderr as raw "Warning 1:" lines: expected ones are dropped,
// others go once to the program's sink.
#include <cpl_error.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdal/gdal_messages.h"
#include "platform/gdal/install.h"
#include "services/services_scope.h"

namespace durv {
namespace {

// Raises four GDAL messages with stderr captured and checks that two of them reach the sink, each
// with its severity in front, while stderr stays empty.
TEST(GdalMessages, GoToTheSinkOnceAndNeverToStderr) {
    const ServicesScope services;
    platform::gdal::installGdalHost();
    std::vector<std::string> said;
    auto before = platform::gdal::setGdalMessageSink(
        [&](const std::string& text, bool failure) { said.push_back((failure ? "failure: " : "warning: ") + text); });
    ::testing::internal::CaptureStderr();
    // Expected for a GeoPackage named .mdb, so it is dropped and missing from the list compared
    // below.
    CPLError(CE_Warning, CPLE_AppDefined, "File /x/Hydro.mdb has GPKG application_id, but non conformant file extension");
    CPLError(CE_Warning, CPLE_AppDefined, "Value 'abc' of field Flow parsed incompletely to real 0.");
    // Same severity and text as the call before: the sink hears it once.
    CPLError(CE_Warning, CPLE_AppDefined, "Value 'abc' of field Flow parsed incompletely to real 0.");
    CPLError(CE_Failure, CPLE_OpenFailed, "Cannot open /x/y.shp.");
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    // The test's sink holds a reference to said, so the former sink must be back before that
    // vector goes out of scope.
    platform::gdal::setGdalMessageSink(std::move(before));
    CPLErrorReset();
    EXPECT_EQ(stderrText, "");
    EXPECT_EQ(said, (std::vector<std::string>{"warning: Value 'abc' of field Flow parsed incompletely to real 0.",
                                              "failure: Cannot open /x/y.shp."}));
}

}  // namespace
}  // namespace durv
