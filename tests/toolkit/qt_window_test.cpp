// The Qt windows as their forms' designs say: size, caption, geometry, fonts, tab order,
// enabled states, lists, the binding from the model; a screenshot of each window and the
// layout check, which must also catch a badly laid out form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "backends.h"
#include "platform/qtwidgets/qt_geometry.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"
#include "test_forms.h"

namespace durv::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using platform::qtwidgets::QtTestDriver;

// The fixture for all window tests. Forms and the outcome are shared state that outlives a single
// show, so each test starts with a fresh outcome and ends with the form registry cleared. Members
// are destroyed in reverse order: first the driver, then the toolkit it refers to, then the
// services.
class QtWindowTest : public ::testing::Test {
protected:
    QtWindowTest() { application(); }
    // The forms' handlers write into one shared outcome; assigning a fresh one brings back the
    // defaults, with cancel true and the counters at zero.
    void SetUp() override { outcome() = {}; }
    void TearDown() override { ui::FormRegistry::instance().clear(); }  // before the toolkit: windows go with their forms

    // Shows the form and runs the check on its window, then closes it with Cancel or the close box.
    template <class F>
    void inspect(const std::function<void(F&, QDialog&)>& check) {
        // The handler has to be registered before showModal, because that call returns only after
        // the window has gone. Capturing check by reference is fine for the same reason: it is
        // used while inspect is still on the stack.
        driver_.onForm<F>([&](F& form, QDialog& window) {
            check(form, window);
            QtTestDriver::closeWindow(window);
        });
        ui::form<F>().showModal();
    }

    ServicesScope services_;  // first: the services go after everything that uses them
    platform::qtwidgets::QtToolkit toolkit_;
    QtTestDriver driver_{toolkit_};
};

// The controls in the order Tab visits them (a cycle), from the one that has the focus.
std::vector<std::string> focusOrder(QDialog& window) {
    // Follows Qt's focus chain, which is a ring through all the window's widgets, until it is back
    // at the start. Labels and other widgets that Tab does not stop at are left out by their focus
    // policy. Enabled state is not looked at, so a disabled button still appears in the result.
    std::vector<std::string> order;
    QWidget* start = window.focusWidget();
    // Without a focused widget there is no starting point, and the empty list makes a caller's
    // comparison fail instead of crashing here.
    if (!start) return order;
    QWidget* w = start;
    // The test comes after the step, since w equals start at the beginning and a plain while loop
    // would end before the first widget.
    do {
        if (w->focusPolicy() & Qt::TabFocus) order.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
    } while (w != start);
    return order;
}

TEST_F(QtWindowTest, WindowFollowsTheDesignInPixelsAndFonts) {
    inspect<frmToolkitTest>([](frmToolkitTest& form, QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Toolkit Test");
        EXPECT_EQ(window.size(), QSize(320, 224));  // 4800 x 3360 twips
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        EXPECT_TRUE(window.isModal());

        // Positions are twips divided by 15: 240, 600, 2535 and 315 become 16, 40, 169 and 21
        // pixels.
        EXPECT_EQ(QtTestDriver::widget<QLineEdit>(window, form.txtName).geometry(), QRect(16, 40, 169, 21));
        EXPECT_EQ(QtTestDriver::widget<QPushButton>(window, form.cmdOK).geometry(), QRect(200, 40, 97, 25));
        // The area starts at 3600 / 15 = 240 pixels, below the window's 224, and must still keep
        // its designed place and size.
        EXPECT_EQ(QtTestDriver::widget<QWidget>(window, form.webArea).geometry(), QRect(64, 240, 57, 33));

        // QFontInfo tells which font Qt really uses after matching, while the widget's QFont would
        // only repeat what was asked for. A missing font therefore shows up here.
        const QFontInfo plain(QtTestDriver::widget<QLineEdit>(window, form.txtName).font());
        EXPECT_EQ(plain.family(), "Liberation Sans");
        EXPECT_EQ(plain.pointSize(), 8);
        EXPECT_FALSE(plain.bold());
        const QFontInfo title(QtTestDriver::widget<QLabel>(window, form.lblTitle).font());
        EXPECT_TRUE(title.bold());
        EXPECT_EQ(title.pointSize(), 10);

        auto& list = QtTestDriver::widget<QComboBox>(window, form.cboKind);
        EXPECT_FALSE(list.isEditable());
        EXPECT_EQ(list.count(), 3);
        EXPECT_EQ(list.currentText(), "Daily");
        EXPECT_TRUE(QtTestDriver::widget<QLabel>(window, form.lblNote).wordWrap());

        EXPECT_EQ(window.focusWidget()->objectName(), "txtName");
        // The order is that of the tab indexes 0 to 4 given in the form. The labels and the
        // embedded area take no part.
        EXPECT_THAT(focusOrder(window), ElementsAre("txtName", "cboKind", "cmdOK", "cmdNext", "cmdCancel"));
    });
}

