// The rows of a table that gives them by key (a GeoPackage's or personal geodatabase's,
// gis/keyed_rows.h), read on demand so that a table of millions of rows opens at once and
// takes little memory: only the rows' keys (8 bytes a row) are held, read by a worker thread
// from the table's key stream and handed over in chunks as they come; the cells are read a
// page of rows at a time when the view shows them, by key. Sorting is the table's (the
// database's ORDER BY), run by the worker while the window keeps working; the new order
// replaces the old one when it is complete, and a cancel keeps the old one.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/rows_model.h"
#include "gis/keyed_rows.h"

namespace durv::desktop {

class KeyedRowsModel : public RowsModel {
    Q_OBJECT
public:
    // Starts reading the keys. Throws HostError when they cannot be read.
    explicit KeyedRowsModel(std::unique_ptr<IKeyedRows> rows, QObject* parent = nullptr);
    ~KeyedRowsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Starts reading the new order; the view keeps the current one until it is complete.
    void sort(int column, Qt::SortOrder order) override;

    std::int64_t oid(int row) const override { return keys_[static_cast<std::size_t>(row)]; }
    int rowOf(std::int64_t oid) const override;
    const std::vector<Field>& columns() const override { return columns_; }
    bool busy() const override { return reader_ != nullptr; }
    void cancel() override;
    std::vector<std::int64_t> oidsWhere(const std::string& filter) override;

    // For tests and benchmarks: whether every key of the current order has been read.
    bool complete() const { return !reader_; }

private:
    struct Page {
        std::vector<std::vector<Value>> rows;
    };
    class Reader;

    // An order of the rows: by a column (-1: by key), descending or not.
    struct Order {
        int column = -1;
        bool descending = false;
        bool operator==(const Order&) const = default;
    };
    // Reads the keys in that order in the worker; `replace`: the current order stays until the
    // new one is complete, else rows are appended as they come.
    void startReader(Order order, bool replace);
    void stopReader();
    void takeChunk(unsigned generation, std::vector<std::int64_t> keys, bool last);
    void takeOrder(unsigned generation, std::vector<std::int64_t> keys);
    void takeIndex(unsigned generation, std::vector<std::uint32_t> byKey);
    void readerFailed(unsigned generation, const QString& why);
    const Page& page(std::size_t number) const;

    std::unique_ptr<IKeyedRows> rows_;
    std::vector<Field> columns_;

    std::vector<std::int64_t> keys_;
    bool ascendingKeys_ = true;          // the keys in their own order: found by binary search
    std::vector<std::uint32_t> byKeyIndex_;  // else the rows in key order, once read

    mutable std::map<std::size_t, std::list<std::size_t>::iterator> pageAt_;
    mutable std::map<std::size_t, Page> pages_;
    mutable std::list<std::size_t> recent_;  // page numbers, most recent first

    Order order_;       // the order asked for last
    Order shownOrder_;  // the order of the keys shown
    std::unique_ptr<Reader> reader_;
    unsigned generation_ = 0;
};

}  // namespace durv::desktop
