// The dialogs by keyboard alone: Tab walks each form's controls in the order its design gives,
// Enter presses the focused button (and no button of the forms is a default one), Escape
// closes a form's window as its close box does (the dialog chain counts it as a cancel), and
// the desktop's own dialogs take Enter for their default button and Escape for Cancel. Run
// offscreen and, on small screens, under X with openbox.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gmock/gmock.h>

#include "desktop/desktop_settings.h"
#include "desktop/settings_dialog.h"
#include "desktop_fixture.h"
#include "dialogs/frmDURVFields.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "dialogs/frmHelpDURVFields.h"
#include "dialogs/frmHelpDURVLayers.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "retrieval/frmSplash.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using platform::qtwidgets::QtTestDriver;

// The names of the controls Tab visits from the focused one, `count` presses.
std::vector<std::string> tabWalk(QWidget& window, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        QWidget* at = window.focusWidget();
        if (!at) break;
        QTest::keyClick(at, Qt::Key_Tab);
        names.push_back(window.focusWidget() ? window.focusWidget()->objectName().toStdString() : "");
    }
    return names;
}

void pressOn(QDialog& window, const std::string& name, Qt::Key key) {
    auto& widget = QtTestDriver::widget<QWidget>(window, name);
    widget.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&widget, key);
}

class Keyboard : public ServiceDesktopTest {};

// The gage layer dialog: Tab in its design's order; Enter on Help opens the help window,
// whose OK takes Enter; Enter on Cancel, Escape and Enter on OK each do what their button or
// the close box does.
TEST_F(Keyboard, TheGageLayerDialogWalksByTabAndTakesEnterOnEachButtonAndEscape) {
    enum class Way { Cancel, Escape, Ok };
    for (const Way way : {Way::Cancel, Way::Escape, Way::Ok}) {
        SCOPED_TRACE(static_cast<int>(way));
        int helps = 0, inputs = 0;
        driver->onForm<frmHelpDURVLayers>([&](frmHelpDURVLayers& form, QDialog& w) {
            ++helps;
            // Its one button has the focus: Enter closes the window.
            EXPECT_EQ(w.focusWidget(), &QtTestDriver::widget<QWidget>(w, form.cmdOK));
            QTest::keyClick(w.focusWidget(), Qt::Key_Return);
            EXPECT_FALSE(form.isShown());
        });
        driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) {
            for (auto* button : w.findChildren<QPushButton*>()) EXPECT_FALSE(button->isDefault());
            EXPECT_EQ(w.focusWidget(), &QtTestDriver::widget<QWidget>(w, form.cboLyr1));
            EXPECT_THAT(tabWalk(w, 6),
                        ElementsAre("cboLyr1Fld1", "cmdOK", "cmdCancel", "cmdHelp", "cboLyr1Fld2", "cboLyr1"));
            pressOn(w, form.cmdHelp.name(), Qt::Key_Return);
            EXPECT_TRUE(form.isShown());
            switch (way) {
            case Way::Cancel: pressOn(w, form.cmdCancel.name(), Qt::Key_Return); break;
            case Way::Escape: pressOn(w, form.cboLyr1Fld1.name(), Qt::Key_Escape); break;
            case Way::Ok: pressOn(w, form.cmdOK.name(), Qt::Key_Return); break;
            }
            EXPECT_FALSE(form.isShown());
        });
        driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
            ++inputs;
            QTest::keyClick(&w, Qt::Key_Escape);
            EXPECT_FALSE(form.isShown());
        });
        window->commandAction()->trigger();
        ASSERT_FALSE(driver->failure()) << *driver->failure();
        EXPECT_EQ(helps, 1);
        EXPECT_EQ(inputs, way == Way::Ok ? 1 : 0);
        EXPECT_TRUE(g_blnCancel);
        EXPECT_TRUE(window->commandAction()->isEnabled());  // the run ended
    }
}

// The period dialog: Tab through the dates to OK and Cancel; Enter on Cancel hides it, Escape
// closes it; Enter on OK opens the catalog browse dialog, where Enter on the focused Cancel
// closes it and leaves the period dialog open.
TEST_F(Keyboard, ThePeriodDialogAndTheCatalogBrowseTakeTabEnterAndEscape) {
    enum class Way { Cancel, Escape, Browse };
    for (const Way way : {Way::Cancel, Way::Escape, Way::Browse}) {
        SCOPED_TRACE(static_cast<int>(way));
        bool browsed = false, browseClosed = false;
        driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
        driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
            auto& month = QtTestDriver::widget<QWidget>(w, form.txtBMonth);
            EXPECT_EQ(w.focusWidget(), &month);
            EXPECT_THAT(tabWalk(w, 8), ElementsAre("txtBDay", "txtBYear", "txtEMonth", "txtEDay", "txtEYear", "cmdOK",
                                                   "cmdCancel", "txtBMonth"));
            for (auto* button : w.findChildren<QPushButton*>()) EXPECT_FALSE(button->isDefault());
            switch (way) {
            case Way::Cancel: pressOn(w, form.cmdCancel.name(), Qt::Key_Return); break;
            case Way::Escape: pressOn(w, form.txtEYear.name(), Qt::Key_Escape); break;
            case Way::Browse:
                whenModal("CatalogBrowseDialog", [&](QWidget& browse) {
                    browsed = true;
                    auto* cancel = browse.findChild<QPushButton*>("cmdCancel");
                    cancel->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(cancel, Qt::Key_Return);
                    browseClosed = !browse.isVisible();
                });
                pressOn(w, form.cmdOK.name(), Qt::Key_Return);
                EXPECT_TRUE(browsed);
                EXPECT_TRUE(browseClosed);
                EXPECT_TRUE(form.isShown());  // a cancelled browse leaves the dialog open
                QTest::keyClick(&w, Qt::Key_Escape);
                break;
            }
            EXPECT_FALSE(form.isShown());
        });
        window->commandAction()->trigger();
        ASSERT_FALSE(driver->failure()) << *driver->failure();
        EXPECT_TRUE(g_blnCancel);
        EXPECT_TRUE(service->requests().empty());
    }
}