TEST_F(QtWindowTest, ModelChangesReachTheWidgets) {
    inspect<frmToolkitTest>([](frmToolkitTest& form, QDialog& window) {
        form.lblTitle.setCaption("Another title");
        form.txtName.setText("Catoctin");
        form.cboKind.addItem("Instantaneous");
        // List indexes count from zero: the list has three entries at first, so the one just added
        // is number 3.
        form.cboKind.setListIndex(3);
        form.cmdNext.setEnabled(false);
        // Cancel goes to 1, right behind the name box at 0, and the list goes to 5, past OK and
        // Next. That gives the order expected below: name, Cancel, OK, Next, list.
        form.cmdCancel.setTabIndex(1);
        form.cboKind.setTabIndex(5);
        form.setCaption("Renamed");

        EXPECT_EQ(QtTestDriver::text(window, form.lblTitle), "Another title");
        EXPECT_EQ(QtTestDriver::text(window, form.txtName), "Catoctin");
        EXPECT_EQ(QtTestDriver::text(window, form.cboKind), "Instantaneous");
        EXPECT_FALSE(QtTestDriver::widget<QPushButton>(window, form.cmdNext).isEnabled());
        EXPECT_EQ(window.windowTitle(), "Renamed");
        // Disabled is out of reach; a disabled button's click does nothing.
        QtTestDriver::click(window, form.cmdNext);
        // The form still being shown after the click proves little by itself, so the disabled
        // state of the button is checked separately above.
        EXPECT_TRUE(form.isShown());
        EXPECT_THAT(focusOrder(window), ElementsAre("txtName", "cmdCancel", "cmdOK", "cmdNext", "cboKind"));
    });
    // Only the setText call counts. The starting text "Potomac" and the changes to captions and to
    // the list add nothing to the counter.
    EXPECT_EQ(outcome().changes, 1);  // setting the text from code fires the change event too
}

// A caption longer than its label ends in an ellipsis within the label and shows whole in
// the label's tooltip; one that fits shows as it is, without a tooltip.
TEST_F(QtWindowTest, ALongCaptionEndsInAnEllipsisAndShowsWholeInTheTooltip) {
    driver_.onForm<frmToolkitTest>([](frmToolkitTest& form, QDialog& window) {
        auto& label = QtTestDriver::widget<QLabel>(window, form.lblTitle);
        const std::string reason = "Waiting 2 s: the service refused the connection (connection refused); "
                                   "it is asked again after the wait, up to 3 times";
        form.lblTitle.setCaption(reason);
        EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
        // Without its last character, the ellipsis, the shown text must be an unchanged beginning
        // of the full caption.
        EXPECT_TRUE(QString::fromStdString(reason).startsWith(label.text().chopped(1)));
        // Measures the shortened text at the label's real width with word wrap. The height of
        // 10000 is merely room enough not to limit the result.
        const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, label.width(), 10000), Qt::TextWordWrap, label.text());
        // A label lower than one line of its font is still allowed that one line, hence the larger
        // of the two heights.
        EXPECT_LE(needed.height(), std::max(label.height(), label.fontMetrics().height()));
        EXPECT_EQ(label.toolTip().toStdString(), reason);
        // The driver reports the full caption, not the shortened text on the widget, so tests can
        // compare captions whatever the label's width.
        EXPECT_EQ(QtTestDriver::text(window, form.lblTitle), reason);

        // Going back to a short caption must also clear the tooltip that the long one left.
        form.lblTitle.setCaption("Short");
        EXPECT_EQ(label.text(), "Short");
        EXPECT_TRUE(label.toolTip().isEmpty());
        QtTestDriver::click(window, form.cmdOK);
    });
    ui::form<frmToolkitTest>().showModal();
}

