// The catalog browse dialog on Qt Widgets.
#include "platform/qtwidgets/qt_catalog_browse.h"

#include <array>
#include <fstream>

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/qtwidgets/dialog_hints.h"
#include "platform/qtwidgets/enter_button.h"

namespace durv::platform::qtwidgets {

// Runs a modal dialog in which the user walks through folders and personal geodatabases and names
// a table to save. QtCatalogBrowseDialog holds the settings, builds a CatalogBrowseWindow for the
// modal run and copies the outcome out of it. In the window, the location box, Up and the list
// lead to showFolder, openGeodatabase or enterGeodatabase, which keep folder_, geodatabase_, the
// box and the list in step. The header test below decides whether a file is opened; a file that
// cannot be read or has fewer than 72 bytes fails it. lastFolder carries the folder over to the
// next dialog.
bool looksLikePersonalGeodatabase(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 72> header{};
    if (!file.read(header.data(), header.size())) return false;
    static constexpr char kSqliteMagic[] = "SQLite format 3";  // with its closing NUL: 16 bytes
    static constexpr char kGeoPackageId[] = {'G', 'P', 'K', 'G'};  // application_id at offset 68
    return std::equal(std::begin(kSqliteMagic), std::end(kSqliteMagic), header.begin()) &&
           std::equal(std::begin(kGeoPackageId), std::end(kGeoPackageId), header.begin() + 68);
}

namespace {

constexpr const char* kExtension = ".mdb";

// What a line of the contents list stands for.
enum class ItemKind { Folder, Geodatabase, ForeignFile, Table };
// Each list item carries its ItemKind as an int and its path under these two roles. addItem writes
// them, kindOf and activated read them, so the displayed text can differ from the file name.
constexpr int kKindRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;

// The folder the next dialog opens in: where the last one ended.
QString& lastFolder() {
    // A function-local static, so the current folder is read at the first call and not at program
    // start. The reference lets doModalSave overwrite it.
    static QString folder = QDir::currentPath();
    return folder;
}

class CatalogBrowseWindow : public QDialog {
public:
    CatalogBrowseWindow(QWidget* parent, const QString& title, const QString& buttonCaption) : QDialog(parent) {
        setObjectName("CatalogBrowseDialog");
        setWindowTitle(title);
        resize(520, 380);

        location_ = new QLineEdit(this);
        location_->setObjectName("txtLocation");
        up_ = new EnterButton(tr("Up"), this);
        up_->setObjectName("cmdUp");
        up_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
        newGeodatabase_ = new EnterButton(tr("New Personal Geodatabase..."), this);
        newGeodatabase_->setObjectName("cmdNewGeodatabase");
        contents_ = new QListWidget(this);
        contents_->setObjectName("lstContents");
        contents_->setIconSize(QSize(16, 16));
        status_ = new QLabel(this);
        status_->setObjectName("lblStatus");
        status_->setWordWrap(true);
        name_ = new QLineEdit(this);
        name_->setObjectName("txtName");
        save_ = new EnterButton(buttonCaption, this);
        save_->setObjectName("cmdSave");
        auto* cancel = new EnterButton(tr("Cancel"), this);
        cancel->setObjectName("cmdCancel");
        // Enter belongs to the box it is pressed in: it goes to the typed location there and
        // saves only in the name box, so no button is the default; on a button it presses it.
        for (QPushButton* button : {up_, newGeodatabase_, save_, static_cast<QPushButton*>(cancel)}) button->setAutoDefault(false);

        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(tr("Look in:"), this));
        top->addWidget(location_, 1);
        top->addWidget(up_);
        top->addWidget(newGeodatabase_);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(new QLabel(tr("Name:"), this));
        bottom->addWidget(name_, 1);
        bottom->addWidget(save_);
        bottom->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addWidget(contents_, 1);
        layout->addWidget(status_);
        layout->addLayout(bottom);

