// The Qt dialogs behind the main window's questions.
#include "desktop/prompts.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>

#include "platform/qtwidgets/screen_fit.h"

namespace durv::desktop {

namespace {

// A file dialog inside the screen, in the detail view with its size, type and date columns as
// wide as what they show (the name takes the rest); the chosen file, or the empty text.
QString askForFile(QWidget* parent, const QString& title, const QString& where, const QString& filter,
                   QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, title, where, filter);
    dialog.setObjectName("fileDialog");
    dialog.setAcceptMode(mode);
    // Only opening demands a file that exists; a save must accept a new name.
    if (mode == QFileDialog::AcceptOpen) dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    platform::qtwidgets::openOnScreen(dialog, {860, 480}, parent);
    // The list is found by the object name Qt gives the detail view in its own dialog. Where no
    // such child exists, as with a native dialog, the columns keep their defaults.
    if (auto* files = dialog.findChild<QTreeView*>("treeView")) {
        auto* header = files->header();
        // A stretched last section would override the resize mode set for that column below, and
        // would compete with the name column for the spare width.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        // Starts at 1 because column 0, the name, is the one that stretches.
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The check for an empty list also guards front() below, which needs at least one element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

QString QtPrompts::openFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
    return askForFile(parent, title, folder, filter, QFileDialog::AcceptOpen);
}

QString QtPrompts::saveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter) {
    return askForFile(parent, title, path, filter, QFileDialog::AcceptSave);
}

QString QtPrompts::chooseItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items) {
    bool ok = false;
    // The first item is preselected and the list is not editable, so an accepted answer is one of
    // the items.
    const QString item = QInputDialog::getItem(parent, title, label, items, 0, false, &ok);
    return ok ? item : QString();
}

QString QtPrompts::askText(QWidget* parent, const QString& title, const QString& label, const QString& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // Cancel gives an empty text, so a caller that tests with isEmpty cannot tell it from an
    // accepted empty line.
    return ok ? answer : QString();
}

// Blocks until the user closes the box, as the other questions here do.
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
    // Whatever is neither Save nor Discard counts as Cancel, including the box closed with Escape,
    // so changes are dropped only on an explicit Discard.
    return answer == QMessageBox::Save ? SaveChanges::Save : answer == QMessageBox::Discard ? SaveChanges::Discard : SaveChanges::Cancel;
}

}  // namespace durv::desktop
