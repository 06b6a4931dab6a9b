// The table of contents.
#include "desktop/contents_panel.h"

#include <set>

#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <functional>
#include <optional>

#include "desktop/hydrograph_data.h"
#include "desktop/layer_style.h"

namespace durv::desktop {

namespace {

// Shows the session's layers and tables as a tree and turns what the user does there into session
// changes or signals. Each entry's item carries its key in a data role, and handlers go from item
// to key to session without holding on to items, because a refresh deletes them all. Visibility,
// the chosen layer and label fields go straight into the session, while moving, removing, opening
// and zooming leave as signals for the owner. A drag in the tree ends in such a move signal too.
// During a refresh a flag silences the handlers, since rebuilding fires the same Qt signals as the
// user's clicks.
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kTimeSeriesRole = Qt::UserRole + 2;
constexpr int kNameRole = Qt::UserRole + 3;  // the entry's name, without the detail shown after it
constexpr int kLayerRole = Qt::UserRole + 4;  // the layer's place in the drawing order ("Display" view only)

// What a dragged layer carries: the tree it comes from and its place in the drawing order.
constexpr const char* kLayerMimeType = "application/x-durv-contents-layer";

// Points and multipoints share one label; a shape type outside the listed ones still gets a
// general word instead of an empty detail.
QString geometryLabel(int shapeType) {
    switch (shapeType) {
    case esriGeometryPoint:
    case esriGeometryMultipoint: return QObject::tr("points");
    case esriGeometryPolyline: return QObject::tr("lines");
    case esriGeometryPolygon: return QObject::tr("polygons");
    default: return QObject::tr("features");
    }
}

// The tree of the "Display" view, whose layers are dragged to another place among the layers:
// the drop moves the layer in the map (through the callback), never the tree's own items,
// which the map's new order rebuilds.
class ContentsTree final : public QTreeWidget {
public:
    using MoveLayer = std::function<void(int from, int to)>;
    // The token is new for each tree, so a drag can be matched to the tree it began in. The mode
    // is DragDrop, and the overrides below narrow down what is taken.
    ContentsTree(QWidget* parent, MoveLayer move)
        : QTreeWidget(parent), move_(std::move(move)), token_(QUuid::createUuid().toByteArray()) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    QStringList mimeTypes() const override { return {kLayerMimeType}; }
    // Gives data only for a single item that has a place in the drawing order. For the map's item,
    // a table or several items it returns null, and Qt then starts no drag.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.size() != 1 || !items.front()->data(0, kLayerRole).isValid()) return nullptr;
        auto mime = std::make_unique<QMimeData>();
        // The token, a line break and the place: a layer at place 2 travels as the token followed
        // by a line with 2. The token holds no line break, so dragged can split the two again.
        mime->setData(kLayerMimeType, token_ + '\n' + QByteArray::number(items.front()->data(0, kLayerRole).toInt()));
        return mime.release();  // the drag owns it
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (dragged(e))
            QTreeWidget::dragEnterEvent(e);
        else
            e->ignore();
    }
    // The base class runs first because target reads the indicator position it sets. It may also
    // accept the event, so ignoring comes after it.
    void dragMoveEvent(QDragMoveEvent* e) override {
        QTreeWidget::dragMoveEvent(e);  // places the drop indicator
        if (!dragged(e) || !target(e)) e->ignore();
    }
    // Works out the two places and hands them to the callback. The base class is not called, as it
    // would move the items itself.
    void dropEvent(QDropEvent* e) override {
        const auto from = dragged(e);
        const auto to = target(e);
        // The drop takes nothing out of the tree: the refresh after the move redraws it.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        if (!from || !to) return;
        // The place before which the layer goes, counted without the layer itself.
        const int before = *to > *from ? *to - 1 : *to;
        // Dropping layer 1 below layer 0 or above layer 2 both come out as place 1, where it
        // already is, so no move is asked for.
        if (before != *from) move_(*from, before);
    }

private:
    // The dragged layer's place, when it is a layer of this tree (not of another window).
    std::optional<int> dragged(const QDropEvent* e) const {
        // Data without this format comes back empty and splits into one part, so the size check
        // refuses it.
        const QList<QByteArray> parts = e->mimeData()->data(kLayerMimeType).split('\n');
        if (parts.size() != 2 || parts[0] != token_) return std::nullopt;
        bool ok = false;
        const int index = parts[1].toInt(&ok);
        return ok ? std::optional<int>(index) : std::nullopt;
    }
    // The place in the drawing order before which the drop puts the layer (the layer count:
    // last): above or below another layer only.
    std::optional<int> target(const QDropEvent* e) const {
        // Null below the last item. The map's item and the standalone tables carry no place, so a
        // drop beside them has no target.
        const QTreeWidgetItem* over = itemAt(e->position().toPoint());
        if (!over || !over->data(0, kLayerRole).isValid()) return std::nullopt;
        const int at = over->data(0, kLayerRole).toInt();
        // With four layers, above the first is 0 and below the last is 4. A drop on an item, or on
        // the empty area, is neither and moves nothing.
        switch (dropIndicatorPosition()) {
        case AboveItem: return at;
        case BelowItem: return at + 1;
        default: return std::nullopt;
        }
    }

