// The attribute table window.
#include "desktop/attribute_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/hydrograph_data.h"
#include "desktop/rows_model.h"
#include "desktop/window_places.h"

namespace durv::desktop {

namespace {
// A wait longer than this shows the busy cursor and the Cancel button.
constexpr int kBusyAfterMs = 200;
}

// Shows an entry's rows in a grid and keeps three things in step: the grid's highlighted rows, the
// entry's selection set in the session, and the summary line. A change in the grid goes through
// takeViewSelection to the session; a change in the session comes back through showSelectionSet,
// and updating_ stops the two from answering each other. The selection is held as object ids, not
// row positions, so it survives sorting and rows that are still being read. The model's busy
// signal drives a delayed busy cursor and Cancel button.
AttributeWindow::AttributeWindow(MapSession& session, ContentsEntry entry, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), entry_(std::move(entry)) {
    setObjectName("attributeWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Attributes of %1").arg(QString::fromStdString(entry_.name())));

    auto table = entry_.rows();
    if (!table) throw HostError(err::ObjectNotSet, entry_.name() + " has no rows to show.");
    model_ = makeRowsModel(*table, this).release();  // owned by the window

    view_ = new QTableView(this);
    view_->setObjectName("attributeView");
    view_->setModel(model_);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // the table's own order
    view_->horizontalHeader()->setSectionsClickable(true);
    // Connected after the indicator was set to no column, so that first setting does not reach the
    // model's sort.
    connect(view_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { model_->sort(column, order); });
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows spares the view from measuring rows that have not been read.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setResizeContentsPrecision(64);  // sizes from the first rows only
    view_->resizeColumnsToContents();
    view_->setContextMenuPolicy(Qt::CustomContextMenu);

    // Worked out once and copied into the menu's handler, which runs long after the local table
    // pointer is gone.
    const bool timeSeries = isTimeSeriesTable(*table);
    connect(view_, &QWidget::customContextMenuRequested, this, [this, timeSeries](const QPoint& at) {
        QMenu menu(this);
        // Selecting an empty list of ids clears the selection.
        menu.addAction(tr("Clear Selection"), this, [this] { session_.select(entry_, {}); });
        if (timeSeries) menu.addAction(tr("Show Hydrograph"), this, [this] { emit hydrographRequested(entry_.key()); });
        menu.exec(view_->viewport()->mapToGlobal(at));
    });

    filter_ = new QLineEdit(this);
    filter_->setObjectName("attributeFilter");
    filter_->setPlaceholderText(tr("Select by attributes, e.g. TSValue > 1000 AND TSDateTime >= '2000-01-01'"));
    filter_->setToolTip(tr("An attribute filter over the fields (the SQL of --select); Enter selects the rows it takes."));
    connect(filter_, &QLineEdit::returnPressed, this, [this] { selectWhere(filter_->text()); });

    summary_ = new QLabel(this);
    summary_->setObjectName("attributeSummary");
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName("attributeCancel");
    cancel_->setToolTip(tr("Stop reading; the rows and order read so far stay."));
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { model_->cancel(); });
    auto* clear = new QPushButton(tr("Clear Selection"), this);
    connect(clear, &QPushButton::clicked, this, [this] { session_.select(entry_, {}); });
    auto* bar = new QHBoxLayout;
    bar->addWidget(summary_, 1);
    bar->addWidget(cancel_);
    if (timeSeries) {
        auto* hydrograph = new QPushButton(tr("Hydrograph"), this);
        hydrograph->setObjectName("hydrographButton");
        connect(hydrograph, &QPushButton::clicked, this, [this] { emit hydrographRequested(entry_.key()); });
        bar->addWidget(hydrograph);
    }
    bar->addWidget(clear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(filter_);
    layout->addWidget(view_, 1);
    layout->addLayout(bar);

    // A read that ends within the 200 ms stops the timer in busyChanged, so short reads do not
    // make the cursor and button flicker.
    busyDelay_.setSingleShot(true);
    busyDelay_.setInterval(kBusyAfterMs);
    connect(&busyDelay_, &QTimer::timeout, this, [this] {
        if (!model_->busy()) return;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Override cursors form a stack, so each one set must be restored once; this flag
        // remembers that one is owed.
        busyCursor_ = true;
        cancel_->show();
    });
    connect(model_, &RowsModel::busyChanged, this, &AttributeWindow::busyChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { updateSummary(); });
    // After a sort the same ids stand at other rows, so the highlight is built again from the ids.
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { showSelectionSet(); });
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeViewSelection(); });
    // The session reports changes for all its entries; only this window's entry matters here.
    connect(&session_, &MapSession::selectionChanged, this, [this](const EntryKey& key) {
        if (key == entry_.key()) showSelectionSet();
    });
    // The model may have begun reading before busyChanged was connected, and that signal would
    // have been missed.
    if (model_->busy()) busyChanged(true);
    showSelectionSet();
    placeWindow(*this, "attributeTable", {720, 420}, parentWidget());
}

