// The Qt dialogs behind the main window's questions.
#include "desktop/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace durv::desktop {

QString QtPrompts::openFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtPrompts::saveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, path, filter);
}

QString QtPrompts::chooseItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items) {
    bool ok = false;
    const QString item = QInputDialog::getItem(parent, title, label, items, 0, false, &ok);
    return ok ? item : QString();
}

QString QtPrompts::askText(QWidget* parent, const QString& title, const QString& label, const QString& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    return ok ? answer : QString();
}

void QtPrompts::tell(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtPrompts::inform(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

SaveChanges QtPrompts::askSaveChanges(QWidget* parent, const QString& documentName) {
    const auto answer = QMessageBox::question(parent, QObject::tr("DURV Desktop"),
                                              QObject::tr("Save the changes to the map %1?").arg(documentName),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    return answer == QMessageBox::Save ? SaveChanges::Save : answer == QMessageBox::Discard ? SaveChanges::Discard : SaveChanges::Cancel;
}

}  // namespace durv::desktop
