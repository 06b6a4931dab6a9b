// The on-demand rows model of a table read by key, and its key reader.
#include "desktop/keyed_rows_model.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "gis/host.h"

namespace durv::desktop {

namespace {

// Rows are paged by position: row 1000 is on page 3 (1000 / 256) at offset 232 (1000 % 256).
constexpr std::size_t kPageRows = 256;
// With 64 pages of 256 rows, the cells of at most 16384 rows are held; page() drops the page used
// longest ago to stay within this.
constexpr std::size_t kCachedPages = 64;
// Both chunk sizes must be whole multiples of kPageRows (65536 is 256 pages, 1024 is 4).
// takeChunk() leaves the cached pages alone, so a chunk that ended inside a page could leave that
// page cached short when its other rows arrive.
constexpr std::size_t kChunkKeys = 1 << 16;
// The first chunk is small, so that the first rows show at once.
constexpr std::size_t kFirstChunkKeys = 1024;

}  // namespace

// Reads the keys of one order in a thread of its own, from the table's stream, and hands them
// to the model through its event loop. Stopping interrupts the stream and joins.
class KeyedRowsModel::Reader {
public:
    // The thread starts in the body, once stream_ and stop_ are ready for it. It holds the model
    // by reference, so the model has to outlive the reader.
    Reader(KeyedRowsModel& model, std::unique_ptr<IKeyStream> stream, bool replace, unsigned generation)
        : stream_(std::move(stream)) {
        thread_ = std::thread([this, &model, replace, generation] { run(model, replace, generation); });
    }
    // The flag goes up before the interrupt, so that run() takes whatever the interrupted stream
    // does as a stop and reports no failure. The join cannot deadlock on the model's thread,
    // because the worker's posts are queued and wait for no answer.
    ~Reader() {
        stop_ = true;
        stream_->interrupt();
        thread_.join();
    }

private:
    // Without `replace` the keys go out in chunks as they fill and the remainder goes last; with
    // it they are gathered whole and handed over once, followed by an index if they are not
    // ascending.
    void run(KeyedRowsModel& model, bool replace, unsigned generation) {
        try {
            std::vector<std::int64_t> keys, all;
            std::size_t chunk = kFirstChunkKeys;
            bool more = true;
            while (!stop_ && more) {
                auto& into = replace ? all : keys;
                // Only what the chunk still lacks is asked for: with 1000 of the first 1024 keys
                // gathered, the next call asks for 24.
                more = stream_->next(into, replace ? kChunkKeys : chunk - keys.size());
                if (!replace && keys.size() >= chunk) {
                    post(model, [&model, generation, k = std::move(keys)]() mutable {
                        model.takeChunk(generation, std::move(k), false);
                    });
                    // A vector that was moved from has no promised content, so it is made empty
                    // before it is filled again.
                    keys = {};
                    chunk = kChunkKeys;
                }
            }
            if (stop_) return;
            std::vector<std::uint32_t> byKey;
            if (replace) {
                // Keys {30, 10, 20} give byKey {1, 2, 0}. The sort reads `all`, so it must be
                // finished before the post below moves the keys away. Keys already ascending leave
                // byKey empty, and no index is posted.
                if (!std::is_sorted(all.begin(), all.end())) {
                    // The rows in key order, for finding a selected row.
                    byKey.resize(all.size());
                    std::iota(byKey.begin(), byKey.end(), 0u);
                    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return all[a] < all[b]; });
                }
                post(model, [&model, generation, k = std::move(all)]() mutable { model.takeOrder(generation, std::move(k)); });
            } else {
                post(model, [&model, generation, k = std::move(keys)]() mutable {
                    model.takeChunk(generation, std::move(k), true);
                });
            }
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
    static void post(KeyedRowsModel& model, F&& call) {
        // The call runs later in the model's own thread, so the model's members need no lock.
        // Queued calls keep their order, which brings takeOrder() before takeIndex().
        QMetaObject::invokeMethod(&model, std::forward<F>(call), Qt::QueuedConnection);
    }

