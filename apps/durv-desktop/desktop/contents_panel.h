// The table of contents: the map's layers and standalone tables in the document's contents
// views. "Display" lists the layers as drawn (first on top, each with its symbol and a check
// box to show or hide it, dragged above or below another layer to draw it there) and then the
// standalone tables; "Source" groups layers and tables by data source.
// The document's current view picks the tab; a tab the user picks becomes the document's
// current view. The layer picked in the list is the one the map view selects in. Double click
// opens an attribute table; the context menu offers the attribute table, zoom to layer, labels
// by a field, moving a layer up or down, removing a layer or table, its properties and, for
// time series tables, the hydrograph.
#pragma once

#include <QWidget>

#include <map>
#include <memory>

#include "desktop/map_session.h"

class QMenu;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace durv::desktop {

struct LayerStyle;

class ContentsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ContentsPanel(MapSession& session, QWidget* parent = nullptr);

    QTabBar* tabs() const { return tabs_; }
    QTreeWidget* tree() const { return tree_; }
    // The tree item of the entry of that name in the shown view; nullptr when absent.
    QTreeWidgetItem* itemNamed(const QString& name) const;
    // The context menu of an item; nullptr for items that are no layer or table.
    std::unique_ptr<QMenu> contextMenu(QTreeWidgetItem* item);
    // The key of the layer or table chosen in the tree; no key when none is.
    EntryKey currentKey() const;
    // The key of the layer or table an item shows; no key for other items.
    EntryKey keyOf(const QTreeWidgetItem* item) const;
    // Rebuilds from the document (its current view and the map's contents).
    void refresh();

signals:
    void openTableRequested(const EntryKey& key);
    void hydrographRequested(const EntryKey& key);
    void zoomToLayerRequested(const EntryKey& key);
    void removeRequested(const EntryKey& key);
    // Moves a layer by that many places (-1: up, drawn above the one before).
    void moveRequested(const EntryKey& key, int by);
    void propertiesRequested(const EntryKey& key);

private:
    QTreeWidgetItem* addEntry(QTreeWidgetItem* parent, const ContentsEntry& entry, bool checkable,
                              const std::map<EntryKey, LayerStyle>& styles, bool showSource = false);
    void showMenu(const QPoint& at);

    MapSession& session_;
    QTabBar* tabs_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace durv::desktop
