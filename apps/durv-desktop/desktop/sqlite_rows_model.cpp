// The on-demand rows model of an SQLite table and its key reader.
#include "desktop/sqlite_rows_model.h"

#include <sqlite3.h>

#include <QMetaObject>

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "desktop/sqlite_file.h"
#include "gis/host.h"
#include "platform/geopackage/field_values.h"

namespace durv::desktop {

namespace sqlite = platform::sqlite;

namespace {

// Shows an SQLite table while holding only its row keys and a few pages of cells. A Reader thread
// runs the key query on its own connection and posts the results to the model's thread, where
// takeChunk, takeOrder and takeIndex install them, so keys_ and the page cache are touched by one
// thread only. Each post carries the generation it was started under, and a post from a stopped
// reader no longer matches and is dropped. data() finds a row's page through page(), which reads
// cells by key on the model's connection. Cached pages follow row positions, so replacing the keys
// must empty the cache.
constexpr std::size_t kPageRows = 256;
// At most 64 pages of 256 rows, that is 16384 rows, are held at a time.
constexpr std::size_t kCachedPages = 64;
// Both chunk sizes must stay multiples of kPageRows. page() caches a page with the keys known at
// that moment and takeChunk does not clear the cache, so a page cut short by a chunk's end would
// stay short. 65536 keys are 256 full pages, and the first 1024 are 4.
constexpr std::size_t kChunkKeys = 1 << 16;
// The first chunk is small, so that the first rows show at once.
constexpr std::size_t kFirstChunkKeys = 1024;

}  // namespace

// Reads the keys of one order in a thread of its own, on its own connection, and hands them
// to the model through its event loop. Stopping interrupts the statement and joins.
class SqliteRowsModel::Reader {
public:
    // The connection is opened in the caller's thread, so a failure to open is thrown to the
    // caller before any thread exists. The thread starts in the body, once the members it uses are
    // set up.
    Reader(SqliteRowsModel& model, std::string path, std::string query, bool replace, unsigned generation)
        : db_(openSqliteReadOnly(path)) {
        thread_ = std::thread([this, &model, query = std::move(query), replace, generation] {
            run(model, query, replace, generation);
        });
    }
    // The flag is set before the interrupt, so that run() takes the broken-off step for a stop and
    // not for a failure. The join comes before the members go, as the thread still uses the
    // connection.
    ~Reader() {
        stop_ = true;
        sqlite3_interrupt(db_.get());
        thread_.join();
    }

private:
    // The worker's body. A HostError must be caught here, because an exception that leaves a
    // thread function ends the program.
    void run(SqliteRowsModel& model, const std::string& query, bool replace, unsigned generation) {
        try {
            auto stmt = sqlite::prepare(db_.get(), query, "read the keys");
            std::vector<std::int64_t> keys, all;
            std::size_t chunk = kFirstChunkKeys;
            bool ascending = true, first = true;
            std::int64_t previous = 0;
            int rc = SQLITE_DONE;
            while (!stop_ && (rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
                const std::int64_t key = sqlite3_column_int64(stmt.get(), 0);
                // The first key has nothing to be compared with; measured against the initial 0, a
                // first key of -5 would wrongly mark the order as not ascending.
                if (!first) ascending = ascending && key > previous;
                first = false;
                previous = key;
                (replace ? all : keys).push_back(key);
                // Only a first reading hands over parts. A new order is collected whole, so that
                // the view never shows a mixture of two orders.
                if (!replace && keys.size() >= chunk) {
                    post(model, [&model, generation, k = std::move(keys)]() mutable {
                        model.takeChunk(generation, std::move(k), false);
                    });
                    // The vector was moved from, so it is given a known empty state before it is
                    // filled again.
                    keys = {};
                    chunk = kChunkKeys;
                }
            }
            // Tested before the result code: an interrupted step returns an error code that would
            // otherwise be reported as a failed read.
            if (stop_) return;
            if (rc != SQLITE_DONE) sqlite::throwSqlite(db_.get(), rc, "read the keys");
            std::vector<std::uint32_t> byKey;
            if (replace) {
                if (!ascending) {
                    // The rows in key order, for finding a selected row.
                    byKey.resize(all.size());
                    std::iota(byKey.begin(), byKey.end(), 0u);
                    // Sorts row numbers by their keys: for keys 30, 10, 20 the index becomes 1, 2,
                    // 0.
                    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return all[a] < all[b]; });
                }
                // Posted only after the index is built, since the keys are moved away here and the
                // sort above reads them.
                post(model, [&model, generation, k = std::move(all)]() mutable { model.takeOrder(generation, std::move(k)); });
            } else {
                // Sent even when no keys are left over, because the last flag is what ends the
                // busy state, for an empty table too.
                post(model, [&model, generation, k = std::move(keys)]() mutable {
                    model.takeChunk(generation, std::move(k), true);
                });
            }
            // Queued calls arrive in the order they were posted, so the index always finds its
            // keys in place.
            if (!byKey.empty())
                post(model, [&model, generation, b = std::move(byKey)]() mutable { model.takeIndex(generation, std::move(b)); });
        } catch (const HostError& e) {
            if (stop_) return;
            post(model, [&model, generation, why = QString::fromStdString(e.description())] {
                model.readerFailed(generation, why);
            });
        }
    }