    MoveLayer move_;
    const QByteArray token_;
};

}  // namespace

// Connects the handlers before the first refresh; the refresh sets its flag, so filling the tree
// triggers none of the ones that change the session.
ContentsPanel::ContentsPanel(MapSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName("contentsPanel");
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("contentsViews");
    tabs_->setShape(QTabBar::RoundedSouth);
    // Turns places into a key and a distance, reading the layers afresh. The target is already
    // counted without the layer itself, so from 1 to 3 asks for a move by 2, and from 3 to 1 by
    // -2.
    tree_ = new ContentsTree(this, [this](int from, int to) {
        const auto layers = session_.layers();
        if (from < 0 || from >= static_cast<int>(layers.size())) return;
        emit moveRequested(layers[static_cast<std::size_t>(from)].key(), to - from);
    });
    tree_->setObjectName("contentsTree");
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setIndentation(14);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tree_, 1);
    layout->addWidget(tabs_);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // Removing and adding tabs in refresh changes the current tab too; without the check that
        // would overwrite the document's view. An index below zero means that no tab is left.
        if (refreshing_ || index < 0) return;
        if (auto doc = session_.document(); doc && doc->currentContentsView() != index) {
            doc->setCurrentContentsView(index);
            refresh();
        }
    });
    // Qt sends this signal for a change of text, icon or flags as well as of the check box, so the
    // flag must be set while items are built. Items without a key, such as the map's, have no
    // visibility to set.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (refreshing_) return;
        if (auto key = keyOf(item)) session_.setVisible(key, item->checkState(0) == Qt::Checked);
    });
    // The layer chosen here is the one the map view selects in.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing the tree changes the current item; without this check each refresh would lose
        // the chosen layer.
        if (refreshing_) return;
        EntryKey key = keyOf(item);
        auto entry = key ? session_.entry(key) : std::nullopt;
        // Choosing a table, the map or a data source passes an empty key, so no layer stays chosen
        // behind the user's back.
        session_.chooseLayer(entry && entry->featureLayer() ? key : EntryKey());
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (auto key = keyOf(item)) emit openTableRequested(key);
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &ContentsPanel::showMenu);
    connect(&session_, &MapSession::contentsChanged, this, &ContentsPanel::refresh);
    refresh();
}

EntryKey ContentsPanel::currentKey() const { return keyOf(tree_->currentItem()); }

// A null item, or one that never got the key role, gives a default key, which callers test as
// false.
EntryKey ContentsPanel::keyOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, kKeyRole).value<EntryKey>() : EntryKey();
}