// The field dialog, shown for an existing table without the standard fields: Tab in its
// design's order; Enter on Help opens its help window, whose OK takes Enter; Escape closes the
// dialog as its close box does, which gives the run up before any request.
TEST_F(Keyboard, TheFieldDialogWalksByTabAndTakesEnterOnHelpAndEscape) {
    const auto gdbPath = makeTableWithOtherFieldNames(dir.path() / "out", "flows", "Flows");
    int helps = 0, fieldDialogs = 0;
    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
    driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        chooseTable(gdbPath, "Flows");
        QtTestDriver::click(w, form.cmdOK);
        // The field dialog given up leaves the period dialog open; the user gives up there too.
        EXPECT_TRUE(form.isShown());
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    driver->onForm<frmHelpDURVFields>([&](frmHelpDURVFields& form, QDialog& w) {
        ++helps;
        EXPECT_EQ(w.focusWidget(), &QtTestDriver::widget<QWidget>(w, form.cmdOK));
        QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(form.isShown());
    });
    driver->onForm<frmDURVFields>([&](frmDURVFields& form, QDialog& w) {
        ++fieldDialogs;
        for (auto* button : w.findChildren<QPushButton*>()) EXPECT_FALSE(button->isDefault());
        EXPECT_EQ(w.focusWidget(), &QtTestDriver::widget<QWidget>(w, form.cboFld1));
        EXPECT_THAT(tabWalk(w, 7),
                    ElementsAre("cmdOK", "cmdCancel", "cboFld2", "cboFld3", "cboFld4", "cmdHelp", "cboFld1"));
        pressOn(w, form.cmdHelp.name(), Qt::Key_Return);
        EXPECT_TRUE(form.isShown());
        pressOn(w, form.cboFld3.name(), Qt::Key_Escape);
        EXPECT_FALSE(form.isShown());
    });
    window->commandAction()->trigger();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    EXPECT_EQ(fieldDialogs, 1);
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(g_blnCancel);
    EXPECT_TRUE(service->requests().empty());
}

// The download window: Tab between its two buttons; Enter on Cancel All Gages ends the run, as
// does Escape (its close box); Enter on Cancel Current Gage gives the gage up.
TEST_F(Keyboard, TheDownloadWindowTakesEnterOnEachButtonAndEscape) {
    struct Case {
        const char* button;  // nullptr: Escape
        bool webErr;
    };
    for (const Case c : {Case{"cmdCancelGage", true}, Case{"cmdCancelAll", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        // Kept alive here: Escape unloads the shared instance.
        const auto splash = std::static_pointer_cast<frmSplash>(ui::form<frmSplash>().shared_from_this());
        splash->Gage("01646500");
        driver->onForm<frmSplash>([&](frmSplash& form, QDialog& w) {
            EXPECT_THAT(tabWalk(w, 2), ElementsAre("cmdCancelAll", "cmdCancelGage"));
            if (c.button)
                pressOn(w, c.button, Qt::Key_Return);
            else
                QTest::keyClick(&w, Qt::Key_Escape);
            EXPECT_FALSE(form.isShown());
        });
        splash->showModal();
        ASSERT_FALSE(driver->failure()) << *driver->failure();
        EXPECT_EQ(splash->g_blnWebErr, c.webErr);
        EXPECT_EQ(g_blnCancel, !c.webErr);
        ui::unloadForm<frmSplash>();
    }
}

// The settings: OK is the default button (Enter in a box saves), Escape is Cancel.
TEST_F(Keyboard, TheSettingsTakeEnterForOkAndEscapeForCancel) {
    for (const auto key : {Qt::Key_Return, Qt::Key_Escape}) {
        desktop::SettingsDialog dialog(window.get());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.retriesBox()->setFocus();
        dialog.retriesBox()->setValue(5);
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(dialog.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(desktop::DesktopSettings::retries(), key == Qt::Key_Return ? 5 : 3);
        desktop::DesktopSettings::setRetries(3);
    }
}

}  // namespace
}  // namespace durv::test