    std::unique_ptr<IKeyStream> stream_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// columns_ is read through rows_, which works because the class declares rows_ first. The default
// order is by ascending key.
KeyedRowsModel::KeyedRowsModel(std::unique_ptr<IKeyedRows> rows, QObject* parent)
    : RowsModel(parent), rows_(std::move(rows)), columns_(rows_->columns()) {
    startReader(order_, false);
}

KeyedRowsModel::~KeyedRowsModel() { stopReader(); }

// The old worker is joined before a new stream is asked for, so two never read at once. The
// generation number given to the new reader marks its calls as current.
void KeyedRowsModel::startReader(Order order, bool replace) {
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
    std::unique_ptr<IKeyStream> stream;
    try {
        stream = rows_->keys(order.column, order.descending);
    } catch (const HostError& e) {
        if (!replace) throw;  // no rows to show: the table cannot be opened
        // A new order that cannot be read (a database gone): the order shown stays.
        order_ = shownOrder_;
        qWarning("%s", e.description().c_str());
        return;
    }
    // reader_ is set before the signal, so a slot that asks busy() already gets true.
    reader_ = std::make_unique<Reader>(*this, std::move(stream), replace, generation_);
    emit busyChanged(true);
}

// Calls queued before the join may still arrive. If they carry generation 3 and this makes it 4,
// each take method returns at its first line. busyChanged is left to the caller, as startReader()
// may go on with another reader.
void KeyedRowsModel::stopReader() {
    if (!reader_) return;
    reader_.reset();
    ++generation_;  // whatever it posted before it stopped is passed over
}

// order_ goes back to the order shown, or sort() would take a second request for the cancelled
// order as already met. Cancelling after takeOrder() but before takeIndex() keeps the new order,
// and rowOf() then searches row by row.
void KeyedRowsModel::cancel() {
    if (!reader_) return;
    stopReader();
    order_ = shownOrder_;
    emit busyChanged(false);
}

void KeyedRowsModel::takeChunk(unsigned generation, std::vector<std::int64_t> keys, bool last) {
    if (generation != generation_) return;
    if (!keys.empty()) {
        // Only the seam between chunks is compared: 500 arriving after 700, or 700 again, ends the
        // binary search in rowOf().
        if (ascendingKeys_ && !keys_.empty() && keys.front() <= keys_.back()) ascendingKeys_ = false;
        const int first = static_cast<int>(keys_.size());
        // Qt wants the last row inclusive, so 1024 keys for an empty model are rows 0 to 1023. An
        // empty chunk would give a last row before the first, hence the check above.
        beginInsertRows({}, first, first + static_cast<int>(keys.size()) - 1);
        keys_.insert(keys_.end(), keys.begin(), keys.end());
        endInsertRows();
    }
    // The last chunk may be empty, as with a table of exactly 1024 rows, and must still end the
    // reading.
    if (last) {
        reader_.reset();
        emit busyChanged(false);
    }
}

void KeyedRowsModel::takeOrder(unsigned generation, std::vector<std::int64_t> keys) {
    if (generation != generation_) return;
    shownOrder_ = order_;
    // This signal has to come before the persistent indexes are listed, since views may make
    // theirs in answer to it, and before keys_ changes, since the old rows are turned into keys
    // through it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::int64_t> keyOf;
    for (const auto& i : before) keyOf.push_back(keys_[static_cast<std::size_t>(i.row())]);
    keys_ = std::move(keys);
    ascendingKeys_ = std::is_sorted(keys_.begin(), keys_.end());
    byKeyIndex_.clear();
    pages_.clear();
    pageAt_.clear();
    recent_.clear();
    // The kept indexes (the selection) follow their rows: one pass over the new order.
    std::unordered_map<std::int64_t, int> newRow;
    // A key that the new order lacks stays at -1, and its index becomes invalid below.
    for (auto k : keyOf) newRow.emplace(k, -1);
    if (!newRow.empty())
        for (std::size_t r = 0; r < keys_.size(); ++r)
            if (auto at = newRow.find(keys_[r]); at != newRow.end()) at->second = static_cast<int>(r);
    QModelIndexList after;
    for (std::size_t i = 0; i < keyOf.size(); ++i) {
        const int row = newRow[keyOf[i]];
        after << (row < 0 ? QModelIndex() : index(row, before[static_cast<qsizetype>(i)].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // run() makes the same test on the same keys and posts no index for ascending ones, so the
    // reading ends here; otherwise takeIndex() ends it.
    if (ascendingKeys_) {
        reader_.reset();
        emit busyChanged(false);
    }
}

void KeyedRowsModel::takeIndex(unsigned generation, std::vector<std::uint32_t> byKey) {
    if (generation != generation_) return;
    byKeyIndex_ = std::move(byKey);
    reader_.reset();
    emit busyChanged(false);
}

void KeyedRowsModel::readerFailed(unsigned generation, const QString& why) {
    if (generation != generation_) return;
    reader_.reset();
    qWarning("%s", qPrintable(why));
    emit busyChanged(false);
}

int KeyedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

int KeyedRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The reference stays good until a later call evicts that page, so use it before asking for
// another.
const KeyedRowsModel::Page& KeyedRowsModel::page(std::size_t number) const {
    if (auto at = pageAt_.find(number); at != pageAt_.end()) {
        // splice moves the list node without invalidating the iterator kept in pageAt_.
        recent_.splice(recent_.begin(), recent_, at->second);
        return pages_.at(number);
    }
    Page page;
    const std::size_t first = number * kPageRows, end = std::min(keys_.size(), first + kPageRows);
    const std::size_t width = columns_.size();
    try {
        // The keys in their own order: one range read.
        if (ascendingKeys_) page.rows = rows_->rowsFrom(keys_[first], end - first);
        // This also takes keys that are not ascending, for which nothing was read yet. If a range
        // read gives 255 rows for 256 keys, it cannot be told which is missing, so each row is
        // read by its key and a missing one is filled with nulls, keeping every row at its offset.
        if (page.rows.size() != end - first) {
            page.rows.clear();
            for (std::size_t r = first; r < end; ++r)
                page.rows.push_back(rows_->row(keys_[r]).value_or(std::vector<Value>(width, Null{})));
        }
    } catch (const HostError& e) {
        // Rows that can no longer be read (the table dropped, the database gone) show as
        // <Null> rather than ending the program in the middle of painting; said once a page.
        qWarning("%s", e.description().c_str());
        page.rows.assign(end - first, std::vector<Value>(width, Null{}));
    }
    // The three containers must lose the same page together. A page of nulls from a failed read is
    // cached like the others, so it is not read again for each cell.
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

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= keys_.size()) return {};
    // Other roles are turned away before page(), so that they cause no read from the table.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole && role != Qt::ForegroundRole)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    const Page& p = page(row / kPageRows);
    const auto& values = p.rows.at(row % kPageRows);
    return cellData(values.at(column), columns_[column].type, role);
}

QVariant KeyedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const Field& f = columns_[static_cast<std::size_t>(section)];
    return QString::fromStdString(f.alias.empty() ? f.name : f.alias);
}

void KeyedRowsModel::sort(int column, Qt::SortOrder order) {
    Order wanted;
    // A column out of range, such as -1, leaves the default: by ascending key.
    if (column >= 0 && column < columnCount()) wanted = {column, order == Qt::DescendingOrder};
    if (wanted == order_) return;  // that order is shown, or being read
    order_ = wanted;
    startReader(wanted, true);
}

int KeyedRowsModel::rowOf(std::int64_t oid) const {
    if (ascendingKeys_) {
        auto at = std::lower_bound(keys_.begin(), keys_.end(), oid);
        return at != keys_.end() && *at == oid ? static_cast<int>(at - keys_.begin()) : -1;
    }
    // The sizes differ until takeIndex() has run, and the plain search below serves meanwhile.
    // With keys {30, 10, 20} and index {1, 2, 0}, looking for 20 stops at the index's second entry
    // and gives row 2.
    if (byKeyIndex_.size() == keys_.size()) {
        auto at = std::lower_bound(byKeyIndex_.begin(), byKeyIndex_.end(), oid,
                                   [&](std::uint32_t row, std::int64_t k) { return keys_[row] < k; });
        return at != byKeyIndex_.end() && keys_[*at] == oid ? static_cast<int>(*at) : -1;
    }
    auto at = std::find(keys_.begin(), keys_.end(), oid);
    return at == keys_.end() ? -1 : static_cast<int>(at - keys_.begin());
}

std::vector<std::int64_t> KeyedRowsModel::oidsWhere(const std::string& filter) { return rows_->keysWhere(filter); }

}  // namespace durv::desktop
