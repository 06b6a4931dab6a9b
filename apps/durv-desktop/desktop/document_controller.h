// The open map document and what the user does to it: new, open, save, add data, take out
// or move an entry, select in it; whether it has changes to save (asked about before it is put
// away), and the maps opened or saved lately. It owns the host application the commands are
// created with, and the session the windows follow. The main window shows what it says
// (title, status messages) and is the parent of the questions it asks.
#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/map_session.h"
#include "desktop/prompts.h"
#include "platform/gdal/map_model.h"

class QWidget;

namespace durv::desktop {

class DocumentController : public QObject {
    Q_OBJECT
public:
    // The window is the parent of the questions asked through the prompts.
    DocumentController(Prompts& prompts, QWidget* window);
    ~DocumentController() override;

    MapSession& session() { return session_; }
    const MapSession& session() const { return session_; }
    const std::shared_ptr<platform::gdal::Application>& application() const { return app_; }
    QString documentPath() const { return QString::fromStdString(app_->mapDocument()->path()); }
    // The document's file name, or "Untitled".
    QString documentName() const;
    bool isModified() const { return modified_; }
    // Marks the document changed (a selection, a layer shown or hidden, labels).
    void markChanged();

    // Whether the document's actions are refused now (a command runs); the check says why.
    void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }

    // The File menu's actions, without their file dialogs and without asking to save a
    // changed map. Failures are shown in a message box and answered with false; while a
    // command runs they are refused.
    void newDocument();
    bool openDocument(const QString& path);
    bool saveDocument(const QString& path);
    bool addData(const QString& path, const QString& layerOrTable);
    // The same with their dialogs: Open asks to save a changed map first; Save asks for a
    // file when the map has none (false when no file was chosen or it could not be written).
    void askOpen();
    bool askSave(bool saveAs);
    void askAddData();
    // Asks for a PostgreSQL connection string and one of its schema's tables.
    void askAddDatabaseTable();
    // Whether the map may be put away (New, Open, closing): unchanged, saved now, or its
    // changes given up by the user.
    bool mayPutDocumentAway();

    // The contents' commands: take a layer or table out of the map, move a layer in the drawing
    // order, and the text of an entry's properties (source, system, features, fields).
    bool removeEntry(const EntryKey& key);
    bool moveLayer(const EntryKey& key, int by);
    QString propertiesText(const EntryKey& key) const;

    // The Selection menu: by attributes in the chosen or first gage layer (false when refused
    // or nothing to select in), and the inverse of the chosen or gage layers' selection.
    bool selectByAttributes(const QString& where);
    void invertSelection();

    // Shows a failure in a message box: what failed and why.
    void fail(const QString& what, const std::exception& e);

signals:
    // Another document is about to take the place of this one: the windows of it close.
    void documentAboutToBeReplaced();
    // Another document took the place of the last one (new or opened): the view shows
    // the new one's.
    void documentReplaced();
    // The document's file or changed state changed: the title follows.
    void titleChanged();
    void modifiedChanged(bool modified);
    // About to write the document: the view puts what it shows into the map.
    void aboutToSave();
    // A standalone table left the map; its attribute table closes.
    void tableRemoved(const EntryKey& key);
    void recentChanged();
    void statusMessage(const QString& text, int timeoutMs);

private:
    bool busy() const { return busy_ && busy_(); }
    void setDocument(std::shared_ptr<platform::gdal::Document> document);
    void setModified(bool modified);
    // The layers and tables of the map; the map counts as changed while they differ from
    // those it was opened or last saved with (a switch of the contents view is no change).
    std::vector<EntryKey> contentsKeys() const;
    void markSaved();
    void rememberRecent(const QString& path);

    Prompts& prompts_;
    QWidget* window_;
    std::function<bool()> busy_;
    MapSession session_;
    std::shared_ptr<platform::gdal::Application> app_;
    std::vector<EntryKey> savedContents_;
    bool modified_ = false;
};

}  // namespace durv::desktop
