// The rows of a layer's feature class or of a standalone table as an item model: all rows
// read once into memory, one column per field (geometry left out), the object identifier
// of each row kept for the selection. Sorting goes through a proxy on the raw values
// (Qt::EditRole); the shown texts are the geodatabase's plain texts.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gis/host.h"

namespace durv::desktop {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Throws HostError when the rows cannot be read.
    explicit TableModel(ITable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    std::int64_t oid(int row) const { return oids_[static_cast<std::size_t>(row)]; }
    // The model row of an object identifier, -1 when absent.
    int rowOf(std::int64_t oid) const;
    const std::vector<Field>& columns() const { return columns_; }

private:
    std::vector<Field> columns_;
    std::vector<int> fieldIndex_;  // the table's field index of each column
    std::vector<std::int64_t> oids_;
    std::unordered_map<std::int64_t, int> rowByOid_;
    std::vector<std::vector<Value>> rows_;
};

// A value as Qt sees it: numbers as numbers, dates as QDate, Null as an invalid QVariant.
QVariant toVariant(const Value& value);

}  // namespace durv::desktop
