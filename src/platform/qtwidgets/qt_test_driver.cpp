// The Qt backend's test driver: scripts on real widgets, answers for the boxes, the
// transcript, screenshots and the layout check.
#include "platform/qtwidgets/qt_test_driver.h"

#include "platform/qtwidgets/form_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QStringList>
#include <QTimer>

#include <algorithm>

#include "platform/qtwidgets/qt_geometry.h"
#include "platform/scripted/event_wait.h"
#include "toolkit/control.h"
#include "toolkit/form.h"

namespace durv::platform::qtwidgets {

namespace {

// Plays scripts and prepared answers against real Qt windows, and checks how forms are laid out.
// The driver registers as the toolkit's observer and is told when a form, message box or input box
// appears. It then posts a zero-delay timer on that window, so the reaction runs once the window's
// modal loop is turning. Scripts use click, type, pick and the like, which find widgets by object
// name and send them real input events. Forms and boxes are recorded as they occur. layoutProblems
// stands apart and compares a form's design with its widgets.
QString qt(const std::string& text) { return QString::fromStdString(text); }

std::string size(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()) + " px"; }

}  // namespace

// The destructor calls the toolkit again to unregister, so the toolkit must outlive the driver.
QtTestDriver::QtTestDriver(QtToolkit& toolkit) : toolkit_(toolkit) { toolkit_.setObserver(this); }

QtTestDriver::~QtTestDriver() { toolkit_.setObserver(nullptr); }

void QtTestDriver::onForm(const std::string& className, FormScript script) {
    scripts_.set(className, std::move(script));
}

void QtTestDriver::onFormOfType(std::type_index type, FormScript script) {
    scripts_.set(type, std::move(script));
}

// Answers queue up and are used first in, first out, one per input box. An empty string is a real
// answer; cancelling is a separate entry without a value.
void QtTestDriver::setNextAnswer(std::string answer) { answers_.emplace_back(std::move(answer)); }

void QtTestDriver::setNextAnswerCancel() { answers_.emplace_back(std::nullopt); }

void QtTestDriver::onMessageBox(std::function<void(const ui::MessageBoxRequest&, QMessageBox&)> hook) {
    messageHook_ = std::move(hook);
}

bool QtTestDriver::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return scripted::processEventsUntil(condition, timeout);
}

// Looks up the script for a form and schedules it. The script cannot run right here, since the
// modal loop that handles its clicks has not started yet.
void QtTestDriver::formShown(ui::Form& form, QDialog& window) {
    throwIfFailed();
    record(ui::formEntry(form));
    const FormScript* set = scripts_.find(form);
    // This call has to leave by an exception, because set is dereferenced next.
    if (!set) failNoAnswer(form);
    // Inside the window's modal loop; a copy, since the script may change the scripts.
    QTimer::singleShot(0, &window, [this, script = *set, &form, &window] {
        toolkit_.runUserAction([&] {
            script(form, window);
            failIfLeftOpen(form);
        });
    });
}

// Records the box, lets the hook look at it if one is set, then closes it with Ok. The hook is
// read when the timer fires, not when the box appears.
void QtTestDriver::messageBoxShown(const ui::MessageBoxRequest& request, QMessageBox& box) {
    throwIfFailed();
    record(ui::messageEntry(request));
    // The request is captured by reference, so it must stay alive until the box has finished.
    QTimer::singleShot(0, &box, [this, &request, &box] {
        if (messageHook_) toolkit_.runUserAction([&] { messageHook_(request, box); });
        box.done(QMessageBox::Ok);
    });
}

// Takes the next queued answer for this box. Nothing is recorded yet, because the transcript entry
// includes the answer; inputBoxAnswered writes it.
void QtTestDriver::inputBoxShown(const ui::InputBoxRequest& request, QInputDialog& box) {
    throwIfFailed();
    // An empty queue must end here by an exception, as front() needs an element.
    if (answers_.empty()) failNoAnswer(request);
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    // The answer is captured by value, since the local variable is gone when the timer fires.
    QTimer::singleShot(0, &box, [&box, answer] {
        if (!answer) {
            box.reject();
            return;
        }
        box.setTextValue(qt(*answer));
        box.accept();
    });
}