    template <class F>
    static void post(SqliteRowsModel& model, F&& call) {
        // Queued, so the call runs in the model's thread. Qt discards calls still waiting for an
        // object that is destroyed, so the captured reference is not used after the model is gone.
        QMetaObject::invokeMethod(&model, std::forward<F>(call), Qt::QueuedConnection);
    }

    sqlite::DatabasePtr db_;
    // Set by the model's thread and read by the worker, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Matches the fields to the table's columns, prepares the two cell queries and starts reading the
// keys. No one can be connected to busyChanged yet, so a caller learns of this first reading from
// busy().
SqliteRowsModel::SqliteRowsModel(const std::string& path, const std::string& table, const Fields& fields,
                                 QObject* parent)
    : RowsModel(parent), path_(path), table_(sqlite::quoteIdentifier(table)), db_(openSqliteReadOnly(path)) {
    // The table's columns and its integer key (the rowid when it has none of its own).
    std::vector<std::string> names;
    std::string key;
    {
        auto info = sqlite::prepare(db_.get(), "PRAGMA table_info(" + table_ + ")", "read the columns of " + table);
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2));
            // In table_info, result column 1 is the name, 2 the declared type and 5 the place in
            // the primary key, 0 for none.
            if (sqlite3_column_int(info.get(), 5) == 1 && type && sameName(type, "INTEGER")) key = names.back();
        }
    }
    if (names.empty()) throw HostError(err::GdbTableNotFound, path + " has no table " + table + ".");
    key_ = key.empty() ? std::string("rowid") : sqlite::quoteIdentifier(key);
    for (const Field& f : fields.all()) {
        if (f.type == FieldType::Geometry) continue;
        auto column = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, f.name); });
        if (column == names.end()) throw HostError(err::GdbFieldNotFound, table + " has no column " + f.name + ".");
        columns_.push_back(f);
        // Grows in step with columns_, so result column c of the cell queries belongs to
        // columns_[c]. The file's own spelling of the name is used.
        selectColumns_ += (selectColumns_.empty() ? "" : ", ") + sqlite::quoteIdentifier(*column);
    }
    // With no field but geometry, SELECT still needs a column. The key fills the place and is not
    // read, as columns_ is empty.
    if (selectColumns_.empty()) selectColumns_ = key_;
    byKey_ = sqlite::prepare(db_.get(), "SELECT " + selectColumns_ + " FROM " + table_ + " WHERE " + key_ + " = ?",
                          "read a row of " + table);
    fromKey_ = sqlite::prepare(db_.get(),
                            "SELECT " + selectColumns_ + " FROM " + table_ + " WHERE " + key_ + " >= ? ORDER BY " + key_ +
                                " LIMIT " + std::to_string(kPageRows),
                            "read rows of " + table);
    order_ = shownOrder_ = key_;
    startReader(key_, false);
}

// The worker posts to this object, so it is joined while the model is still whole.
SqliteRowsModel::~SqliteRowsModel() { stopReader(); }

// One reader runs at a time: the old one is joined first, and the new number keeps its leftover
// posts apart.
void SqliteRowsModel::startReader(const std::string& orderBy, bool replace) {
    stopReader();
    ++generation_;
    if (!replace) {
        beginResetModel();
        keys_.clear();
        ascendingKeys_ = true;
        byKeyIndex_.clear();
        pages_.clear();
        pageAt_.clear();
        recent_.clear();
        endResetModel();
    }
    reader_ = std::make_unique<Reader>(*this, path_, "SELECT " + key_ + " FROM " + table_ + " ORDER BY " + orderBy,
                                       replace, generation_);
    emit busyChanged(true);
}

void SqliteRowsModel::stopReader() {
    if (!reader_) return;
    reader_.reset();
    ++generation_;  // whatever it posted before it stopped is passed over
}

// During a sort the shown order becomes the current one again; otherwise sort() would take a
// repeated request for one already under way. During the first reading the rows received so far
// stay.
void SqliteRowsModel::cancel() {
    if (!reader_) return;
    stopReader();
    order_ = shownOrder_;
    emit busyChanged(false);
}