// Escape is the close box's way out: the form unloads, no button handler runs, the run
// counts as cancelled. From a text box too, after the box's own key handler saw the key.
TEST_F(QtWindowTest, EscapeClosesTheWindowAsItsCloseBoxDoes) {
    for (const bool fromTextBox : {false, true}) {
        // SetUp runs once per test, not once per pass, so the counts of the first pass have to be
        // cleared here.
        outcome() = {};
        driver_.onForm<frmToolkitTest>([&](frmToolkitTest& form, QDialog& window) {
            auto& name = QtTestDriver::widget<QLineEdit>(window, form.txtName);
            if (fromTextBox) name.setFocus();
            // The cast gives both branches one type: QLineEdit and QDialog pointers do not convert
            // to each other, but both convert to QWidget.
            QTest::keyClick(fromTextBox ? static_cast<QWidget*>(&name) : &window, Qt::Key_Escape);
            EXPECT_FALSE(form.isShown());
        });
        ui::form<frmToolkitTest>().showModal();
        EXPECT_EQ(outcome().unloads, 1) << fromTextBox;
        EXPECT_EQ(outcome().okClicks + outcome().cancelClicks, 0) << fromTextBox;
        EXPECT_TRUE(outcome().cancel) << fromTextBox;
        // 27 is the character code of Escape. The key is recorded only when the text box had it
        // first; sent to the window, it bypasses the box's handler.
        if (fromTextBox) {
            EXPECT_THAT(outcome().keys, ElementsAre(27));
        }
    }
}

// Enter (or the keypad's Enter) on a focused button presses it, as Space does; in a text box
// it goes to the box's key handler, and no button is a default button that would take it.
TEST_F(QtWindowTest, EnterOnTheFocusedButtonPressesItAndNoButtonIsADefault) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter with the keypad
    // modifier, so both need a pass.
    for (const Case c : {Case{Qt::Key_Return, Qt::NoModifier}, Case{Qt::Key_Enter, Qt::KeypadModifier}}) {
        outcome() = {};
        driver_.onForm<frmToolkitTest>([&](frmToolkitTest& form, QDialog& window) {
            for (auto* button : window.findChildren<QPushButton*>()) {
                EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
                // A push button in a QDialog is autoDefault unless told otherwise, and would then
                // take Enter while focus is elsewhere. Both flags must therefore be off.
                EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
            }
            auto& cancel = QtTestDriver::widget<QPushButton>(window, form.cmdCancel);
            cancel.setFocus();
            QTest::keyClick(&cancel, c.key, c.modifiers);
        });
        ui::form<frmToolkitTest>().showModal();
        EXPECT_EQ(outcome().cancelClicks, 1);
        EXPECT_EQ(outcome().okClicks, 0);
        // The key went to the button alone; the text box's key handler saw nothing.
        EXPECT_THAT(outcome().keys, IsEmpty());

        // In the text box, Enter is the box's key: its handler presses OK, once.
        outcome() = {};
        driver_.onForm<frmToolkitTest>([&](frmToolkitTest& form, QDialog& window) {
            auto& name = QtTestDriver::widget<QLineEdit>(window, form.txtName);
            name.setFocus();
            QTest::keyClick(&name, c.key, c.modifiers);
        });
        ui::form<frmToolkitTest>().showModal();
        // Both keys reach the handler as 13, the character code of carriage return.
        EXPECT_THAT(outcome().keys, ElementsAre(13));
        // Exactly one click: a default button reacting to the same key as the handler would make
        // it two.
        EXPECT_EQ(outcome().okClicks, 1);
        EXPECT_EQ(outcome().cancelClicks, 0);
    }
}

