// The desktop's "Get Daily Values...": on the DURV toolbar and menu beside "Get DURV Data", it
// first asks for the parameter and statistic in its small dialog, then runs the dialogs and
// the download of "Get DURV Data" with that series (its Cancel and its refusal through the rdb
// interface: series_commands_test.cpp).
#include <QAction>

#include <gmock/gmock.h>

#include "command/clsDailyValues.h"
#include "desktop_fixture.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "dialogs/frmDailyValues.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "retrieval/service_setting.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using platform::qtwidgets::QtTestDriver;

class DesktopDailyValues : public RunDesktopTest {
protected:
    void SetUp() override {
        RunDesktopTest::SetUp();
        setServiceInterface(ServiceInterface::Features);
        daily = window->addCommand(std::make_unique<clsDailyValues>());
    }
    std::string gdbPath() const { return (outDir / "flows.mdb").string(); }

    QAction* daily = nullptr;
};

TEST_F(DesktopDailyValues, AsksForTheSeriesThenDownloadsItThroughTheDialogsOfGetDurvData) {
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->text(), QString::fromUtf8("Get Daily Values\u2026"));
    std::vector<std::string> parameters, statistics;
    driver->onForm<frmDailyValues>([&](frmDailyValues& form, QDialog& w) {
        for (int i = 0; i < form.cboParameter.listCount(); ++i) parameters.push_back(form.cboParameter.list(i));
        for (int i = 0; i < form.cboStatistic.listCount(); ++i) statistics.push_back(form.cboStatistic.list(i));
        EXPECT_EQ(form.cboParameter.text(), "00060  Discharge (ft^3/s)");  // preselected: Get DURV Data's series
        EXPECT_EQ(form.cboStatistic.text(), "00003  Mean");
        form.cboParameter.setListIndex(1);
        QtTestDriver::click(w, form.cmdOK);
    });
    answerRunDialogs("GageHeight", {"", "", "", "", "", "1998"});  // the defaults, up to 12/31/1998
    daily->trigger();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    EXPECT_EQ(parameters.size(), knownParameters().size());
    EXPECT_EQ(parameters.at(1), "00065  Gage Height (ft)");
    EXPECT_EQ(statistics.size(), knownStatistics().size());
    EXPECT_THAT(statistics, ::testing::Contains("00001  Maximum"));

    // The items asked for (the discovery of the server before them asks for documents only).
    int items = 0, lists = 0;
    for (const auto& request : service->requests()) {
        // The gages without data are asked what they offer; every download asks for gage height.
        if (request.find("/items?") == std::string::npos ||
            request.find("/collections/time-series-metadata/") != std::string::npos)
            continue;
        ++items;
        EXPECT_THAT(request, HasSubstr("parameter_code=00065&statistic_id=00003"));
        // The gages asked for together, as durv run does (--batch).
        const auto ids = request.substr(0, request.find('&'));
        if (ids.find(",USGS-") != std::string::npos) ++lists;
    }
    EXPECT_GT(items, 0);
    EXPECT_GT(lists, 0);
    auto table = platform::geopackage::openGeodatabase(gdbPath())->openTable("GageHeight");
    EXPECT_GT(table->rowCount(), 100);
    // Feet of gage height, not thousands of cubic feet per second.
    const int value = table->fields().findField("TSValue");
    auto cursor = table->search();
    while (auto row = cursor->nextRow()) {
        const Value v = row->value(value);
        if (isNull(v)) continue;
        EXPECT_GT(std::get<double>(v), 1.0);
        EXPECT_LT(std::get<double>(v), 100.0);
    }
    auto runs = platform::geopackage::openGeodatabase(gdbPath())->openTable("DURV_Runs");
    EXPECT_EQ(runs->rowCount(), 1);
}

}  // namespace
}  // namespace durv::test