        connect(location_, &QLineEdit::returnPressed, this, [this] { goTo(location_->text()); });
        // A path typed and left (Tab, a click elsewhere) is gone to as Enter would.
        connect(location_, &QLineEdit::editingFinished, this, [this] {
            // QLineEdit emits editingFinished on Enter as well as on losing focus. After a
            // successful Enter the box already equals shownLocation(), so the comparison keeps the
            // folder from being read a second time.
            if (location_->text() != shownLocation()) goTo(location_->text());
        });
        connect(up_, &QPushButton::clicked, this, [this] { goUp(); });
        connect(newGeodatabase_, &QPushButton::clicked, this, [this] { askNewGeodatabase(); });
        connect(contents_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { picked(item); });
        connect(contents_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { activated(item); });
        connect(name_, &QLineEdit::textChanged, this, [this] { updateSaveEnabled(); });
        connect(name_, &QLineEdit::returnPressed, this, [this] {
            // accept() itself checks nothing, so Enter must ask the button's state to obey the
            // same rule as a click on it.
            if (save_->isEnabled()) accept();
        });
        connect(save_, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        // Comes last because showFolder writes to the location box, the list and the status label
        // and reads the name box and the save button, all of which must exist by then.
        showFolder(lastFolder());
    }

    QString typedName() const { return name_->text(); }
    // The geodatabase file the user ended in; empty while in a folder.
    const QString& geodatabase() const { return geodatabase_; }
    const QString& folder() const { return folder_; }

private:
    // Makes a folder the current place and lists it. A folder that does not exist changes nothing
    // but the status text; goTo relies on this to notice that the move failed.
    void showFolder(const QString& folder) {
        QDir dir(folder);
        if (!dir.exists()) {
            status_->setText(tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
            return;
        }
        folder_ = dir.absolutePath();
        // Clearing this is what marks the window as being in a folder, and it makes
        // updateSaveEnabled below turn saving off.
        geodatabase_.clear();
        location_->setText(QDir::toNativeSeparators(folder_));
        status_->clear();
        contents_->clear();
        // Subfolders come first, then the geodatabase files, each group in name order.
        for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            addItem(style()->standardIcon(QStyle::SP_DirIcon), info.fileName(), ItemKind::Folder,
                    info.absoluteFilePath());
        for (const QFileInfo& info : dir.entryInfoList({QString("*") + kExtension}, QDir::Files, QDir::Name)) {
            // Opens every matching file to read its header, so the extension alone does not make
            // an entry a geodatabase.
            if (looksLikePersonalGeodatabase(info.absoluteFilePath().toStdString())) {
                addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), info.fileName(), ItemKind::Geodatabase,
                        info.absoluteFilePath());
            } else {
                auto* item = addItem(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                     tr("%1 (not a personal geodatabase)").arg(info.fileName()),
                                     ItemKind::ForeignFile, info.absoluteFilePath());
                // The item is only painted as disabled. It can still be activated, and then
                // refuse() explains why it does not open.
                item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
            }
        }
        updateSaveEnabled();
    }

    // Enters an existing geodatabase and lists its tables. The header is checked again here
    // because paths also come from the location box and from askNewGeodatabase, not just from the
    // list.
    void openGeodatabase(const QString& path) {
        if (!looksLikePersonalGeodatabase(path.toStdString())) {
            refuse(path);
            return;
        }
        std::vector<std::string> tables;
        try {
            // The table names are read before any window state changes. A HostError therefore
            // leaves folder_, geodatabase_ and the list as they were and shows its description.
            auto workspace = newAccessWorkspaceFactory()->openFromFile(path.toStdString());
            tables = workspace->tableNames();
        } catch (const HostError& e) {
            status_->setText(QString::fromStdString(e.description()));
            return;
        }
        enterGeodatabase(path);
        for (const auto& table : tables)
            addItem(style()->standardIcon(QStyle::SP_FileIcon), QString::fromStdString(table), ItemKind::Table, path);
        // Must follow enterGeodatabase, which clears the status text.
        if (tables.empty()) status_->setText(tr("The personal geodatabase holds no tables yet."));
        updateSaveEnabled();
    }

