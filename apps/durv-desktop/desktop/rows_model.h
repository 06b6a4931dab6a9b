// What the attribute table shows a table through: an item model of its rows, one column per
// field (geometry left out), that sorts itself and knows each row's object identifier for the
// selection. Two kinds: rows read on demand by key from a table that gives them so (a
// GeoPackage's, a personal geodatabase's), and rows read once into memory for every other.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <vector>

#include "gis/host.h"

namespace durv::desktop {

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual std::int64_t oid(int row) const = 0;
    // The model row of an object identifier, -1 when absent (or not read yet).
    virtual int rowOf(std::int64_t oid) const = 0;
    virtual const std::vector<Field>& columns() const = 0;
    // Whether rows or a new order are still being read, and the stop of that work: the rows
    // and order read so far stay.
    virtual bool busy() const { return false; }
    virtual void cancel() {}
    // The rows that an attribute filter (an SQL expression over the fields) takes, by object
    // identifier. Throws HostError when the filter is refused.
    virtual std::vector<std::int64_t> oidsWhere(const std::string& filter) = 0;

signals:
    // Reading started or ended (rows, or a new order).
    void busyChanged(bool busy);
};

// The model of a table: read on demand when the table gives its rows by key, else read whole.
// Throws HostError when the rows cannot be read.
std::unique_ptr<RowsModel> makeRowsModel(ITable& table, QObject* parent);

// A value as Qt sees it: numbers as numbers, dates as QDate, Null as an invalid QVariant.
QVariant toVariant(const Value& value);
// What a cell shows of a value, in the given role (display text, sort value, alignment, colour).
QVariant cellData(const Value& value, FieldType type, int role);

}  // namespace durv::desktop