TEST_F(QtWindowTest, ScreenshotsShowEveryWindowLaidOutWithoutOverlaps) {
    // Saves the window under its form's class name and reads the file back. A file that was not
    // written loads as an empty image, whose size cannot match the window's.
    auto shoot = [](ui::Form& form, QDialog& window) {
        const auto file = artifactsDir() / "toolkit" / (form.className() + ".png");
        QtTestDriver::saveScreenshot(window, file);
        QImage image(QString::fromStdString(file.string()));
        EXPECT_EQ(image.size(), window.size());
        // The first form passes although its embedded area lies below the client area, so the
        // check must go on accepting such areas.
        EXPECT_THAT(platform::qtwidgets::layoutProblems(form, window), IsEmpty()) << form.className();
    };
    // Handlers for both windows are registered before the first show, because the second window
    // appears from within the first one's handler.
    driver_.onForm<frmToolkitTest>([&](frmToolkitTest& form, QDialog& window) {
        shoot(form, window);
        QtTestDriver::click(window, form.cmdNext);
        QtTestDriver::click(window, form.cmdCancel);
    });
    driver_.onForm<frmToolkitSecond>([&](frmToolkitSecond& form, QDialog& window) {
        shoot(form, window);
        QtTestDriver::click(window, form.cmdClose);
    });
    ui::form<frmToolkitTest>().showModal();
    EXPECT_THAT(driver_.transcriptLines(), ElementsAre("form frmToolkitTest \"Toolkit Test\"",
                                                       "form frmToolkitSecond \"Second Window\""));
}

TEST_F(QtWindowTest, WindowOfAnUnloadedFormGoesAtOnceAndIsDestroyedAfterItsShow) {
    // A QPointer turns null when its object is destroyed, so it can tell a hidden window from a
    // deleted one without touching freed memory.
    QPointer<QDialog> first;
    driver_.onForm<frmToolkitTest>([&](frmToolkitTest& form, QDialog& window) {
        first = &window;
        QtTestDriver::click(window, form.cmdNext);
        // By now the second window has unloaded the first form. Its window must still exist,
        // because this handler and the show that called it are using it further up the stack.
        EXPECT_TRUE(first) << "destroyed while its own show still runs";
    });
    driver_.onForm<frmToolkitSecond>([&](frmToolkitSecond& form, QDialog& window) {
        QtTestDriver::click(window, form.cmdUnloadFirst);
        // Stops this handler if the window is already gone, since the next line dereferences the
        // pointer.
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->isVisible());
    });
    ui::form<frmToolkitTest>().showModal();
    // Once the outermost show has returned, nothing uses the window any more and it must be gone.
    EXPECT_FALSE(first);
}

// A form whose button shows it again from its own handler, so that its window runs two
// nested shows.
class frmShownAgain : public ui::Form {
public:
    frmShownAgain() : ui::Form("frmShownAgain", "Shown Again", 3000, 1500) {
        // The inner showModal runs inside the click handler of the outer one, so the outer show
        // cannot return until the inner one has ended.
        cmdAgain.onClick = [this] {
            hide();
            showModal();
        };
    }
    ui::CommandButton& cmdAgain = add<ui::CommandButton>("cmdAgain", "Again", ui::Rect{240, 240, 1215, 375});
};

TEST_F(QtWindowTest, WindowUnloadedInAnInnerShowOutlivesTheOuterShowOfTheSameForm) {
    QPointer<QDialog> shown;
    int shows = 0;
    driver_.onForm<frmShownAgain>([&](frmShownAgain& form, QDialog& window) {
        // The same handler serves both shows. The first call stores the window and clicks Again,
        // which leads to the second call while the first is still waiting; that one closes the
        // window and returns.
        if (++shows == 2) {
            QtTestDriver::closeWindow(window);
            return;
        }
        shown = &window;
        QtTestDriver::click(window, form.cmdAgain);
        // The inner show has ended with the form unloaded, but the click and the outer show are
        // still on the stack, so deleting the window at that point would pull it from under them.
        EXPECT_TRUE(shown) << "destroyed while the outer show's handler still runs";
    });
    ui::form<frmShownAgain>().showModal();
    EXPECT_EQ(shows, 2);
    // Closing the window in the inner show unloaded the form, which took it out of the registry;
    // the outer show must not bring it back.
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmShownAgain>());
    EXPECT_FALSE(shown);
}

