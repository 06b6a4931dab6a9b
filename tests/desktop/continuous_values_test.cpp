// The desktop's "Get Continuous Values...": on the DURV toolbar and menu beside "Get DURV Data",
// it asks for the parameter in its small dialog, then runs the dialogs and the download of
// "Get DURV Data" with that parameter's continuous record from the features interface's
// collection `continuous`: a new table of one row per reading at its instant (UTC).
#include <QAction>

#include <map>

#include <gmock/gmock.h>

#include "command/clsContinuousValues.h"
#include "desktop_fixture.h"
#include "dialogs/frmContinuousValues.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "gis/instant.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "retrieval/service_setting.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using platform::qtwidgets::QtTestDriver;

class DesktopContinuousValues : public RunDesktopTest {
protected:
    void SetUp() override {
        RunDesktopTest::SetUp();
        setServiceInterface(ServiceInterface::Features);
        continuous = window->addCommand(std::make_unique<clsContinuousValues>());
    }
    std::string gdbPath() const { return (outDir / "flows.mdb").string(); }

    QAction* continuous = nullptr;
};

TEST_F(DesktopContinuousValues, AsksForTheParameterThenWritesEveryReadingAtItsInstant) {
    ASSERT_NE(continuous, nullptr);
    EXPECT_EQ(continuous->text(), QString::fromUtf8("Get Continuous Values\u2026"));
    std::vector<std::string> parameters;
    driver->onForm<frmContinuousValues>([&](frmContinuousValues& form, QDialog& w) {
        for (int i = 0; i < form.cboParameter.listCount(); ++i) parameters.push_back(form.cboParameter.list(i));
        EXPECT_EQ(form.cboParameter.text(), "00060  Discharge (ft^3/s)");  // preselected: Get DURV Data's parameter
        QtTestDriver::click(w, form.cmdOK);
    });
    answerRunDialogs("Instants", {"1", "8", "2024", "1", "14", "2024"});
    continuous->trigger();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    EXPECT_EQ(parameters.size(), knownParameters().size());

    // Every download asks the continuous collection for the week, not the daily values.
    int items = 0;
    for (const auto& request : service->requests()) {
        if (request.find("/items?") == std::string::npos ||
            request.find("/collections/time-series-metadata/") != std::string::npos)
            continue;
        ++items;
        EXPECT_THAT(request, HasSubstr("/collections/continuous/items?"));
        EXPECT_THAT(request, HasSubstr("parameter_code=00060"));
        EXPECT_THAT(request, HasSubstr("time=2024-01-08T00%3A00%3A00Z/2024-01-14T23%3A59%3A59Z"));
    }
    EXPECT_GT(items, 0);

    auto table = platform::geopackage::openGeodatabase(gdbPath())->openTable("Instants");
    const Fields fields = table->fields();
    const int feature = fields.findField("FeatureID"), date = fields.findField("TSDateTime");
    const int value = fields.findField("TSValue");
    ASSERT_GE(date, 0);
    EXPECT_EQ(fields.field(date).type, FieldType::Date);
    EXPECT_TRUE(fields.field(date).withTime);
    // Per gage: instants 15 minutes apart in time order, with times of day, within the week.
    std::map<std::int32_t, std::vector<std::int64_t>> instants;
    int nulls = 0;
    auto cursor = table->search();
    while (auto row = cursor->nextRow()) {
        const Value d = row->value(date);
        ASSERT_TRUE(std::holds_alternative<DateTime>(d)) << valueText(d);
        instants[std::get<std::int32_t>(row->value(feature))].push_back(epochSeconds(std::get<DateTime>(d)));
        if (isNull(row->value(value))) ++nulls;
    }
    ASSERT_GT(instants.size(), 1u);
    const std::int64_t first = epochSeconds(DateTime{{2024, 1, 8}, 0, 0, 0});
    const std::int64_t last = epochSeconds(DateTime{{2024, 1, 14}, 23, 45, 0});
    bool gap = false;
    for (auto& [id, times] : instants) {
        std::sort(times.begin(), times.end());
        EXPECT_EQ(times.front() % 900, 0) << id;
        EXPECT_GE(times.front(), first) << id;
        EXPECT_EQ(times.back(), last) << id;
        EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end()) << id;  // no instant twice
        // A whole week is 7 × 96 readings; the fixture gage with a gap misses 00:00 to 11:45 UTC of 1/10.
        if (times.size() == 7 * 96 - 48) gap = true;
        else EXPECT_EQ(times.size(), 7u * 96) << id;
    }
    EXPECT_TRUE(gap);
    EXPECT_EQ(nulls, 96);  // the fixture gage's day of ice
    auto runs = platform::geopackage::openGeodatabase(gdbPath())->openTable("DURV_Runs");
    EXPECT_EQ(runs->rowCount(), 1);
}

}  // namespace
}  // namespace durv::test