void SqliteRowsModel::takeChunk(unsigned generation, std::vector<std::int64_t> keys, bool last) {
    if (generation != generation_) return;
    if (!keys.empty()) {
        // Only the seam between two chunks is compared, which is enough because appended keys are
        // read in key order.
        if (ascendingKeys_ && !keys_.empty() && keys.front() <= keys_.back()) ascendingKeys_ = false;
        const int first = static_cast<int>(keys_.size());
        // The last row is inclusive: with 1024 rows held and 65536 arriving, rows 1024 to 66559
        // are announced.
        beginInsertRows({}, first, first + static_cast<int>(keys.size()) - 1);
        keys_.insert(keys_.end(), keys.begin(), keys.end());
        endInsertRows();
    }
    if (last) {
        // Released before the signal, so that a listener asking busy() already gets false.
        reader_.reset();
        emit busyChanged(false);
    }
}

// Swaps in a complete new order as a layout change, which lets the selection survive, unlike a
// reset.
void SqliteRowsModel::takeOrder(unsigned generation, std::vector<std::int64_t> keys) {
    if (generation != generation_) return;
    shownOrder_ = order_;
    // Must precede the list below: views and selections may make their indexes persistent in
    // answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::int64_t> keyOf;
    // Taken while keys_ still holds the old order, the only link from an old row to its key.
    for (const auto& i : before) keyOf.push_back(keys_[static_cast<std::size_t>(i.row())]);
    keys_ = std::move(keys);
    ascendingKeys_ = std::is_sorted(keys_.begin(), keys_.end());
    byKeyIndex_.clear();
    pages_.clear();
    pageAt_.clear();
    recent_.clear();
    // The kept indexes (the selection) follow their rows: one pass over the new order.
    std::unordered_map<std::int64_t, int> newRow;
    for (auto k : keyOf) newRow.emplace(k, -1);
    if (!newRow.empty())
        for (std::size_t r = 0; r < keys_.size(); ++r)
            if (auto at = newRow.find(keys_[r]); at != newRow.end()) at->second = static_cast<int>(r);
    QModelIndexList after;
    for (std::size_t i = 0; i < keyOf.size(); ++i) {
        const int row = newRow[keyOf[i]];
        // A row whose key is not in the new order gets an invalid index, which drops it from the
        // selection.
        after << (row < 0 ? QModelIndex() : index(row, before[static_cast<qsizetype>(i)].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // An ascending order needs no index and none is posted. Otherwise the model stays busy until
    // takeIndex.
    if (ascendingKeys_) {
        reader_.reset();
        emit busyChanged(false);
    }
}

void SqliteRowsModel::takeIndex(unsigned generation, std::vector<std::uint32_t> byKey) {
    if (generation != generation_) return;
    byKeyIndex_ = std::move(byKey);
    reader_.reset();
    emit busyChanged(false);
}

void SqliteRowsModel::readerFailed(unsigned generation, const QString& why) {
    if (generation != generation_) return;
    reader_.reset();
    qWarning("%s", qPrintable(why));
    emit busyChanged(false);
}

int SqliteRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

int SqliteRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Returns a page from the cache or reads it. The reference points into a map node and holds until
// that page is evicted or the cache is cleared.
const SqliteRowsModel::Page& SqliteRowsModel::page(std::size_t number) const {
    if (auto at = pageAt_.find(number); at != pageAt_.end()) {
        // Splicing moves the list node without invalidating the iterator kept in pageAt_.
        recent_.splice(recent_.begin(), recent_, at->second);
        return pages_.at(number);
    }
    Page page;
    // Page 2, for example, covers rows 512 to 767, or fewer at the end of the table.
    const std::size_t first = number * kPageRows, end = std::min(keys_.size(), first + kPageRows);
    const std::size_t width = columns_.size();
    auto readRow = [&](sqlite3_stmt* stmt) {
        std::vector<Value> values;
        values.reserve(width);
        for (std::size_t c = 0; c < width; ++c)
            values.push_back(
                platform::geopackage::sqliteColumnValue(stmt, static_cast<int>(c), columns_[c].type, columns_[c].withTime));
        return values;
    };
    if (ascendingKeys_) {
        // The keys in their own order: one range read.
        sqlite3_reset(fromKey_.get());
        sqlite3_bind_int64(fromKey_.get(), 1, keys_[first]);
        while (page.rows.size() < end - first && sqlite3_step(fromKey_.get()) == SQLITE_ROW)
            page.rows.push_back(readRow(fromKey_.get()));
    }
    // Reached for any other order, and when the range read came up short, as after rows were
    // deleted. Each row is then fetched by its key, and one that is gone shows as Nulls, so the
    // page keeps its length.
    if (page.rows.size() != end - first) {
        page.rows.clear();
        for (std::size_t r = first; r < end; ++r) {
            sqlite3_reset(byKey_.get());
            sqlite3_bind_int64(byKey_.get(), 1, keys_[r]);
            page.rows.push_back(sqlite3_step(byKey_.get()) == SQLITE_ROW ? readRow(byKey_.get())
                                                                          : std::vector<Value>(width, Null{}));
        }
    }
    // A statement left in mid-read would keep its read lock on the file.
    sqlite3_reset(fromKey_.get());
    sqlite3_reset(byKey_.get());
    // Makes room by dropping the page used longest ago, from all three containers together.
    if (pages_.size() >= kCachedPages) {
        const std::size_t oldest = recent_.back();
        recent_.pop_back();
        pageAt_.erase(oldest);
        pages_.erase(oldest);
    }
    recent_.push_front(number);
    pageAt_[number] = recent_.begin();
    return pages_[number] = std::move(page);
}

QVariant SqliteRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= keys_.size()) return {};
    // Other roles leave before page() is called, so a request for a font or a tooltip reads
    // nothing from the file.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole && role != Qt::ForegroundRole)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    const Page& p = page(row / kPageRows);
    // Row 700 is row 188 of page 2.
    const auto& values = p.rows.at(row % kPageRows);
    return cellData(values.at(column), columns_[column].type, role);
}

QVariant SqliteRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const Field& f = columns_[static_cast<std::size_t>(section)];
    return QString::fromStdString(f.alias.empty() ? f.name : f.alias);
}

