// The attribute table of one layer or standalone table: a sortable grid of its rows whose
// row selection is the entry's selection set, kept in step with the map view. Its context
// menu offers the hydrograph when the table is a time series table.
#pragma once

#include <QWidget>

#include "desktop/map_session.h"

class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace durv::desktop {

class TableModel;

class AttributeWindow : public QWidget {
    Q_OBJECT
public:
    // Throws HostError when the rows cannot be read.
    AttributeWindow(MapSession& session, ContentsEntry entry, QWidget* parent = nullptr);

    const ContentsEntry& entry() const { return entry_; }
    QTableView* view() const { return view_; }
    // Selects the rows at these positions of the shown (sorted) order.
    void selectShownRows(const std::vector<int>& rows);

signals:
    void hydrographRequested(const void* key);

private:
    void showSelectionSet();
    void takeViewSelection();
    void updateSummary();

    MapSession& session_;
    ContentsEntry entry_;
    TableModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* summary_ = nullptr;
    bool updating_ = false;
};

}  // namespace durv::desktop