TEST_F(QtWindowTest, FormsOutliveTheirToolkitsWindows) {
    auto& form = ui::form<frmToolkitTest>();
    QPointer<QDialog> window;
    {
        // Creating a toolkit also makes it the current one: the show below reaches this driver
        // without a call to setToolkit.
        platform::qtwidgets::QtToolkit other;
        QtTestDriver driver(other);
        driver.onForm<frmToolkitTest>([&](frmToolkitTest& f, QDialog& shown) {
            window = &shown;
            // Cancel leaves the form loaded, unlike the close box, so the same form object can be
            // shown again later.
            QtTestDriver::click(shown, f.cmdCancel);
        });
        form.showModal();
        ASSERT_TRUE(window);
    }
    // The toolkit owns the windows: they go with it at the end of the block, while the form stays
    // in the registry.
    EXPECT_FALSE(window);
    EXPECT_TRUE(form.isLoaded());
    // These changes are made while the form has no window. They must stay in the model, without
    // reaching for the destroyed widgets, and appear in the next window.
    form.setCaption("Still usable");
    form.txtName.setText("without a window");

    // The current toolkit was the one just destroyed, so the fixture's has to be installed again
    // before the next show.
    ui::setToolkit(&toolkit_);
    driver_.onForm<frmToolkitTest>([&](frmToolkitTest& f, QDialog& shown) {
        EXPECT_NE(&shown, window.data());
        EXPECT_EQ(shown.windowTitle(), "Still usable");
        EXPECT_EQ(QtTestDriver::text(shown, f.txtName), "without a window");
        QtTestDriver::click(shown, f.cmdOK);
    });
    form.showModal();
    EXPECT_EQ(outcome().name, "without a window");
}

TEST_F(QtWindowTest, FormShownByAnotherLiveToolkitGetsAWindowBoundToItsModel) {
    auto& form = ui::form<frmToolkitTest>();
    // Unlike in the test before, this toolkit stays alive during the second show, so the form must
    // be bound to the window of the toolkit now showing it, not to the earlier one.
    platform::qtwidgets::QtToolkit other;
    QtTestDriver otherDriver(other);
    otherDriver.onForm<frmToolkitTest>([](frmToolkitTest& f, QDialog& shown) { QtTestDriver::click(shown, f.cmdCancel); });
    form.showModal();

    ui::setToolkit(&toolkit_);
    driver_.onForm<frmToolkitTest>([](frmToolkitTest& shown, QDialog& window) {
        shown.txtName.setText("Conococheague");
        EXPECT_EQ(QtTestDriver::text(window, shown.txtName), "Conococheague");
        QtTestDriver::click(window, shown.cmdOK);
    });
    form.showModal();
    EXPECT_EQ(outcome().name, "Conococheague");
}

TEST_F(QtWindowTest, MessageBoxShowsItsTextTitleAndIconWithOnlyAnOkButton) {
    // Copies of what the box showed, kept because the box itself is valid only during the handler.
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon;
        int buttons;
    };
    std::vector<Seen> seen;
    // One registration serves all three messages below. The handler does not close the box; the
    // driver answers it after the handler returns.
    driver_.onMessageBox([&](const ui::MessageBoxRequest&, QMessageBox& box) {
        seen.push_back({box.windowTitle(), box.text(), box.icon(), static_cast<int>(box.buttons().size())});
        EXPECT_TRUE(box.isVisible());
    });
    ui::MsgBox("Object variable not set\r\nMakeTSTable S.3", ui::Icon::Exclamation, "MakeTSTable");
    ui::MsgBox("Done", ui::Icon::Information);
    ui::MsgBox("Plain");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].title, "MakeTSTable");
    // The box shows the line break as a plain newline, while the transcript keeps the carriage
    // return and newline in escaped form.
    EXPECT_EQ(seen[0].text, "Object variable not set\nMakeTSTable S.3");
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    // A message without a title of its own gets the default one.
    EXPECT_EQ(seen[1].title, "DURV");
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    EXPECT_EQ(seen[2].icon, QMessageBox::NoIcon);
    for (const auto& box : seen) EXPECT_EQ(box.buttons, 1);
    EXPECT_THAT(driver_.transcriptLines(),
                ElementsAre("message \"MakeTSTable\" exclamation: Object variable not set\\r\\nMakeTSTable S.3",
                            "message \"DURV\" information: Done", "message \"DURV\": Plain"));
}