    // Switches the window to a geodatabase without touching the file, so it also serves for one
    // that does not exist yet. Callers fill the list or status afterwards and then call
    // updateSaveEnabled, which is not done here.
    void enterGeodatabase(const QString& path) {
        QFileInfo info(path);
        folder_ = info.absolutePath();
        geodatabase_ = info.absoluteFilePath();
        location_->setText(QDir::toNativeSeparators(geodatabase_));
        status_->clear();
        contents_->clear();
    }

    void refuse(const QString& path) {
        status_->setText(tr("%1 is not a personal geodatabase; it was not opened.").arg(QFileInfo(path).fileName()));
    }

    // The location box: a folder or a geodatabase file.
    void goTo(const QString& typed) {
        // A relative entry is resolved against folder_, an absolute one is kept. With folder_ at
        // /data, typing "roads" leads to /data/roads. While a geodatabase is open, folder_ is the
        // folder that holds it.
        QFileInfo info(QDir(folder_).absoluteFilePath(QDir::fromNativeSeparators(typed.trimmed())));
        if (info.isDir())
            showFolder(info.absoluteFilePath());
        else if (info.isFile())
            openGeodatabase(info.absoluteFilePath());
        else
            status_->setText(tr("There is no folder or file %1.").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
        // The list shows what the box names: a location that could not be shown leaves
        // nothing of the last one to pick or save into.
        if (location_->text() != shownLocation()) {
            contents_->clear();
            geodatabase_.clear();
            updateSaveEnabled();
        }
    }

    // The exact text the box gets after a successful move. showFolder and enterGeodatabase must
    // format it the same way, or goTo would take a success for a failure.
    QString shownLocation() const { return QDir::toNativeSeparators(geodatabase_.isEmpty() ? folder_ : geodatabase_); }

    void goUp() {
        // From inside a geodatabase, Up goes to the folder holding it, not to that folder's
        // parent.
        if (!geodatabase_.isEmpty()) {
            showFolder(folder_);
            return;
        }
        QDir dir(folder_);
        // cdUp() fails at the root, and the view then stays as it is.
        if (dir.cdUp()) showFolder(dir.absolutePath());
    }

    // Asks for a file name and enters that geodatabase without creating it. Cancelling leaves the
    // window unchanged.
    void askNewGeodatabase() {
        QInputDialog ask(this);
        ask.setObjectName("NewGeodatabaseDialog");
        setFixedDialogHints(ask);
        ask.setWindowTitle(tr("New Personal Geodatabase"));
        ask.setLabelText(tr("Name of the new personal geodatabase:"));
        if (ask.exec() != QDialog::Accepted) return;
        QString name = ask.textValue().trimmed();
        if (!name.endsWith(kExtension)) name += kExtension;
        // The name without its extension, to catch one that is nothing else. "Roads" becomes
        // "Roads.mdb" with base "Roads"; an empty entry or a bare ".mdb" gives an empty base and
        // is refused. Separators are refused too, so the file lands directly in folder_.
        const QString base = name.left(name.size() - static_cast<qsizetype>(std::char_traits<char>::length(kExtension)));
        if (base.isEmpty() || name.contains('/') || name.contains('\\')) {
            status_->setText(tr("\"%1\" cannot be the name of a personal geodatabase.").arg(ask.textValue()));
            return;
        }
        const QString path = QDir(folder_).absoluteFilePath(name);
        if (QFileInfo::exists(path)) {
            openGeodatabase(path);  // an existing file of that name: ours is opened, others refused
            return;
        }
        // The geodatabase is created by the run, when it writes the table.
        enterGeodatabase(path);
        // Set after enterGeodatabase, which would wipe it. The list stays empty because there is
        // no file to read tables from.
        status_->setText(tr("New personal geodatabase: it is created when the table is written."));
        updateSaveEnabled();
    }

    void picked(QListWidgetItem* item) {
        // A click copies a table's name for saving over or editing. Clicks on folders and files
        // leave a name already typed alone.
        if (kindOf(item) == ItemKind::Table) name_->setText(item->text());
    }

    void activated(QListWidgetItem* item) {
        // Copied out of the item first: showFolder and openGeodatabase clear the list, which
        // deletes the item.
        const QString path = item->data(kPathRole).toString();
        switch (kindOf(item)) {
            case ItemKind::Folder: showFolder(path); break;
            case ItemKind::Geodatabase: openGeodatabase(path); break;
            case ItemKind::ForeignFile: refuse(path); break;
            case ItemKind::Table:
                name_->setText(item->text());
                // Accepts without asking the save button. Table items are listed only while
                // geodatabase_ is set, and the name was filled in just above.
                accept();
                break;
        }
    }

    // Saving needs both a geodatabase and a name. Whatever changes geodatabase_ has to call this
    // again; changes to the name arrive through textChanged.
    void updateSaveEnabled() { save_->setEnabled(!geodatabase_.isEmpty() && !name_->text().isEmpty()); }

    QListWidgetItem* addItem(const QIcon& icon, const QString& text, ItemKind kind, const QString& path) {
        // Constructing the item with the list as parent appends it and gives the list ownership,
        // so the returned pointer is valid until the next clear().
        auto* item = new QListWidgetItem(icon, text, contents_);
        item->setData(kKindRole, static_cast<int>(kind));
        item->setData(kPathRole, path);
        return item;
    }

    static ItemKind kindOf(const QListWidgetItem* item) { return static_cast<ItemKind>(item->data(kKindRole).toInt()); }

    // The widgets are children of the dialog, which deletes them; these pointers own nothing.
    QLineEdit* location_;
    QPushButton* up_;
    QPushButton* newGeodatabase_;
    QListWidget* contents_;
    QLabel* status_;
    QLineEdit* name_;
    QPushButton* save_;
    QString folder_;
    // Absolute path, or empty while in a folder. It may name a file that does not exist yet, after
    // askNewGeodatabase.
    QString geodatabase_;
};

// Keeps title and caption before the run and the result after it. The window lives only inside
// doModalSave, so one object can be shown repeatedly.
class QtCatalogBrowseDialog : public ICatalogBrowseDialog {
public:
    void setAllowMultiSelect(bool) override {}  // one table is chosen at a time
    void setButtonCaption(const std::string& caption) override { buttonCaption_ = caption; }
    void setTitle(const std::string& title) override { title_ = title; }
    void setObjectFilter(const std::string&) override {}  // the dialog offers tables of geodatabases only

