// The desktop's "Add Gages from the Data Service…": for the map's current view it writes the
// service's stream gages in it as the layer MonitoringPoint of a chosen GeoPackage, adds the
// layer to the map with nothing selected, and "Get DURV Data" then preselects the layer and
// its fields.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "desktop/add_gages_command.h"
#include "desktop/desktop_settings.h"
#include "desktop/map_canvas.h"
#include "desktop_fixture.h"
#include "dialogs/frmDURVLayers.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "retrieval/service_setting.h"
#include "support/child_process.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

using platform::qtwidgets::QtTestDriver;

class DesktopAddGages : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        service = std::make_unique<TestService>(samplePath("service"));
        desktop::DesktopSettings::setServiceAddress(QString::fromStdString(service->baseUrl()));
        openSample();
        auto command = std::make_unique<desktop::AddGagesCommand>(*window, [this](desktop::AddGagesDialog& d) {
            asked = true;
            area = d.lblArea->text().toStdString();
            const bool okBefore = d.cmdOK->isEnabled();
            d.txtGeodatabase->setText(QString::fromStdString(out.string()));
            screenshot(d, "add_gages");
            return !okBefore && d.cmdOK->isEnabled();  // OK waits for a geodatabase
        });
        addGages = command.get();
        action = window->addCommand(std::move(command));
    }
    void TearDown() override {
        setServiceBaseAddress("");
        DesktopTest::TearDown();
    }

    // What the service itself says its stream gages in the box are.
    int gagesInBox(const std::array<double, 4>& b) const {
        const std::string target = "/collections/monitoring-locations/items?site_type_code=ST&limit=1000&bbox=" +
                                   std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) +
                                   "," + std::to_string(b[3]);
        const auto answer = service->fetch("GET", target);
        return nlohmann::json::parse(answer.body)["numberMatched"].get<int>();
    }

    std::unique_ptr<TestService> service;
    std::filesystem::path out = dir.path() / "area.gpkg";
    desktop::AddGagesCommand* addGages = nullptr;
    QAction* action = nullptr;
    bool asked = false;
    std::string area;
};

TEST_F(DesktopAddGages, AddsTheViewsGagesAsALayerThatGetDurvDataPreselects) {
    EXPECT_EQ(action->text().toStdString(), "Add Gages from the Data Service\u2026");
    // A part of the Potomac basin.
    window->canvas()->zoomTo(QRectF(QPointF(-78.3, 39.0), QPointF(-77.6, 39.35)));
    const auto box = addGages->viewInWgs84();
    ASSERT_TRUE(box);
    const int expected = gagesInBox(*box);
    ASSERT_GT(expected, 0);
    ASSERT_LT(expected, 13);  // not the whole sample

    action->trigger();
    ASSERT_TRUE(asked);
    EXPECT_THAT(area, ::testing::HasSubstr("WGS 84"));
    ASSERT_TRUE(std::filesystem::exists(out)) << prompts->notices.join("\n").toStdString();
    EXPECT_EQ(sqlite3(out.string(), "SELECT count(*) FROM MonitoringPoint"), QStringList{QString::number(expected)});
    // The layer is in the map, with nothing selected.
    bool inMap = false;
    for (const auto& e : window->session().layers()) inMap = inMap || e.name() == "MonitoringPoint";
    EXPECT_TRUE(inMap);
    EXPECT_EQ(window->session().selectionSummary(), "");
    EXPECT_TRUE(prompts->notices.isEmpty()) << prompts->notices.join("\n").toStdString();

    // "Get DURV Data" offers it first, with its site number and feature ID fields.
    QtTestDriver driver(services->toolkit());
    std::string layer, siteField, idField;
    driver.onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) {
        layer = form.cboLyr1.text();
        siteField = form.cboLyr1Fld1.text();
        idField = form.cboLyr1Fld2.text();
        QtTestDriver::click(w, form.cmdCancel);
    });
    window->commandAction()->trigger();
    EXPECT_EQ(layer, "MonitoringPoint");
    EXPECT_EQ(siteField, "HydroCode");
    EXPECT_EQ(idField, "HydroID");
}

// A map in a projected system (Web Mercator, metres) asks for its view in degrees.
TEST_F(DesktopAddGages, TurnsAProjectedViewIntoDegrees) {
    const auto projected = dir.path() / "mercator.gpkg";
    const auto made = runProgram({"ogr2ogr", "-t_srs", "EPSG:3857", projected.string(),
                                  samplePath("gages.gpkg").string(), "Gages"});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    ASSERT_TRUE(window->openDocument(QString::fromStdString(projected.string())));
    window->canvas()->zoomToFullExtent();
    ASSERT_GT(window->canvas()->visibleExtent().width(), 1000.0);  // metres
    const auto box = addGages->viewInWgs84();
    ASSERT_TRUE(box);
    // Around the sample's gages, from -78.6544, 38.914 to -77.1276, 39.697, in degrees.
    EXPECT_LE((*box)[0], -78.6544);
    EXPECT_LE((*box)[1], 38.914);
    EXPECT_GE((*box)[2], -77.1276);
    EXPECT_GE((*box)[3], 39.697);
    EXPECT_LT((*box)[2] - (*box)[0], 5.0);
    EXPECT_LT((*box)[3] - (*box)[1], 5.0);

    action->trigger();
    ASSERT_TRUE(asked);
    EXPECT_EQ(sqlite3(out.string(), "SELECT count(*) FROM MonitoringPoint"), QStringList{QString::number(gagesInBox(*box))});
}

TEST_F(DesktopAddGages, SaysSoWithoutAService) {
    setServiceBaseAddress("");
    action->trigger();
    EXPECT_FALSE(asked);
    ASSERT_EQ(prompts->notices.size(), 1);
    EXPECT_THAT(prompts->notices.front().toStdString(), ::testing::HasSubstr(kServiceNotSetTitle));
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace durv::test