void QtTestDriver::inputBoxAnswered(const ui::InputBoxRequest& request, const std::string& answer) {
    record(ui::inputEntry(request, answer));
}

void QtTestDriver::click(QDialog& window, const std::string& name) {
    // Sends a press and a release to the button's centre, so its clicked handlers run as for a
    // user.
    QTest::mouseClick(&widget<QPushButton>(window, name), Qt::LeftButton);
}

void QtTestDriver::type(QDialog& window, const std::string& name, const std::string& text) {
    auto& edit = widget<QLineEdit>(window, name);
    edit.setFocus();
    // With everything selected, the first key replaces the old content. Typing an empty text sends
    // no keys at all, so Backspace deletes the selection instead.
    edit.selectAll();
    if (text.empty())
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(&edit, qt(text));
}

// Takes a character code. 13, 8 and 27 are sent as the Return, Backspace and Escape keys; other
// codes go as characters, so 65 types "A".
void QtTestDriver::pressKey(QDialog& window, const std::string& name, int keyAscii) {
    auto& edit = widget<QLineEdit>(window, name);
    switch (keyAscii) {
        case 13: QTest::keyClick(&edit, Qt::Key_Return); break;
        case 8: QTest::keyClick(&edit, Qt::Key_Backspace); break;
        case 27: QTest::keyClick(&edit, Qt::Key_Escape); break;
        default: QTest::keyClick(&edit, static_cast<char>(keyAscii)); break;
    }
}