AttributeWindow::~AttributeWindow() {
    // The override cursor belongs to the whole application and would outlast a window closed in
    // the middle of a read.
    if (busyCursor_) QApplication::restoreOverrideCursor();
}

void AttributeWindow::busyChanged(bool busy) {
    if (busy) {
        busyDelay_.start();
        return;
    }
    busyDelay_.stop();
    if (busyCursor_) QApplication::restoreOverrideCursor();
    busyCursor_ = false;
    cancel_->hide();
    showSelectionSet();  // rows read since the selection was shown
}

// Looks up the row of each selected id and highlights those rows in place of the former ones.
void AttributeWindow::showSelectionSet() {
    if (updating_) return;
    // Without this guard, the view's change would be taken back as the user's choice. With five
    // ids selected and only three of their rows read, the session would be cut down to three.
    updating_ = true;
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    if (auto* sel = entry_.selection())
        for (auto oid : sel->ids()) {
            const int row = model_->rowOf(oid);
            // An id without a row in the model is passed over; busyChanged calls again when
            // reading ends.
            if (row < 0) continue;
            selection.select(model_->index(row, 0), model_->index(row, last));
        }
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    updating_ = false;
    updateSummary();
}

// Turns the highlighted ranges into object ids: a range from row 2 to row 4 gives three.
void AttributeWindow::takeViewSelection() {
    if (updating_) return;
    std::vector<std::int64_t> ids;
    for (const auto& range : view_->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) ids.push_back(model_->oid(row));
    // A selectionChanged that comes back during the call finds the flag set and leaves the grid
    // alone. It then skips the summary too, so that is updated below.
    updating_ = true;
    session_.select(entry_, std::move(ids));
    updating_ = false;
    updateSummary();
}

// Leaves updating_ unset on purpose of effect: the change passes through takeViewSelection and
// reaches the session like a user's click.
void AttributeWindow::selectShownRows(const std::vector<int>& rows) {
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    for (int r : rows) selection.select(model_->index(r, 0), model_->index(r, last));
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool AttributeWindow::selectWhere(const QString& filter) {
    // A blank filter is not an error: the selection and the filter's look stay as they were.
    if (filter.trimmed().isEmpty()) return false;
    try {
        // The ids are found before select is called, so a filter that oidsWhere refuses leaves the
        // selection untouched.
        session_.select(entry_, model_->oidsWhere(filter.toStdString()));
        filter_->setStyleSheet({});
        filter_->setToolTip(tr("An attribute filter over the fields (the SQL of --select); Enter selects the rows it takes."));
        return true;
    } catch (const HostError& e) {
        filter_->setStyleSheet("color: #b00020");
        filter_->setToolTip(QString::fromStdString(e.description()));
        // Stays until the next updateSummary writes the counts over it.
        summary_->setText(QString::fromStdString(e.description()));
        return false;
    }
}

// Counts the rows the model holds now, so the number can grow while it reads. An entry without a
// selection set counts as none selected.
void AttributeWindow::updateSummary() {
    const auto selected = entry_.selection() ? entry_.selection()->count() : 0;
    QString text = tr("%1 rows, %2 selected").arg(model_->rowCount()).arg(selected);
    if (model_->busy()) text += tr(" (reading...)");
    summary_->setText(text);
}

}  // namespace durv::desktop
