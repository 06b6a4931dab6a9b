// The attribute table window.
#include "desktop/attribute_window.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "desktop/hydrograph_data.h"
#include "desktop/table_model.h"

namespace durv::desktop {

AttributeWindow::AttributeWindow(MapSession& session, ContentsEntry entry, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), entry_(std::move(entry)) {
    setObjectName("attributeWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Attributes of %1").arg(QString::fromStdString(entry_.name())));

    auto table = entry_.rows();
    if (!table) throw HostError(err::ObjectNotSet, entry_.name() + " has no rows to show.");
    model_ = new TableModel(*table, this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(Qt::EditRole);

    view_ = new QTableView(this);
    view_->setObjectName("attributeView");
    view_->setModel(proxy_);
    view_->setSortingEnabled(true);
    view_->sortByColumn(-1, Qt::AscendingOrder);  // the table's own order until a header is clicked
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->resizeColumnsToContents();
    view_->setContextMenuPolicy(Qt::CustomContextMenu);

    const bool timeSeries = isTimeSeriesTable(*table);
    connect(view_, &QWidget::customContextMenuRequested, this, [this, timeSeries](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(tr("Clear Selection"), this, [this] { session_.select(entry_, {}); });
        if (timeSeries) menu.addAction(tr("Show Hydrograph"), this, [this] { emit hydrographRequested(entry_.key()); });
        menu.exec(view_->viewport()->mapToGlobal(at));
    });

    summary_ = new QLabel(this);
    summary_->setObjectName("attributeSummary");
    auto* clear = new QPushButton(tr("Clear Selection"), this);
    connect(clear, &QPushButton::clicked, this, [this] { session_.select(entry_, {}); });
    auto* bar = new QHBoxLayout;
    bar->addWidget(summary_, 1);
    if (timeSeries) {
        auto* hydrograph = new QPushButton(tr("Hydrograph"), this);
        hydrograph->setObjectName("hydrographButton");
        connect(hydrograph, &QPushButton::clicked, this, [this] { emit hydrographRequested(entry_.key()); });
        bar->addWidget(hydrograph);
    }
    bar->addWidget(clear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(view_, 1);
    layout->addLayout(bar);

    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeViewSelection(); });
    connect(&session_, &MapSession::selectionChanged, this, [this](const void* key) {
        if (key == entry_.key()) showSelectionSet();
    });
    showSelectionSet();
    resize(720, 420);
}

void AttributeWindow::showSelectionSet() {
    if (updating_) return;
    updating_ = true;
    QItemSelection selection;
    if (auto* sel = entry_.selection())
        for (auto oid : sel->ids()) {
            const int row = model_->rowOf(oid);
            if (row < 0) continue;
            const auto at = proxy_->mapFromSource(model_->index(row, 0));
            selection.select(at, at.siblingAtColumn(proxy_->columnCount() - 1));
        }
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    updating_ = false;
    updateSummary();
}

void AttributeWindow::takeViewSelection() {
    if (updating_) return;
    std::vector<std::int64_t> ids;
    for (const auto& at : view_->selectionModel()->selectedRows())
        ids.push_back(model_->oid(proxy_->mapToSource(at).row()));
    updating_ = true;
    session_.select(entry_, std::move(ids));
    updating_ = false;
    updateSummary();
}

void AttributeWindow::selectShownRows(const std::vector<int>& rows) {
    QItemSelection selection;
    for (int r : rows) selection.select(proxy_->index(r, 0), proxy_->index(r, proxy_->columnCount() - 1));
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void AttributeWindow::updateSummary() {
    const auto selected = entry_.selection() ? entry_.selection()->count() : 0;
    summary_->setText(tr("%1 rows, %2 selected").arg(model_->rowCount()).arg(selected));
}

}  // namespace durv::desktop