void QtTestDriver::pick(QDialog& window, const std::string& name, const std::string& text) {
    auto& list = widget<QComboBox>(window, name);
    // Matches the whole entry and its case; findText gives -1 when there is none, which becomes a
    // script error.
    const int index = list.findText(qt(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) throw ui::ScriptError("The list " + name + " has no entry \"" + text + "\"");
    // The popup has to be open before the item's rectangle is asked for, as the click goes to the
    // item inside it. Choosing this way makes the combo box emit the signals of a user's choice,
    // which setting the index would not.
    list.showPopup();
    QAbstractItemView* view = list.view();
    const QRect item = view->visualRect(list.model()->index(index, list.modelColumn()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
}

void QtTestDriver::closeWindow(QDialog& window) { window.close(); }

std::string QtTestDriver::text(QDialog& window, const std::string& name) {
    // Searches the window's direct children only. If nothing is found, every cast below gives null
    // and the final throw reports it, just as for a widget of another kind.
    auto* w = window.findChild<QWidget*>(qt(name), Qt::FindDirectChildrenOnly);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // The whole caption, also where the label shows it shortened.
        const QVariant caption = label->property(kCaptionProperty);
        return (caption.isValid() ? caption.toString() : label->text()).toStdString();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    if (auto* list = qobject_cast<QComboBox*>(w)) return list->currentText().toStdString();
    // A caption broken into lines reads as the one line it is.
    if (auto* button = qobject_cast<QPushButton*>(w)) return button->text().replace('\n', ' ').toStdString();
    throw ui::ScriptError("The window " + window.objectName().toStdString() + " has no text control " + name);
}

void QtTestDriver::saveScreenshot(QWidget& window, const std::filesystem::path& file) {
    // A bare file name has no parent path, and there is then no folder to create.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    if (!window.grab().save(QString::fromStdString(file.string()), "PNG"))
        throw std::runtime_error("Cannot save the screenshot " + file.string());
}

// Returns one sentence per problem and an empty list when there are none. It looks for missing
// widgets, controls cut off by the window, texts larger than their boxes, and controls that cover
// each other.
std::vector<std::string> layoutProblems(const ui::Form& form, const QDialog& window) {
    struct Placed {
        std::string name;
        QRect occupied;  // what the control covers: its text for labels, its box otherwise
    };
    std::vector<std::string> problems;
    std::vector<Placed> placed;
    const QRect client = window.rect();
    const ui::Rect clientTwips{0, 0, form.clientWidth(), form.clientHeight()};
    // Edges that merely touch do not count: a control starting at 100 does not meet an area from 0
    // with width 100. A control partly inside does count and goes on to the check against the
    // client area.
    auto intersects = [](const ui::Rect& a, const ui::Rect& b) {
        return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
               b.top < a.top + a.height;
    };
    for (const auto& control : form.controls()) {
        if (!control->visible()) continue;
        if (!intersects(control->geometry(), clientTwips)) continue;  // outside on purpose
        auto* w = window.findChild<QWidget*>(qt(control->name()), Qt::FindDirectChildrenOnly);
        if (!w) {
            problems.push_back(control->name() + " has no widget");
            continue;
        }
        // Direct children have their geometry in the window's own coordinates, so it can be
        // compared with client as it is.
        const QRect box = w->geometry();
        if (!client.contains(box))
            problems.push_back(control->name() + " is cut off by the client area (" + size(client.size()) + ")");
        const QFontMetrics metrics(w->font());
        QRect occupied = box;
        // Reports a text that is too large in either direction; an exact fit passes.
        auto needs = [&](const QSize& need) {
            if (need.width() > box.width() || need.height() > box.height())
                problems.push_back(control->name() + "'s text needs " + size(need) + " but has " + size(box.size()));
        };
        if (auto* label = qobject_cast<QLabel*>(w); label && control->kind() == ui::ControlKind::Label) {
            // The whole caption, which the label shortens when it does not fit.
            const QVariant whole = label->property(kCaptionProperty);
            const QString caption = whole.isValid() ? whole.toString() : label->text();
            // An empty label shows nothing, so it is left out of the overlap check too.
            if (caption.isEmpty()) continue;
            // The width is the label's, while the height of 1 << 20 pixels is in effect unlimited,
            // so the result tells how tall the wrapped text wants to be.
            const QRect text = metrics.boundingRect(QRect(0, 0, box.width(), 1 << 20),
                                                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
            needs(text.size());
            // A label occupies only its text: a 200x40 box with an 80x13 text counts as 80x13 at
            // the top left. Cutting this to the box keeps a text that is too long from being
            // reported as an overlap as well.
            occupied = QRect(box.topLeft(), text.size()).intersected(box);
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Measured as the captions are broken into lines: by the letters' advance.
            const QStringList lines = button->text().remove(QLatin1Char('&')).split(QLatin1Char('\n'));
            int width = 0;
            for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
            // Leading lies between lines, so there is one less of it than lines. Two lines of
            // height 13 with leading 1 need 2 * 13 + 1 = 27 pixels, and 33 with the margin of 3
            // above and below.
            const int height = static_cast<int>(lines.size()) * metrics.height() +
                               static_cast<int>(lines.size() - 1) * metrics.leading();
            needs(QSize(width, height) + QSize(2 * kButtonTextMargin, 2 * kButtonTextMargin));
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
            // Pixels allowed for the frame above and below the text. A font height of 13 needs a
            // box of 17; one of 16 is reported.
            constexpr int kFrame = 2;
            if (metrics.height() + 2 * kFrame > box.height())
                problems.push_back(control->name() + " is lower (" + std::to_string(box.height()) +
                                   " px) than its text (" + std::to_string(metrics.height()) + " px)");
        }
        placed.push_back({control->name(), occupied});
    }
    // Starting j after i compares each pair once and never a control with itself. Neighbours that
    // share no pixel do not intersect.
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            if (placed[i].occupied.intersects(placed[j].occupied))
                problems.push_back(placed[i].name + " overlaps " + placed[j].name);
    return problems;
}

}  // namespace durv::platform::qtwidgets
