// A form's Qt window and the two-way binding of its controls.
#include "platform/qtwidgets/form_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>

#include "platform/qtwidgets/dialog_hints.h"
#include "platform/qtwidgets/enter_button.h"
#include "platform/qtwidgets/qt_geometry.h"
#include "platform/qtwidgets/qt_toolkit.h"

namespace durv::platform::qtwidgets {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The character code a key press carries, as the original toolkit's key press event gives
// it; -1 for keys that are no character (arrows, function keys, Tab).
int keyAscii(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return -1;
        default: break;
    }
    const QString text = event.text();
    if (text.isEmpty()) return -1;
    const char16_t code = text.at(0).unicode();
    return code < 256 ? code : -1;
}

QStringList qtItems(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) list.push_back(qt(item));
    return list;
}

bool takesFocus(ui::ControlKind kind) {
    return kind == ui::ControlKind::TextBox || kind == ui::ControlKind::ComboBox || kind == ui::ControlKind::CommandButton;
}

}  // namespace

// Hands the key presses of a text box to its control before the box handles them. A child of
// the dialog, so it lives as long as the widget it watches, even after the view is gone.
class KeyPressRelay : public QObject {
public:
    KeyPressRelay(ui::TextBox& box, QtToolkit& toolkit, QObject* parent) : QObject(parent), box_(&box), toolkit_(toolkit) {}
    void detach() { box_ = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!box_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int code = keyAscii(static_cast<QKeyEvent&>(*event));
        if (code < 0) return false;
        toolkit_.runUserAction([box = box_, code] { box->userKeyPress(code); });
        // The handler may have unloaded the form: its widgets then take no more input.
        return box_ == nullptr;
    }

private:
    ui::TextBox* box_;
    QtToolkit& toolkit_;
};

void FormDialog::reject() {
    // Escape: the close box's way out, which every form of the dialog chain counts as a cancel.
    if (window_) window_->closedByUser();
}

void FormDialog::closeEvent(QCloseEvent* event) {
    // The window never closes itself: the form unloads and the toolkit takes the window down.
    event->ignore();
    if (window_) window_->closedByUser();
}

FormWindow::FormWindow(ui::Form& form, QtToolkit& toolkit)
    : form_(form), toolkit_(&toolkit), dialog_(std::make_unique<FormDialog>(this)) {
    toolkit.adopt(*this);
    dialog_->setObjectName(qt(form.className()));
    setFixedDialogHints(*dialog_);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setFont(classicFont());
    dialog_->setFixedSize(toPixels(form.clientWidth()), toPixels(form.clientHeight()));
    for (const auto& control : form.controls()) {
        QWidget* widget = build(*control);
        widget->setObjectName(qt(control->name()));
        widget->setGeometry(toPixels(control->geometry()));
        bindings_.push_back({control.get(), widget});
    }
    for (const auto& binding : bindings_) {
        sync(binding);
        binding.control->setObserver([this, binding] {
            sync(binding);
            if (takesFocus(binding.control->kind())) updateTabOrder();
        });
    }
    captionChanged();
    enabledChanged();
    updateTabOrder();
}

FormWindow::~FormWindow() {
    if (!toolkit_) return;
    toolkit_->disown(*this);
    toolkit_->retire(form_, takeDown());
}

void FormWindow::orphan() {
    takeDown();  // destroyed here: no show of a departing toolkit is running
    toolkit_ = nullptr;
}

