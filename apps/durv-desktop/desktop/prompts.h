// The file and choice questions the main window asks. The desktop asks through the Qt
// dialogs; tests install answers, so that no dialog of their own ever waits for a user.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace durv::desktop {

// The answers to "Save the changes to the map?".
enum class SaveChanges { Save, Discard, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;
    // The chosen path, or the empty text when cancelled.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter) = 0;
    // The chosen item, or the empty text when cancelled.
    virtual QString chooseItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items) = 0;
    // A line of text, or the empty text when cancelled.
    virtual QString askText(QWidget* parent, const QString& title, const QString& label, const QString& text) = 0;
    // A failure or a warning, with an OK button.
    virtual void tell(QWidget* parent, const QString& title, const QString& text) = 0;
    // Information the user asked for (properties, about), with an OK button.
    virtual void inform(QWidget* parent, const QString& title, const QString& text) { tell(parent, title, text); }
    // Whether the changed map is saved before it is put away.
    virtual SaveChanges askSaveChanges(QWidget* parent, const QString& documentName) = 0;
};

// The Qt dialogs.
class QtPrompts : public Prompts {
public:
    QString openFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& path, const QString& filter) override;
    QString chooseItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items) override;
    QString askText(QWidget* parent, const QString& title, const QString& label, const QString& text) override;
    void tell(QWidget* parent, const QString& title, const QString& text) override;
    void inform(QWidget* parent, const QString& title, const QString& text) override;
    SaveChanges askSaveChanges(QWidget* parent, const QString& documentName) override;
};

}  // namespace durv::desktop