void SqliteRowsModel::sort(int column, Qt::SortOrder order) {
    const char* direction = order == Qt::AscendingOrder ? " ASC" : " DESC";
    std::string orderBy;
    // Qt passes -1 for "unsorted", which means key order here. For an ordinary column the key is
    // added as a second term, so rows with equal values have a fixed order.
    if (column < 0 || column >= columnCount())
        orderBy = key_;
    else if (columns_[static_cast<std::size_t>(column)].type == FieldType::OID)
        orderBy = key_ + direction;
    else
        orderBy = sqlite::quoteIdentifier(columns_[static_cast<std::size_t>(column)].name) + direction + ", " + key_;
    if (orderBy == order_) return;  // that order is shown, or being read
    order_ = orderBy;
    startReader(orderBy, true);
}

// Finds a row by binary search over the keys when they ascend, else through the index. With keys
// 30, 10, 20 and index 1, 2, 0, identifier 20 is found at index position 1, which gives row 2.
int SqliteRowsModel::rowOf(std::int64_t oid) const {
    if (ascendingKeys_) {
        auto at = std::lower_bound(keys_.begin(), keys_.end(), oid);
        return at != keys_.end() && *at == oid ? static_cast<int>(at - keys_.begin()) : -1;
    }
    if (byKeyIndex_.size() == keys_.size()) {
        auto at = std::lower_bound(byKeyIndex_.begin(), byKeyIndex_.end(), oid,
                                   [&](std::uint32_t row, std::int64_t k) { return keys_[row] < k; });
        return at != byKeyIndex_.end() && keys_[*at] == oid ? static_cast<int>(*at) : -1;
    }
    // The index is not there between takeOrder and takeIndex, or after a cancel in that time, so
    // the keys are searched one by one.
    auto at = std::find(keys_.begin(), keys_.end(), oid);
    return at == keys_.end() ? -1 : static_cast<int>(at - keys_.begin());
}

std::vector<std::int64_t> SqliteRowsModel::oidsWhere(const std::string& filter) {
    // The user's filter on a read-only connection, as one expression: a second statement
    // (after a semicolon) is refused.
    const std::string text = "SELECT " + key_ + " FROM " + table_ + " WHERE (" + filter + ")";
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), text.c_str(), static_cast<int>(text.size()), &raw, &tail);
    sqlite::StatementPtr stmt(raw);
    if (rc != SQLITE_OK || !stmt)
        throw HostError(err::InvalidArgument, "The filter \"" + filter + "\" is refused: " + sqlite3_errmsg(db_.get()));
    // SQLite compiles the first statement only and points the tail at the rest, where nothing but
    // blanks and semicolons may remain.
    if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
        throw HostError(err::InvalidArgument, "The filter \"" + filter + "\" is refused: it must be one expression.");
    std::vector<std::int64_t> oids;
    int step;
    while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) oids.push_back(sqlite3_column_int64(stmt.get(), 0));
    // Some errors show only while rows are evaluated; the identifiers found until then are dropped
    // with the exception.
    if (step != SQLITE_DONE)
        throw HostError(err::InvalidArgument, "The filter \"" + filter + "\" is refused: " + sqlite3_errmsg(db_.get()));
    return oids;
}

}  // namespace durv::desktop
