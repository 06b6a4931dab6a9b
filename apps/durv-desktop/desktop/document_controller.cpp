// The open map document and what the user does to it.
#include "desktop/document_controller.h"

#include <QFileInfo>

#include <algorithm>

#include "desktop/desktop_settings.h"
#include "desktop/layer_systems.h"
#include "desktop/map_documents.h"
#include "runstate/modGlobals.h"

namespace durv::desktop {

namespace {
// Qt splits this at each ";;" into one choice of the dialog's type list, with the patterns in
// brackets. The .mdb pattern stands in the first choice too, so a personal geodatabase shows
// without switching the type.
const char* const kDataFilter =
    "GIS data (*.gpkg *.shp *.geojson *.json *.gml *.kml *.sqlite *.csv *.mdb);;"
    "Personal geodatabases (*.mdb);;All files (*)";
}

// The prompts are kept by reference and must outlive the controller. The application has to exist
// before setDocument, which asks it for its present document, and the session's change signals are
// connected only after the first document is in place.
DocumentController::DocumentController(Prompts& prompts, QWidget* window) : prompts_(prompts), window_(window) {
    // One application object for the whole session, as the commands keep it from OnCreate
    // on; opening or starting a map document replaces its document.
    app_ = std::make_shared<platform::gdal::Application>();
    app_->setMainWindow(window);
    setDocument(newMapDocument());
    // The map document keeps the selections, which layers are shown and their labels: a
    // change of any is a change to save.
    connect(&session_, &MapSession::selectionChanged, this, &DocumentController::markChanged);
    connect(&session_, &MapSession::visibilityChanged, this, &DocumentController::markChanged);
    connect(&session_, &MapSession::labelsChanged, this, &DocumentController::markChanged);
}

// The contents listener captures this controller, so it is taken off the document first: a
// document that someone else still holds can then no longer call into a destroyed object.
DocumentController::~DocumentController() {
    // The run state would keep the application, its map and their open files until the
    // process's static objects go away, after the file registries they need.
    app_->mapDocument()->setContentsListener({});
    app_->setMainWindow(nullptr);
    // Only this controller's own application is cleared from the run state; if pApp holds another
    // one by now, it stays.
    if (pApp == app_) pApp.reset();
}

QString DocumentController::documentName() const {
    const QString path = documentPath();
    return path.isEmpty() ? tr("Untitled") : QFileInfo(path).fileName();
}

void DocumentController::markChanged() { setModified(true); }

// The signal goes out only when the state flips, so a series of selection changes after a save
// announces the first one alone.
void DocumentController::setModified(bool modified) {
    if (modified == modified_) return;
    modified_ = modified;
    emit modifiedChanged(modified);
}

// Takes the place of the current document without asking about its changes; callers settle that
// with mayPutDocumentAway beforehand. The order matters: windows hear of the replacement while the
// old document is still in place, and documentReplaced comes only once the application and the
// session both hold the new one.
void DocumentController::setDocument(std::shared_ptr<platform::gdal::Document> document) {
    emit documentAboutToBeReplaced();
    if (auto old = app_->mapDocument()) old->setContentsListener({});
    // The run and the File menu update the contents through the document.
    document->setContentsListener([this] {
        // The state follows a comparison with the keys last saved, not the mere fact of an update.
        // Keys go by object identity, so taking a layer out and adding the same file again still
        // counts as a difference.
        setModified(contentsKeys() != savedContents_);
        session_.notifyContentsChanged();
    });
    // The pointer is moved away here, so the listener has to be set on the document before this
    // line.
    app_->setDocument(std::move(document));
    session_.setApplication(app_);
    emit documentReplaced();
    emit titleChanged();
    // Comes last because it reads the contents through the session, which must already show the
    // new document; it also drops a changed mark that the switch itself may have set.
    markSaved();
}

// Layers come first, then standalone tables, each in the session's order. The lists are compared
// element by element, so moving a layer from A, B to B, A makes them differ. The keys hold weak
// references, so the saved list keeps no removed entry alive.
std::vector<EntryKey> DocumentController::contentsKeys() const {
    std::vector<EntryKey> keys;
    for (const auto& group : {session_.layers(), session_.standaloneTables()})
        for (const auto& e : group) keys.push_back(e.key());
    return keys;
}

void DocumentController::markSaved() {
    savedContents_ = contentsKeys();
    setModified(false);
}

void DocumentController::newDocument() {
    if (!busy()) setDocument(newMapDocument());
}

bool DocumentController::openDocument(const QString& path) {
    if (busy()) return false;
    try {
        // The file is read before setDocument starts, so when reading throws, the current document
        // stays open and the folder and recent list are untouched.
        setDocument(openMapDocument(path.toStdString()));
        DesktopSettings::setLastFolder(QFileInfo(path).absolutePath());
        rememberRecent(path);
        emit statusMessage(tr("Opened %1").arg(path), 5000);
        return true;
    } catch (const std::exception& e) {
        fail(tr("The map document %1 could not be opened").arg(path), e);
        return false;
    }
}

bool DocumentController::saveDocument(const QString& path) {
    try {
        // Must come before the write, since listeners use it to put their state into the map that
        // is then saved.
        emit aboutToSave();
        saveMapDocument(*app_->mapDocument(), path.toStdString());
        emit titleChanged();
        // Reached only when the write did not throw; after a failure the document keeps its
        // changed mark and its earlier saved contents.
        markSaved();
        rememberRecent(path);
        emit statusMessage(tr("Saved %1").arg(path), 5000);
        return true;
    } catch (const std::exception& e) {
        fail(tr("The map document %1 could not be saved").arg(path), e);
        return false;
    }
}

bool DocumentController::addData(const QString& path, const QString& layerOrTable) {
    if (busy()) return false;
    try {
        const std::string p = path.toStdString(), name = layerOrTable.toStdString();
        // Database connections and personal geodatabases go in as target tables, anything else as
        // a vector layer. askAddData lists names by the same split, so a name chosen there is
        // looked up in the same kind of source.
        if (isDatabaseConnection(p) || isPersonalGeodatabase(p))
            addTargetTable(*app_->mapDocument()->map(), p, name);
        else
            addVectorLayer(*app_->mapDocument()->map(), p, name);
        app_->document()->updateContents();
        return true;
    } catch (const std::exception& e) {
        fail(tr("%1 of %2 could not be added").arg(layerOrTable, path), e);
        return false;
    }
}

bool DocumentController::mayPutDocumentAway() {
    if (!modified_) return true;
    switch (prompts_.askSaveChanges(window_, documentName())) {
    // The answer is that of the save itself: a cancelled file dialog or a failed write gives
    // false, and the document stays.
    case SaveChanges::Save: return askSave(false);
    case SaveChanges::Discard: return true;
    case SaveChanges::Cancel: break;
    }
    return false;
}

void DocumentController::askOpen() {
    // The busy check stands first so that no question about saving is asked while a command runs.
    if (busy() || !mayPutDocumentAway()) return;
    const QString path = prompts_.openFile(window_, tr("Open Map Document"), DesktopSettings::lastFolder(), kMapDocumentFilter);
    if (!path.isEmpty()) openDocument(path);
}

bool DocumentController::askSave(bool saveAs) {
    QString path = documentPath();
    if (saveAs || path.isEmpty()) {
        // The dialog starts at the document's present file, or in the last used folder when it has
        // none. An empty answer means the user cancelled.
        path = prompts_.saveFile(window_, tr("Save Map Document"), path.isEmpty() ? DesktopSettings::lastFolder() : path,
                                 kMapDocumentFilter);
        if (path.isEmpty()) return false;
    }
    return saveDocument(path);
}

void DocumentController::askAddData() {
    if (busy()) return;
    const QString path = prompts_.openFile(window_, tr("Add Data"), DesktopSettings::lastFolder(), kDataFilter);
    if (path.isEmpty()) return;
    DesktopSettings::setLastFolder(QFileInfo(path).absolutePath());
    QStringList names;
    try {
        const auto list = isPersonalGeodatabase(path.toStdString()) ? targetTableNames(path.toStdString())
                                                                     : vectorLayerNames(path.toStdString());
        for (const auto& n : list) names << QString::fromStdString(n);
    } catch (const std::exception& e) {
        fail(tr("%1 could not be read").arg(path), e);
        return;
    }
    if (names.isEmpty()) {
        prompts_.tell(window_, tr("Add Data"), tr("%1 holds no layers or tables.").arg(path));
        return;
    }
    // A single name is taken without asking; an empty choice from the list means cancelled, and
    // nothing is added.
    const QString chosen =
        names.size() == 1 ? names.front() : prompts_.chooseItem(window_, tr("Add Data"), tr("Layer or table:"), names);
    if (!chosen.isEmpty()) addData(path, chosen);
}

void DocumentController::askAddDatabaseTable() {
    if (busy()) return;
    const QString title = tr("Add Database Table");
    const QString connection = prompts_.askText(
        window_, title,
        tr("PostgreSQL connection string, for example\n"
           "PG:dbname=hydro host=db.example user=durv active_schema=flows\n"
           "postgresql://durv@db.example/hydro\n"
           "(a password is taken from ~/.pgpass, a service file or PGPASSWORD, never from here)"),
        DesktopSettings::lastDatabase())
                                     .trimmed();
    if (connection.isEmpty()) return;
    if (!isDatabaseConnection(connection.toStdString())) {
        prompts_.tell(window_, title, tr("%1 is not a PostgreSQL connection string: begin it with PG: or postgresql://.")
                                          .arg(connection));
        return;
    }
    QStringList names;
    try {
        for (const auto& n : targetTableNames(connection.toStdString())) names << QString::fromStdString(n);
    } catch (const HostError& e) {
        // The description names the database without any password.
        prompts_.tell(window_, title, QString::fromStdString(e.description()));
        return;
    }
    // Stored only after the tables could be listed, so a connection that failed is not offered as
    // the next default.
    DesktopSettings::setLastDatabase(connection);
    if (names.isEmpty()) {
        prompts_.tell(window_, title, tr("The database's schema holds no tables."));
        return;
    }
    const QString chosen = names.size() == 1 ? names.front() : prompts_.chooseItem(window_, title, tr("Table:"), names);
    if (!chosen.isEmpty()) addData(connection, chosen);
}

bool DocumentController::removeEntry(const EntryKey& key) {
    if (busy()) return false;
    // A missing map, or one of another type, gives null here and the removal is refused.
    auto* map = dynamic_cast<platform::gdal::Map*>(session_.map().get());
    if (!map) return false;
    for (int i = 0; i < map->layerCount(); ++i)
        if (EntryKey(map->layer(i)) == key) {
            map->removeLayer(i);
            app_->document()->updateContents();
            return true;
        }
    for (int i = 0; i < map->standaloneTableCount(); ++i)
        if (EntryKey(map->standaloneTable(i)) == key) {
            // Sent while the table is still in the map, so its attribute table can close before
            // its source goes.
            emit tableRemoved(key);
            map->removeStandaloneTable(i);
            app_->document()->updateContents();
            return true;
        }
    return false;
}

// A negative step moves towards index 0. The target is checked before anything is removed, so a
// move past either end leaves the map as it was.
bool DocumentController::moveLayer(const EntryKey& key, int by) {
    if (busy()) return false;
    auto* map = dynamic_cast<platform::gdal::Map*>(session_.map().get());
    if (!map) return false;
    for (int i = 0; i < map->layerCount(); ++i)
        if (EntryKey(map->layer(i)) == key) {
            const int to = i + by;
            if (to < 0 || to >= map->layerCount()) return false;
            // This shared pointer keeps the layer alive while it is out of the map. With A, B, C
            // and a step of 1 for A, removal leaves B, C and insertion at 1 gives B, A, C, so the
            // target needs no correction for the removed place.
            auto layer = map->layer(i);
            map->removeLayer(i);
            map->insertLayer(to, layer);
            app_->document()->updateContents();
            return true;
        }
    return false;
}

QString DocumentController::propertiesText(const EntryKey& key) const {
    auto entry = session_.entry(key);
    if (!entry) return {};
    QStringList lines;
    lines << tr("Name: %1").arg(QString::fromStdString(entry->name()));
    lines << tr("Source: %1").arg(QString::fromStdString(entry->sourcePath()));
    if (entry->featureLayer()) {
        const QString system = desktop::systemName(layerSystem(*entry).get());
        lines << tr("Coordinate system: %1").arg(system.isEmpty() ? tr("unknown") : system);
    }
    // A source that cannot be read costs only the rows and fields: the lines gathered so far stay,
    // followed by the reason.
    try {
        if (auto rows = entry->rows()) {
            lines << (entry->featureLayer() ? tr("Features: %1") : tr("Rows: %1")).arg(rows->rowCount());
            lines << tr("Fields:");
            // Held in a local so that the list the loop walks outlives the call that returned it.
            const Fields fields = rows->fields();
            for (const auto& f : fields.all()) lines << "  " + QString::fromStdString(f.name);
        }
    } catch (const HostError& e) {
        lines << tr("Not available: %1").arg(QString::fromStdString(e.description()));
    }
    return lines.join("\n");
}

bool DocumentController::selectByAttributes(const QString& where) {
    const auto layers = session_.selectableLayers();
    if (layers.empty()) {
        prompts_.tell(window_, tr("Select by Attributes"), tr("The map has no layer to select in."));
        return false;
    }
    try {
        // Only the first selectable layer is filtered, even when the session offers several.
        session_.selectWhere(layers.front(), where.toStdString());
        return true;
    } catch (const HostError& e) {
        prompts_.tell(window_, tr("Select by Attributes"),
                      tr("The filter was refused in %1:\n%2")
                          .arg(QString::fromStdString(layers.front().name()), QString::fromStdString(e.description())));
        return false;
    }
}

void DocumentController::invertSelection() {
    for (const auto& entry : session_.selectableLayers()) {
        auto* sel = entry.selection();
        auto fl = entry.featureLayer();
        if (!sel || !fl) continue;
        try {
            auto ids = sel->ids();
            // binary_search needs ascending IDs. With features 1 to 4 and 3, 1 selected, the
            // sorted list is 1, 3 and the inverse 2, 4; an empty selection turns into all
            // features.
            std::sort(ids.begin(), ids.end());
            std::vector<std::int64_t> inverse;
            auto cursor = fl->featureClass()->search();
            while (auto row = cursor->nextRow())
                if (!std::binary_search(ids.begin(), ids.end(), row->oid())) inverse.push_back(row->oid());
            session_.select(entry, std::move(inverse));
        } catch (const HostError& e) {
            // Caught inside the loop, so a layer that fails is reported and the next ones are
            // still inverted.
            fail(tr("The selection of %1 could not be inverted").arg(QString::fromStdString(entry.name())), e);
        }
    }
}

void DocumentController::rememberRecent(const QString& path) {
    QStringList list = DesktopSettings::recentMaps();
    // The absolute path makes a map opened by a relative path match its earlier entry, which is
    // removed and put back in front. With eight others already listed, the ninth and oldest falls
    // off.
    const QString full = QFileInfo(path).absoluteFilePath();
    list.removeAll(full);
    list.prepend(full);
    DesktopSettings::setRecentMaps(list.mid(0, 8));
    emit recentChanged();
}

void DocumentController::fail(const QString& what, const std::exception& e) {
    prompts_.tell(window_, tr("DURV Desktop"), what + ":\n" + QString::fromUtf8(e.what()));
}

}  // namespace durv::desktop
