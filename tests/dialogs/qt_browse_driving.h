// Driving the Qt catalog browse dialog in tests: it runs its own modal loop, so a test
// arranges beforehand what to do once the window is up, and acts on its widgets by name.
#pragma once

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>

namespace durv::test {

// Runs `action` on the modal window of that object name as soon as it is up.
inline void whenModal(const QString& objectName, std::function<void(QWidget&)> action) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != objectName) return;
        poll->stop();
        poll->deleteLater();
        action(*modal);
    });
    poll->start(5);
}

template <class W>
W& child(QWidget& window, const char* name) {
    auto* w = window.findChild<W*>(name);
    if (!w) throw std::logic_error(std::string("no widget ") + name);
    return *w;
}

inline QStringList entries(QWidget& window) {
    QStringList texts;
    auto& contents = child<QListWidget>(window, "lstContents");
    for (int i = 0; i < contents.count(); ++i) texts << contents.item(i)->text();
    return texts;
}

inline void activate(QWidget& window, const QString& text) {
    auto& contents = child<QListWidget>(window, "lstContents");
    const auto found = contents.findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) throw std::logic_error("no entry " + text.toStdString());
    emit contents.itemActivated(found.front());
}

inline void goTo(QWidget& window, const std::string& path) {
    auto& location = child<QLineEdit>(window, "txtLocation");
    location.setText(QString::fromStdString(path));
    emit location.returnPressed();
}

}  // namespace durv::test
