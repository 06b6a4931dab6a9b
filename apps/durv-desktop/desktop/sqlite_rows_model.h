// The rows of a table in an SQLite file (a GeoPackage or personal geodatabase), read on
// demand so that a table of millions of rows opens at once and takes little memory: only the
// rows' keys (8 bytes a row) are held, read by a worker thread on a read-only connection of
// its own and handed over in chunks as they come; the cells are read a page of rows at a
// time when the view shows them, by key. Sorting is the database's ORDER BY, run by the
// worker while the window keeps working; the new order replaces the old one when it is
// complete, and a cancel keeps the old one.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/rows_model.h"
#include "platform/sqlite/sqlite_db.h"

namespace durv::desktop {

class SqliteRowsModel : public RowsModel {
    Q_OBJECT
public:
    // Opens the file read-only. Throws HostError when it is no SQLite database or has no
    // table of that name with a column for each field.
    SqliteRowsModel(const std::string& path, const std::string& table, const Fields& fields, QObject* parent = nullptr);
    ~SqliteRowsModel() override;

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

    // Reads the keys in that order (an ORDER BY clause) in the worker; `replace`: the
    // current order stays until the new one is complete, else rows are appended as they come.
    void startReader(const std::string& orderBy, bool replace);
    void stopReader();
    void takeChunk(unsigned generation, std::vector<std::int64_t> keys, bool last);
    void takeOrder(unsigned generation, std::vector<std::int64_t> keys);
    void takeIndex(unsigned generation, std::vector<std::uint32_t> byKey);
    void readerFailed(unsigned generation, const QString& why);
    const Page& page(std::size_t number) const;

    std::string path_;
    std::string table_;  // quoted
    std::string key_;    // the key column, quoted
    std::vector<Field> columns_;
    std::string selectColumns_;
    platform::sqlite::DatabasePtr db_;
    mutable platform::sqlite::StatementPtr byKey_;
    mutable platform::sqlite::StatementPtr fromKey_;

    std::vector<std::int64_t> keys_;
    bool ascendingKeys_ = true;          // the keys in their own order: found by binary search
    std::vector<std::uint32_t> byKeyIndex_;  // else the rows in key order, once read

    mutable std::map<std::size_t, std::list<std::size_t>::iterator> pageAt_;
    mutable std::map<std::size_t, Page> pages_;
    mutable std::list<std::size_t> recent_;  // page numbers, most recent first

    std::string order_;       // the ORDER BY asked for last
    std::string shownOrder_;  // the ORDER BY of the keys shown
    std::unique_ptr<Reader> reader_;
    unsigned generation_ = 0;
};

}  // namespace durv::desktop
