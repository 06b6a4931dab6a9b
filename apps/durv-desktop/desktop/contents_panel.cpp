// The table of contents.
#include "desktop/contents_panel.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/hydrograph_data.h"
#include "desktop/layer_style.h"

namespace durv::desktop {

namespace {

constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kTimeSeriesRole = Qt::UserRole + 2;
constexpr int kNameRole = Qt::UserRole + 3;  // the entry's name, without the detail shown after it

QString geometryLabel(int shapeType) {
    switch (shapeType) {
    case esriGeometryPoint:
    case esriGeometryMultipoint: return QObject::tr("points");
    case esriGeometryPolyline: return QObject::tr("lines");
    case esriGeometryPolygon: return QObject::tr("polygons");
    default: return QObject::tr("features");
    }
}

}  // namespace

ContentsPanel::ContentsPanel(MapSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName("contentsPanel");
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("contentsViews");
    tabs_->setShape(QTabBar::RoundedSouth);
    tree_ = new QTreeWidget(this);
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
        if (refreshing_ || index < 0) return;
        if (auto doc = session_.document(); doc && doc->currentContentsView() != index) {
            doc->setCurrentContentsView(index);
            refresh();
        }
    });
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (refreshing_) return;
        if (auto key = keyOf(item)) session_.setVisible(key, item->checkState(0) == Qt::Checked);
    });
    // The layer chosen here is the one the map view selects in.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (refreshing_) return;
        EntryKey key = keyOf(item);
        auto entry = key ? session_.entry(key) : std::nullopt;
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

EntryKey ContentsPanel::keyOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, kKeyRole).value<EntryKey>() : EntryKey();
}

QTreeWidgetItem* ContentsPanel::addEntry(QTreeWidgetItem* parent, const ContentsEntry& entry, bool checkable,
                                         const std::map<EntryKey, LayerStyle>& styles) {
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
    item->setText(0, detail.isEmpty() ? name : name + "  (" + detail + ")");
    if (checkable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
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
            for (const auto& e : session_.layers()) addEntry(root, e, true, styles);
            for (const auto& e : session_.standaloneTables()) addEntry(root, e, false, styles);
        }
    }
    tree_->expandAll();
    if (const EntryKey& chosen = session_.chosenLayer())
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            if (keyOf(*it) == chosen) tree_->setCurrentItem(*it);
    refreshing_ = false;
}

QTreeWidgetItem* ContentsPanel::itemNamed(const QString& name) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (keyOf(*it) && (*it)->data(0, kNameRole).toString() == name) return *it;
    return nullptr;
}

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
        auto* none = labels->addAction(tr("None"), this, [this, key] { session_.setLabelField(key, {}); });
        none->setCheckable(true);
        none->setChecked(current.empty());
        try {
            const Fields fields = entry->featureLayer()->featureClass()->fields();
            for (const auto& f : fields.all()) {
                if (f.type == FieldType::Geometry) continue;
                auto* a = labels->addAction(QString::fromStdString(f.name), this,
                                            [this, key, name = f.name] { session_.setLabelField(key, name); });
                a->setCheckable(true);
                a->setChecked(current == f.name);
            }
        } catch (const HostError&) {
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

void ContentsPanel::showMenu(const QPoint& at) {
    if (auto menu = contextMenu(tree_->itemAt(at))) menu->exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace durv::desktop