QTreeWidgetItem* ContentsPanel::addEntry(QTreeWidgetItem* parent, const ContentsEntry& entry, bool checkable,
                                         const std::map<EntryKey, LayerStyle>& styles, bool showSource) {
    const QString name = QString::fromStdString(entry.name());
    auto* item = new QTreeWidgetItem(parent);
    item->setData(0, kNameRole, name);
    item->setData(0, kKeyRole, QVariant::fromValue(entry.key()));
    QString detail;
    QString tip = QString::fromStdString(entry.sourcePath());
    bool timeSeries = false;
    try {
        if (auto fl = entry.featureLayer()) {
            detail = geometryLabel(fl->featureClass()->shapeType());
        } else if (auto t = entry.table ? entry.table->table() : nullptr) {
            timeSeries = isTimeSeriesTable(*t);
            detail = timeSeries ? tr("time series") : tr("table");
        }
    } catch (const HostError& e) {
        // A source that went missing: a short mark in the list, the reason in the tooltip.
        detail = tr("unavailable");
        tip += "\n" + QString::fromStdString(e.description());
    }
    item->setData(0, kTimeSeriesRole, timeSeries);
    item->setToolTip(0, tip);
    if (auto symbol = styles.find(entry.key()); symbol != styles.end())
        item->setIcon(0, symbolIcon(symbol->second));
    else
        item->setIcon(0, style()->standardIcon(entry.layer ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileDialogListView));
    // Entries of one name from different sources are told apart by their source's file.
    if (showSource && !entry.sourcePath().empty()) {
        const QString source = QString::fromStdString(entry.sourcePath());
        const QString file = QFileInfo(source).fileName();
        detail += (detail.isEmpty() ? "" : ", ") + (file.isEmpty() ? source : file);
    }
    item->setText(0, detail.isEmpty() ? name : name + "  (" + detail + ")");
    // Only the layers of the "Display" view are dragged, and nothing is dropped onto an item.
    item->setFlags(item->flags() & ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
    if (checkable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(0, session_.isVisible(entry.key()) ? Qt::Checked : Qt::Unchecked);
    }
    return item;
}

void ContentsPanel::refresh() {
    refreshing_ = true;
    tree_->clear();
    auto doc = session_.document();
    // The document's views are the tabs.
    while (tabs_->count() > 0) tabs_->removeTab(0);
    if (doc)
        for (int i = 0; i < doc->contentsViewCount(); ++i)
            tabs_->addTab(QString::fromStdString(doc->contentsViewName(i)));
    const int view = doc ? doc->currentContentsView() : 0;
    tabs_->setCurrentIndex(view);
    const std::string viewName = doc && view >= 0 && view < doc->contentsViewCount() ? doc->contentsViewName(view) : "";

    if (auto map = session_.map()) {
        const auto styles = layerStyles(session_.layers());
        auto* root = new QTreeWidgetItem(tree_, {QString::fromStdString(map->name())});
        root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        QFont bold = root->font(0);
        bold.setBold(true);
        root->setFont(0, bold);
        if (viewName == "Source") {
            for (const auto& group : session_.sourceGroups()) {
                const QString path = QString::fromStdString(group.path);
                auto* source = new QTreeWidgetItem(root, {path.isEmpty() ? tr("(no data source)") : QFileInfo(path).fileName()});
                source->setToolTip(0, path);
                source->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
                for (const auto& e : group.entries) addEntry(source, e, false, styles);
            }
        } else {
            // The map's item takes drops between its layers.
            root->setFlags((root->flags() | Qt::ItemIsDropEnabled) & ~Qt::ItemIsDragEnabled);
            // A name that two entries of different sources share shows each one's source.
            const auto layers = session_.layers(), tables = session_.standaloneTables();
            std::map<std::string, std::set<std::string>> sources;
            for (const auto& group : {layers, tables})
                for (const auto& e : group) sources[e.name()].insert(e.sourcePath());
            const auto shared = [&](const ContentsEntry& e) { return sources[e.name()].size() > 1; };
            int place = 0;
            for (const auto& e : layers) addEntry(root, e, true, styles, shared(e))->setData(0, kLayerRole, place++);
            for (const auto& e : tables) addEntry(root, e, false, styles, shared(e));
        }
    }
    tree_->expandAll();
    if (const EntryKey& chosen = session_.chosenLayer())
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            if (keyOf(*it) == chosen) tree_->setCurrentItem(*it);
    refreshing_ = false;
}

// Compares the stored name, not the shown text: "Gages" finds the item that reads "Gages
// (points)". Of several entries with one name, the first in tree order is returned.
QTreeWidgetItem* ContentsPanel::itemNamed(const QString& name) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (keyOf(*it) && (*it)->data(0, kNameRole).toString() == name) return *it;
    return nullptr;
}

// The actions capture the key by value and never the item, because a refresh could delete the item
// while the menu is open. The caller owns the menu.
std::unique_ptr<QMenu> ContentsPanel::contextMenu(QTreeWidgetItem* item) {
    EntryKey key = keyOf(item);
    auto entry = key ? session_.entry(key) : std::nullopt;
    if (!entry) return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(tr("Open Attribute Table"), this, [this, key] { emit openTableRequested(key); });
    if (entry->featureLayer()) {
        menu->addAction(tr("Zoom to Layer"), this, [this, key] { emit zoomToLayerRequested(key); });
        // Labels from one of the layer's fields, or none.
        auto* labels = menu->addMenu(tr("Label Features"));
        labels->setObjectName("labelMenu");
        const std::string current = session_.labelField(key);
        // An empty field name stands for no labels, which is also how the check mark below is
        // decided.
        auto* none = labels->addAction(tr("None"), this, [this, key] { session_.setLabelField(key, {}); });
        none->setCheckable(true);
        none->setChecked(current.empty());
        try {
            const Fields fields = entry->featureLayer()->featureClass()->fields();
            for (const auto& f : fields.all()) {
                // A geometry has no text to write beside a feature.
                if (f.type == FieldType::Geometry) continue;
                auto* a = labels->addAction(QString::fromStdString(f.name), this,
                                            [this, key, name = f.name] { session_.setLabelField(key, name); });
                a->setCheckable(true);
                a->setChecked(current == f.name);
            }
        } catch (const HostError&) {
            // When the fields cannot be read, only this submenu is disabled; the rest of the menu,
            // with Remove, stays usable.
            labels->setEnabled(false);
        }
        menu->addAction(tr("Move Up"), this, [this, key] { emit moveRequested(key, -1); });
        menu->addAction(tr("Move Down"), this, [this, key] { emit moveRequested(key, 1); });
    }
    if (item->data(0, kTimeSeriesRole).toBool())
        menu->addAction(tr("Show Hydrograph"), this, [this, key] { emit hydrographRequested(key); });
    menu->addSeparator();
    menu->addAction(tr("Remove"), this, [this, key] { emit removeRequested(key); });
    menu->addAction(tr("Properties..."), this, [this, key] { emit propertiesRequested(key); });
    return menu;
}

// Over the empty area itemAt gives null, contextMenu returns null and nothing opens. Otherwise
// exec waits for the choice, and the menu is deleted afterwards.
void ContentsPanel::showMenu(const QPoint& at) {
    if (auto menu = contextMenu(tree_->itemAt(at))) menu->exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace durv::desktop
