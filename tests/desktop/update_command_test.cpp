// The desktop's "Update DURV Data": on the DURV toolbar and menu beside "Get DURV Data", it
// repeats the last recorded run into the table chosen in the contents up to a new end day,
// through the download window and the report; a first run, an update a "week later" and a
// revision give the table a fresh download of the final record gives. Without a chosen table
// or a recorded run it says so.
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <unistd.h>

#include <algorithm>

#include "command/clsDURVUpdate.h"
#include "desktop/contents_panel.h"
#include "desktop/desktop_settings.h"
#include "desktop_fixture.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "gis/modUtilsGeneral.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "support/pg_server.h"
#include "retrieval/service_setting.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;
using platform::qtwidgets::QtTestDriver;

class DesktopUpdate : public RunDesktopTest {
protected:
    void SetUp() override {
        RunDesktopTest::SetUp();
        desktop::DesktopSettings::setKeepCodes(true);
        update = window->addCommand(std::make_unique<clsDURVUpdate>());
    }
    void TearDown() override {
        desktop::DesktopSettings::setKeepCodes(false);
        RunDesktopTest::TearDown();
    }

    // "Get DURV Data" through its dialogs, from the proposed start to 12/31 of `endYear`, into
    // `table` of out/flows.mdb (made by the first run).
    void getData(const std::string& table, const std::string& endMonthDay, const std::string& endYear) {
        driver->onForm<frmDURVLayers>([](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
        driver->onForm<frmDURVinputs>([=, this](frmDURVinputs& form, QDialog& w) {
            QtTestDriver::type(w, form.txtEMonth, endMonthDay.substr(0, 2));
            QtTestDriver::type(w, form.txtEDay, endMonthDay.substr(2, 2));
            QtTestDriver::type(w, form.txtEYear, endYear);
            if (std::filesystem::exists(gdbPath()))
                chooseTable(gdbPath(), QString::fromStdString(table));
            else
                chooseNewGeodatabase(outDir, "flows", QString::fromStdString(table));
            QtTestDriver::click(w, form.cmdOK);
        });
        window->commandAction()->trigger();
        ASSERT_FALSE(driver->failure()) << *driver->failure();
    }
    // "Update DURV Data" on the table chosen in the contents, answering the end day.
    void updateTable(const QString& table, const std::string& endDay) {
        auto* item = window->contents()->itemNamed(table);
        ASSERT_NE(item, nullptr);
        window->contents()->tree()->setCurrentItem(item);
        driver->setNextAnswer(endDay);
        service->reset();
        update->trigger();
        ASSERT_FALSE(driver->failure()) << *driver->failure();
    }
    std::string gdbPath() const { return (outDir / "flows.mdb").string(); }
    // Every row as "feature|type|date|value|code", in day order per gage.
    std::vector<std::string> series(const std::string& table) const {
        auto rows = platform::geopackage::openGeodatabase(gdbPath())->openTable(table);
        const Fields fields = rows->fields();
        const int code = fields.findField("TSCode");
        std::vector<std::string> out;
        auto cursor = rows->search();
        while (auto row = cursor->nextRow()) {
            std::string text;
            for (int i : {fields.findField("FeatureID"), fields.findField("TSTypeID"), fields.findField("TSDateTime"),
                          fields.findField("TSValue"), code})
                text += (text.empty() ? "" : "|") + (i < 0 ? std::string("-") : valueText(row->value(i)));
            out.push_back(text);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> begins() const {
        std::vector<std::string> dates;
        for (const auto& target : service->requests()) {
            const auto at = target.find("begin_date=");
            if (at != std::string::npos) dates.push_back(target.substr(at + 11, 10));
        }
        std::sort(dates.begin(), dates.end());
        dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
        return dates;
    }

    QAction* update = nullptr;
};

TEST_F(DesktopUpdate, SitsBesideGetDurvDataOnTheToolbarAndMenu) {
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text(), "Update DURV Data");
    auto* bar = window->findChild<QToolBar*>("commandToolbar");
    ASSERT_NE(bar, nullptr);
    EXPECT_THAT(bar->actions(), SizeIs(2));
    EXPECT_EQ(bar->actions().at(1), update);
    EXPECT_TRUE(window->findChild<QMenu*>("commandMenu")->actions().contains(update));
}

TEST_F(DesktopUpdate, WithoutAChosenTableItSaysSoAndRunsNothing) {
    window->contents()->tree()->setCurrentItem(nullptr);
    update->trigger();
    ASSERT_THAT(shown, SizeIs(1));
    EXPECT_THAT(shown[0], HasSubstr("Choose the time series table"));
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(DesktopUpdate, FirstRunWeekLaterAndRevisionEqualAFreshDownloadOfTheFinalRecord) {
    getData("DailyFlow", "1231", "2002");
    const auto first = series("DailyFlow");
    ASSERT_FALSE(first.empty());

    // A week later: seven new provisional days at the service.
    service->changeRecord("", 7);
    shown.clear();
    updateTable("DailyFlow", "1/7/2003");
    EXPECT_EQ(begins(), (std::vector<std::string>{"1998-08-01", "2003-01-01"}));  // unknown gages: their whole period
    ASSERT_FALSE(shown.empty());
    EXPECT_THAT(shown.back(), HasSubstr("Errors occurred downloading data"));  // the three unknown gages
    const auto weekLater = series("DailyFlow");
    EXPECT_EQ(weekLater.size(), first.size() + 9 * 7);

    // The revision: the provisional days up to the 5th approved with new values, three days more.
    service->changeRecord("2003-01-05", 3);
    updateTable("DailyFlow", "1/10/2003");
    EXPECT_EQ(begins(), (std::vector<std::string>{"1998-08-01", "2003-01-01"}));
    const auto revised = series("DailyFlow");
    EXPECT_EQ(revised.size(), first.size() + 9 * 10);

    getData("Fresh", "0110", "2003");
    EXPECT_EQ(revised, series("Fresh"));
    // DURV_Runs holds the four runs; the updates are marked.
    auto runs = platform::geopackage::openGeodatabase(gdbPath())->openTable("DURV_Runs");
    EXPECT_EQ(runs->rowCount(), 4);
}

TEST_F(DesktopUpdate, WithoutARecordedRunItSaysSoAndOffersTheDialogs) {
    {
        auto workspace = platform::geopackage::GeodatabaseFactory().create(outDir.string(), "flows");
        Fields f;
        f.addField({"OBJECTID", FieldType::OID, {}, 0});
        f.addField({"FeatureID", FieldType::Integer, {}, 0});
        f.addField({"TSTypeID", FieldType::Integer, {}, 0});
        f.addField({"TSDateTime", FieldType::Date, {}, 0});
        f.addField({"TSValue", FieldType::Double, {}, 0});
        workspace->createTable("Imported", f);
    }
    ASSERT_TRUE(window->addData(QString::fromStdString(gdbPath()), "Imported"));
    bool dialogs = false;
    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) {
        dialogs = true;
        QtTestDriver::click(w, form.cmdCancel);
    });
    updateTable("Imported", "1/7/2003");
    ASSERT_THAT(shown, SizeIs(1));
    EXPECT_THAT(shown[0], HasSubstr("No run into Imported is recorded"));
    EXPECT_TRUE(dialogs);
    EXPECT_TRUE(service->requests().empty());
}

// A table of a PostgreSQL database (File > Add Database Table) is not in a geodatabase file that
// the desktop's runs write into: the command says that durv run --update brings it up to date,
// and with which --gdb, even when the database records its runs.
TEST_F(DesktopUpdate, ADatabaseTableIsLeftToDurvRunUpdate) {
    const std::string name = "update" + std::to_string(::getpid());
    pgServer().createDatabase(name);
    pgServer().sql(name, "CREATE TABLE \"DailyFlow\" (\"OBJECTID\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                         "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, \"TSValue\" double precision); "
                         "CREATE TABLE \"DURV_Runs\" (\"OBJECTID\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                         "\"TargetTable\" text, \"PeriodBegin\" date, \"LayerName\" text, \"TSTypeID\" integer); "
                         "INSERT INTO \"DURV_Runs\" (\"TargetTable\", \"PeriodBegin\", \"LayerName\", \"TSTypeID\") "
                         "VALUES ('DailyFlow', '1998-08-01', 'Gages', 0)");
    ASSERT_TRUE(window->addData(QString::fromStdString(pgServer().connection(name)), "DailyFlow"));
    bool dialogs = false;
    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) {
        dialogs = true;
        QtTestDriver::click(w, form.cmdCancel);
    });
    updateTable("DailyFlow", "1/7/2003");
    ASSERT_THAT(shown, SizeIs(1));
    EXPECT_THAT(shown[0], HasSubstr("durv run --update --gdb \"PG:"));
    EXPECT_THAT(shown[0], HasSubstr("dbname=" + name));
    EXPECT_FALSE(dialogs);
    EXPECT_TRUE(service->requests().empty());
}

}  // namespace
}  // namespace durv::test
