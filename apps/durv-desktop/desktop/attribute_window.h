// The attribute table of one layer or standalone table: a sortable grid of its rows whose
// row selection is the entry's selection set, kept in step with the map view. Rows of an
// SQLite source are read as they are shown and sorted by the database; while rows or a new
// order are read for longer than a moment, a busy cursor shows and Cancel stops the reading.
// A filter selects the rows it takes. Its context menu offers the hydrograph when the table
// is a time series table.
#pragma once

#include <QTimer>
#include <QWidget>

#include "desktop/map_session.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace durv::desktop {

class RowsModel;

class AttributeWindow : public QWidget {
    Q_OBJECT
public:
    // Throws HostError when the rows cannot be read.
    AttributeWindow(MapSession& session, ContentsEntry entry, QWidget* parent = nullptr);
    ~AttributeWindow() override;

    const ContentsEntry& entry() const { return entry_; }
    QTableView* view() const { return view_; }
    RowsModel* model() const { return model_; }
    QLineEdit* filterEdit() const { return filter_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Selects the rows at these positions of the shown (sorted) order.
    void selectShownRows(const std::vector<int>& rows);
    // Selects the rows the filter takes; false (with the reason shown) when it is refused.
    bool selectWhere(const QString& filter);

signals:
    void hydrographRequested(const EntryKey& key);

private:
    void showSelectionSet();
    void takeViewSelection();
    void updateSummary();
    void busyChanged(bool busy);

    MapSession& session_;
    ContentsEntry entry_;
    RowsModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* summary_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer busyDelay_;
    bool busyCursor_ = false;
    bool updating_ = false;
};

}  // namespace durv::desktop