// A report of 200 failed gages is taller than the screen: its text scrolls and stays the
// text given, OK stays on the screen, and the details are behind "Show Details...".
TEST_F(QtWindowTest, AMessageTallerThanTheScreenScrollsItsTextAndKeepsItsButtonsVisible) {
    std::string text = "Errors occurred downloading data for the following gages: \r\n";
    for (int i = 0; i < 200; ++i) text += std::to_string(1600000 + i) + "\r\n";
    text += "\r\nData for 0 gages were downloaded successfully.";
    bool seen = false;
    driver_.onMessageBox([&](const ui::MessageBoxRequest&, QMessageBox& box) {
        seen = true;
        const QRect screen = box.screen()->availableGeometry();
        // The frame includes the title bar, and the available geometry leaves out the space the
        // desktop reserves for itself.
        EXPECT_LE(box.frameGeometry().height(), screen.height());
        EXPECT_EQ(box.text(), QString::fromStdString(text).replace("\r\n", "\n"));
        EXPECT_EQ(box.detailedText(), "gage 1/200 01600000: failed\n");
        auto* scroll = box.findChild<QScrollArea*>("messageTextScroll");
        ASSERT_NE(scroll, nullptr);
        // A scroll range above zero means that the text is really taller than the area showing it.
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        auto* ok = box.button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        // The button's own coordinates are relative to the box, so its corner is mapped to the
        // screen before the comparison.
        const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        EXPECT_TRUE(screen.contains(okOnScreen)) << okOnScreen.y() << " in " << screen.height();
        EXPECT_TRUE(ok->isVisible());
        QtTestDriver::saveScreenshot(box, artifactsDir() / "toolkit" / "long_message.png");
    });
    ui::MsgBox({text, "Warning:  Internet Errors Occurred", ui::Icon::Information, "gage 1/200 01600000: failed\r\n"});
    // Guards against the handler never running, in which case all its checks would pass unnoticed.
    EXPECT_TRUE(seen);

    // A short one keeps its plain layout.
    driver_.onMessageBox([&](const ui::MessageBoxRequest&, QMessageBox& box) {
        EXPECT_EQ(box.findChild<QScrollArea*>("messageTextScroll"), nullptr);
        EXPECT_TRUE(box.detailedText().isEmpty());
    });
    ui::MsgBox("Done", ui::Icon::Information);
}

TEST_F(QtWindowTest, CancelledInputBoxAnswersTheEmptyText) {
    // Prepared answers are used up in the order they were given: the first box is cancelled, the
    // second gets the text.
    driver_.setNextAnswerCancel();
    driver_.setNextAnswer("TSTable2");
    // Cancelling gives the empty text, not the default "TSTable" offered in the box.
    EXPECT_EQ(ui::InputBox("Table name?", "", "TSTable"), "");
    EXPECT_EQ(ui::InputBox("Table name?", "", "TSTable"), "TSTable2");
    EXPECT_THAT(driver_.transcriptLines(), ElementsAre("input \"DURV\": Table name? [TSTable] -> ",
                                                       "input \"DURV\": Table name? [TSTable] -> TSTable2"));
}

// A form with every fault the layout check looks for.
class frmBadLayout : public ui::Form {
public:
    // The client area is 3000 by 1500 twips, which is 200 by 100 pixels; the controls below are
    // placed against these limits.
    frmBadLayout() : ui::Form("frmBadLayout", "Bad Layout", 3000, 1500) {}
    ui::Label& lblLong = add<ui::Label>("lblLong", "A caption far too long for its little label",
                                        ui::Rect{120, 120, 1200, 255});
    // The counterpart to the label above: it has the same size, and its text fits, so it must not
    // be reported.
    ui::Label& lblShort = add<ui::Label>("lblShort", "Fits", ui::Rect{1500, 120, 1200, 255});
    ui::CommandButton& cmdA = add<ui::CommandButton>("cmdA", "A", ui::Rect{120, 600, 1000, 375});
    // Starts at 900 while cmdA reaches to 120 + 1000 = 1120, so the two share a strip 220 twips
    // wide.
    ui::CommandButton& cmdB = add<ui::CommandButton>("cmdB", "B", ui::Rect{900, 600, 1000, 375});
    // Its right edge is at 2400 + 1000 = 3400, beyond the 3000 of the client area; its bottom at
    // 1455 is still inside.
    ui::CommandButton& cmdEdge = add<ui::CommandButton>("cmdEdge", "Edge", ui::Rect{2400, 1080, 1000, 375});
    // 120 twips are 8 pixels, too low for a line of text.
    ui::TextBox& txtFlat = add<ui::TextBox>("txtFlat", "", ui::Rect{120, 1080, 1200, 120});
    // Lies wholly below the client area, yet no report is expected for it, as embedded areas may
    // be placed there.
    ui::EmbeddedArea& outside = add<ui::EmbeddedArea>("outside", ui::Rect{120, 2000, 500, 500});
};

