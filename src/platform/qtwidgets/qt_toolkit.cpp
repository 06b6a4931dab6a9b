// The Qt Widgets toolkit backend: modal shows, boxes and the yield.
#include "platform/qtwidgets/qt_toolkit.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

#include "platform/qtwidgets/dialog_hints.h"
#include "platform/qtwidgets/screen_fit.h"
#include "platform/qtwidgets/form_window.h"

namespace durv::platform::qtwidgets {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Message texts end their lines with CR LF; Qt breaks lines at LF alone.
QString boxText(const std::string& text) { return qt(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

QMessageBox::Icon qtIcon(ui::Icon icon) {
    switch (icon) {
        case ui::Icon::Information: return QMessageBox::Information;
        case ui::Icon::Exclamation: return QMessageBox::Warning;
        case ui::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// What a message box needs besides its text: the title bar, the margins, the buttons, and
// the details' button and text when it has them.
constexpr int kBoxRoomBesidesText = 200;
constexpr int kDetailsRoom = 180;
// The widest a box's text gets before it breaks its lines (as QMessageBox has it).
constexpr int kBoxTextWidth = 500;

// A box taller than the screen would put its buttons below the screen's edge. Its text then
// scrolls, in the room the screen leaves, and the buttons stay visible under it.
void fitTextToScreen(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!label || !grid || !screen) return;
    const int room = screen->availableGeometry().height() - kBoxRoomBesidesText -
                     (box.detailedText().isEmpty() ? 0 : kDetailsRoom);
    const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, kBoxTextWidth, 1 << 24),
                                                         Qt::TextWordWrap | Qt::AlignLeft, label->text());
    if (text.height() <= room) return;
    auto* scroll = new QScrollArea(&box);  // owned by the box
    scroll->setObjectName(QStringLiteral("messageTextScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    delete grid->replaceWidget(label, scroll);
    label->setWordWrap(true);
    scroll->setWidget(label);
    scroll->setFixedHeight(std::max(room, 100));
    scroll->setMinimumWidth(text.width() + scroll->verticalScrollBar()->sizeHint().width() + 8);
}

}  // namespace

QtToolkit::QtToolkit() { ui::setToolkit(this); }

QtToolkit::~QtToolkit() {
    for (auto* window : std::exchange(windows_, {})) window->orphan();
    retired_.clear();
    if (ui::installedToolkit() == this) ui::setToolkit(nullptr);
}

FormWindow* QtToolkit::windowOf(const ui::Form& form) const {
    auto* window = dynamic_cast<FormWindow*>(form.view());
    return window && window->belongsTo(*this) ? window : nullptr;
}

void QtToolkit::disown(FormWindow& window) { std::erase(windows_, &window); }

QDialog* QtToolkit::window(const ui::Form& form) const {
    auto* window = windowOf(form);
    return window ? &window->dialog() : nullptr;
}

QWidget* QtToolkit::widget(const ui::Form& form, const std::string& controlName) const {
    auto* window = windowOf(form);
    return window ? window->widget(controlName) : nullptr;
}

QWidget* QtToolkit::activeWindow() const {
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        if (auto* window = windowOf(*it->form); window && window->dialog().isVisible()) return &window->dialog();
    return nullptr;
}

template <class Call, class End>
void QtToolkit::guarded(Call call, End end) {
    try {
        call();
    } catch (...) {
        if (!pending_) pending_ = std::current_exception();
        end();
    }
}

void QtToolkit::rethrowPending() {
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

void QtToolkit::runUserAction(const std::function<void()>& action) {
    guarded(action, [this] {
        if (!frames_.empty()) frames_.back().loop->quit();
    });
}

void QtToolkit::retire(const ui::Form& form, std::unique_ptr<QDialog> dialog) {
    // The dialog's widgets may be on the stack as long as a show that runs it is; a form shown
    // again from its own handler has two, and the outer one ends last.
    auto frame = std::find_if(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.form == &form; });
    if (frame == frames_.end()) return;  // no show runs it: the dialog goes now
    retired_.push_back({std::move(dialog), static_cast<std::size_t>(frame - frames_.begin()) + 1});
}

void QtToolkit::destroyRetired() {
    std::erase_if(retired_, [depth = frames_.size()](const Retired& r) { return r.depth > depth; });
}

void QtToolkit::runModal(ui::Form& form) {
    if (!windowOf(form)) {
        form.setView(nullptr);  // another toolkit's window first: it unbinds the controls as it goes
        form.setView(std::make_unique<FormWindow>(form, *this));
    }
    FormWindow& window = *windowOf(form);
    QDialog& dialog = window.dialog();

    QEventLoop loop;
    frames_.push_back({&form, &loop});
    struct EndFrame {
        QtToolkit& toolkit;
        ~EndFrame() {
            toolkit.frames_.pop_back();
            toolkit.destroyRetired();
        }
    } endFrame{*this};

    // Over the window it is shown from, inside the screen.
    QWidget* owner = activeWindow();
    placeOnScreen(dialog, owner ? owner : QApplication::activeWindow());
    dialog.show();
    dialog.activateWindow();
    window.focusFirst();
    if (observer_) guarded([&] { observer_->formShown(form, dialog); }, [] {});
    if (!pending_ && form.isShown() && form.isLoaded()) loop.exec();
    if (auto* still = windowOf(form)) still->dialog().hide();
    rethrowPending();
}

void QtToolkit::formHidden(ui::Form& form) {
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        if (it->form == &form) {
            it->loop->quit();
            break;
        }
    if (auto* window = windowOf(form)) window->dialog().hide();
}

void QtToolkit::messageBox(const ui::MessageBoxRequest& request) {
    QMessageBox box(qtIcon(request.icon), qt(ui::shownTitle(request.title)), boxText(request.prompt), QMessageBox::Ok,
                    activeWindow());
    box.setTextFormat(Qt::PlainText);
    setFixedDialogHints(box);
    if (!request.details.empty()) box.setDetailedText(boxText(request.details));
    fitTextToScreen(box);
    if (observer_) guarded([&] { observer_->messageBoxShown(request, box); }, [] {});
    if (!pending_) box.exec();
    rethrowPending();
}

std::string QtToolkit::inputBox(const ui::InputBoxRequest& request) {
    QInputDialog box(activeWindow());
    setFixedDialogHints(box);
    box.setWindowTitle(qt(ui::shownTitle(request.title)));
    box.setInputMode(QInputDialog::TextInput);
    box.setLabelText(boxText(request.prompt));
    box.setTextValue(qt(request.defaultText));
    if (observer_) guarded([&] { observer_->inputBoxShown(request, box); }, [] {});
    const bool accepted = !pending_ && box.exec() == QDialog::Accepted;
    rethrowPending();
    std::string answer = accepted ? box.textValue().toStdString() : std::string();
    if (observer_) observer_->inputBoxAnswered(request, answer);
    return answer;
}

void QtToolkit::doEvents() { QCoreApplication::processEvents(); }

}  // namespace durv::platform::qtwidgets