std::unique_ptr<FormDialog> FormWindow::takeDown() {
    for (const auto& binding : bindings_) binding.control->setObserver(nullptr);
    bindings_.clear();
    for (const auto& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    for (auto* relay : relays_) relay->detach();
    relays_.clear();
    dialog_->detach();
    dialog_->hide();
    return std::move(dialog_);
}

void FormWindow::closedByUser() {
    toolkit_->runUserAction([&form = form_] { form.userClose(); });
}

QWidget* FormWindow::widget(const std::string& controlName) const {
    for (const auto& binding : bindings_)
        if (binding.control->name() == controlName) return binding.widget;
    return nullptr;
}

QWidget* FormWindow::build(ui::Control& control) {
    QWidget* parent = dialog_.get();
    switch (control.kind()) {
        case ui::ControlKind::Label: {
            auto* label = new QLabel(parent);  // owned by the dialog
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The original toolkit's labels break their text at their width whatever their
            // word wrap setting, which only decides how an auto-sized label grows.
            label->setWordWrap(true);
            return label;
        }
        case ui::ControlKind::TextBox: {
            auto& box = static_cast<ui::TextBox&>(control);
            auto* edit = new QLineEdit(parent);
            connections_.push_back(
                QObject::connect(edit, &QLineEdit::textEdited, edit, [this, &box](const QString& text) {
                    toolkit_->runUserAction([&box, typed = text.toStdString()] { box.userType(typed); });
                }));
            auto* relay = new KeyPressRelay(box, *toolkit_, parent);
            edit->installEventFilter(relay);
            relays_.push_back(relay);
            return edit;
        }
        case ui::ControlKind::ComboBox: {
            auto& combo = static_cast<ui::ComboBox&>(control);
            auto* list = new QComboBox(parent);
            list->setEditable(false);
            connections_.push_back(QObject::connect(list, &QComboBox::activated, list, [this, &combo](int index) {
                toolkit_->runUserAction([&combo, index] { combo.userPick(index); });
            }));
            return list;
        }
        case ui::ControlKind::CommandButton: {
            auto& command = static_cast<ui::CommandButton&>(control);
            auto* button = new EnterButton(parent);
            // No button is a default button: Enter belongs to the focused control.
            button->setAutoDefault(false);
            button->setDefault(false);
            connections_.push_back(QObject::connect(button, &QPushButton::clicked, button, [this, &command] {
                toolkit_->runUserAction([&command] { command.userClick(); });
            }));
            return button;
        }
        case ui::ControlKind::Picture: {
            auto* picture = new QLabel(parent);
            picture->setAlignment(Qt::AlignCenter);
            QPixmap pixmap(qt(static_cast<ui::Picture&>(control).image()));
            const QSize size = toPixels(control.geometry()).size();
            if (!pixmap.isNull())
                picture->setPixmap(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            return picture;
        }
        case ui::ControlKind::Embedded:
            break;
    }
    // The place of an embedded control draws nothing.
    return new QWidget(parent);
}

void FormWindow::sync(const Binding& binding) {
    ui::Control& control = *binding.control;
    QWidget* widget = binding.widget;
    widget->setEnabled(control.enabled());
    widget->setHidden(!control.visible());
    switch (control.kind()) {
        case ui::ControlKind::Label: {
            auto& label = static_cast<ui::Label&>(control);
            auto* qlabel = static_cast<QLabel*>(widget);
            qlabel->setFont(controlFont(label));
            // A caption longer than the label (a wait's whole reason in the download window)
            // ends in an ellipsis there and shows whole in the label's tooltip.
            const QString caption = qt(label.caption());
            const QString shown = fittedLabelText(caption, QFontMetrics(qlabel->font()), qlabel->size());
            qlabel->setText(shown);
            qlabel->setToolTip(shown == caption ? QString() : caption);
            qlabel->setProperty(kCaptionProperty, caption);
            break;
        }
        case ui::ControlKind::TextBox: {
            auto* edit = static_cast<QLineEdit*>(widget);
            const QString text = qt(static_cast<ui::TextBox&>(control).text());
            if (edit->text() != text) edit->setText(text);
            break;
        }
        case ui::ControlKind::ComboBox: {
            auto& combo = static_cast<ui::ComboBox&>(control);
            auto* list = static_cast<QComboBox*>(widget);
            const QSignalBlocker block(list);
            const QStringList items = qtItems(combo.items());
            bool same = list->count() == items.size();
            for (int i = 0; same && i < list->count(); ++i) same = list->itemText(i) == items[i];
            if (!same) {
                list->clear();
                list->addItems(items);
            }
            list->setCurrentIndex(combo.listIndex());
            break;
        }
        case ui::ControlKind::CommandButton:
            static_cast<QPushButton*>(widget)->setText(
                wrappedCaption(qt(static_cast<ui::CommandButton&>(control).caption()), QFontMetrics(widget->font()),
                               widget->width()));
            break;
        case ui::ControlKind::Picture:
        case ui::ControlKind::Embedded:
            break;
    }
}

std::vector<const FormWindow::Binding*> FormWindow::tabOrder() const {
    std::vector<const Binding*> order;
    for (const auto& binding : bindings_)
        if (takesFocus(binding.control->kind())) order.push_back(&binding);
    std::stable_sort(order.begin(), order.end(), [](const Binding* a, const Binding* b) {
        return a->control->tabIndex() < b->control->tabIndex();
    });
    return order;
}

void FormWindow::updateTabOrder() {
    const auto order = tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->widget, order[i]->widget);
}

void FormWindow::focusFirst() {
    for (const Binding* binding : tabOrder())
        if (binding->control->enabled() && binding->control->visible()) {
            binding->widget->setFocus(Qt::TabFocusReason);
            return;
        }
}

void FormWindow::captionChanged() {
    if (dialog_) dialog_->setWindowTitle(qt(form_.caption()));
}

void FormWindow::enabledChanged() {
    if (dialog_) dialog_->setEnabled(form_.enabled());
}

}  // namespace durv::platform::qtwidgets