    bool doModalSave(WindowHandle owner) override {
        CatalogBrowseWindow window(static_cast<QWidget*>(owner), QString::fromStdString(title_),
                                   QString::fromStdString(buttonCaption_.empty() ? "Save" : buttonCaption_));
        const bool accepted = window.exec() == QDialog::Accepted;
        // Remembered after a cancel as well, so browsing is not lost when the user backs out.
        lastFolder() = window.folder();
        // A cancel empties both results, so those of an earlier run of the same object cannot be
        // read as the new answer.
        name_ = accepted ? window.typedName().toStdString() : std::string();
        location_ = accepted ? window.geodatabase().toStdString() : std::string();
        return accepted && !name_.empty();
    }

    std::string name() const override { return name_; }
    std::string finalLocationFullPath() const override { return location_; }

private:
    std::string title_;
    std::string buttonCaption_;
    std::string name_;
    std::string location_;
};

}  // namespace

std::unique_ptr<ICatalogBrowseDialog> newQtCatalogBrowseDialog() { return std::make_unique<QtCatalogBrowseDialog>(); }

// Installs the factory and not a dialog, so each call through the host services makes a new one.
void installQtCatalogBrowse() { hostServices().catalogBrowseDialog = newQtCatalogBrowseDialog; }

}  // namespace durv::platform::qtwidgets