TEST_F(QtWindowTest, LayoutCheckFindsOverlapsCutOffsAndTextsThatDoNotFit) {
    inspect<frmBadLayout>([](frmBadLayout& form, QDialog& window) {
        QtTestDriver::saveScreenshot(window, artifactsDir() / "toolkit" / "frmBadLayout.png");
        // The matcher wants exactly these four reports, so a false alarm about another control
        // fails the test as well. Measured text sizes depend on the font and are left open; the
        // label's 80x17 pixels come from 1200 and 255 twips.
        EXPECT_THAT(platform::qtwidgets::layoutProblems(form, window),
                    UnorderedElementsAre(AllOf(StartsWith("lblLong's text needs "), EndsWith("but has 80x17 px")),
                                         "cmdA overlaps cmdB",
                                         "cmdEdge is cut off by the client area (200x100 px)",
                                         StartsWith("txtFlat is lower (8 px) than its text")));
    });
}

// Buttons as narrow as the download window's, whose captions the original shows on two lines.
class frmNarrowButtons : public ui::Form {
public:
    // Each button is 1095 by 495 twips, 73 by 33 pixels: too narrow for its caption on one line
    // but high enough for two.
    frmNarrowButtons() : ui::Form("frmNarrowButtons", "Narrow Buttons", 2784, 1200) {}
    ui::CommandButton& cmdCancelGage =
        add<ui::CommandButton>("cmdCancelGage", "Cancel Current Gage", ui::Rect{240, 240, 1095, 495});
    ui::CommandButton& cmdCancelAll =
        add<ui::CommandButton>("cmdCancelAll", "Cancel All Gages", ui::Rect{1440, 240, 1095, 495});
};

TEST_F(QtWindowTest, CaptionsTooWideForTheirButtonsBreakIntoLines) {
    inspect<frmNarrowButtons>([](frmNarrowButtons& form, QDialog& window) {
        EXPECT_EQ(QtTestDriver::widget<QPushButton>(window, form.cmdCancelGage).text(), "Cancel Current\nGage");
        // The line break exists only on the widget; the driver gives back the caption as the form
        // has it.
        EXPECT_EQ(QtTestDriver::text(window, form.cmdCancelGage), "Cancel Current Gage");
        EXPECT_THAT(platform::qtwidgets::layoutProblems(form, window), IsEmpty());
        // A new caption is fitted afresh, so a short one must come out without a line break.
        form.cmdCancelAll.setCaption("All");
        EXPECT_EQ(QtTestDriver::widget<QPushButton>(window, form.cmdCancelAll).text(), "All");
    });
}

TEST_F(QtWindowTest, PictureShowsItsImageScaledIntoItsBox) {
    TempDir dir;
    const std::string image = dir.file("logo.png");
    QImage source(200, 100, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    source.fill(Qt::darkBlue);
    ASSERT_TRUE(source.save(QString::fromStdString(image)));

    class frmWithImage : public ui::Form {
    public:
        frmWithImage() : ui::Form("frmWithImage", "Picture", 3000, 1500) {}
        // The picture is added after construction because the registry creates the form without
        // arguments and the file's path is known only at run time.
        void setImage(const std::string& file) { add<ui::Picture>("Image1", file, ui::Rect{240, 240, 1500, 1050}); }
    };
    // Has to come before the show, so that the picture is already among the controls when the
    // window is built.
    ui::form<frmWithImage>().setImage(image);
    inspect<frmWithImage>([](frmWithImage&, QDialog& window) {
        // The form keeps no reference to the picture, so the widget is looked up by its control
        // name.
        const QPixmap pixmap = QtTestDriver::widget<QLabel>(window, "Image1").pixmap();
        ASSERT_FALSE(pixmap.isNull());
        // The box is 1500 by 1050 twips, 100 by 70 pixels. The width allows a factor of 0.5 and
        // the height 0.7; the smaller one wins.
        EXPECT_EQ(pixmap.size(), QSize(100, 50));  // 200 x 100 into 100 x 70, aspect kept
    });
}

}  // namespace
}  // namespace durv::test
