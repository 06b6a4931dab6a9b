// The in-memory rows model.
#include "desktop/table_model.h"

#include <algorithm>
#include <numeric>
#include <type_traits>

namespace durv::desktop {

// Holds a whole table in memory and sorts it without moving a row. The constructor drains one
// search cursor into rows_ and oids_, which keep that stored order from then on; a sort rewrites
// order_ and its inverse shownRow_. Cell reads go from a shown row through order_ to the stored
// row, while a lookup by object ID goes through storedByOid_ and shownRow_ back to a shown row.
// Both permutations have to change together, or cells and lookups would disagree.
TableModel::TableModel(ITable& table, QObject* parent) : RowsModel(parent) {
    const Fields fields = table.fields();
    std::vector<int> fieldIndex;
    for (int i = 0; i < fields.fieldCount(); ++i) {
        const Field& f = fields.field(i);
        // Geometry gets no column, so model columns and table fields can differ: if the second of
        // three fields is geometry, fieldIndex is {0, 2} and model column 1 reads field 2.
        if (f.type == FieldType::Geometry) continue;
        columns_.push_back(f);
        fieldIndex.push_back(i);
    }
    auto cursor = table.search();
    while (auto row = cursor->nextRow()) {
        std::vector<Value> values;
        values.reserve(fieldIndex.size());
        for (int index : fieldIndex) values.push_back(row->value(index));
        // The size is taken before the push below, so it is the index this row is about to get. If
        // an ID comes twice, emplace keeps the first row.
        storedByOid_.emplace(row->oid(), oids_.size());
        oids_.push_back(row->oid());
        rows_.push_back(std::move(values));
    }
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    shownRow_.resize(rows_.size());
    std::iota(shownRow_.begin(), shownRow_.end(), 0);
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto column = static_cast<std::size_t>(index.column());
    return cellData(rows_[order_[static_cast<std::size_t>(index.row())]][column], columns_[column].type, role);
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const Field& f = columns_[static_cast<std::size_t>(section)];
    return QString::fromStdString(f.alias.empty() ? f.name : f.alias);
}

void TableModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> storedOf;
    // Has to happen while order_ still describes the old sort, since the stored row is what
    // identifies a persistent index across the change.
    for (const auto& i : before) storedOf.push_back(order_[static_cast<std::size_t>(i.row())]);
    // Starting from the stored order makes ties independent of the previous sort, and a column out
    // of range, such as -1, simply restores that order.
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    if (column >= 0 && column < columnCount()) {
        const auto c = static_cast<std::size_t>(column);
        // Nulls first, then by value; the stored order among equals.
        auto less = [&](std::size_t a, std::size_t b) {
            const Value &x = rows_[a][c], &y = rows_[b][c];
            // Values of different types are ordered by their place in the variant, so the std::get
            // below runs only when both hold the same type.
            if (x.index() != y.index()) return x.index() < y.index();
            return std::visit(
                [&](const auto& xv) {
                    using T = std::decay_t<decltype(xv)>;
                    if constexpr (std::is_same_v<T, Null>)
                        return false;
                    else
                        return xv < std::get<T>(y);
                },
                x);
        };
        if (order == Qt::AscendingOrder)
            std::stable_sort(order_.begin(), order_.end(), less);
        else
            std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return less(b, a); });
    }
    // Inverts order_: {2, 0, 1} shows stored row 2 first, so shownRow_ becomes {1, 2, 0}.
    for (std::size_t shown = 0; shown < order_.size(); ++shown) shownRow_[order_[shown]] = static_cast<int>(shown);
    QModelIndexList after;
    for (std::size_t i = 0; i < storedOf.size(); ++i)
        after << index(shownRow_[storedOf[i]], before[static_cast<qsizetype>(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TableModel::rowOf(std::int64_t oid) const {
    auto it = storedByOid_.find(oid);
    return it == storedByOid_.end() ? -1 : shownRow_[it->second];
}

std::vector<std::int64_t> TableModel::oidsWhere(const std::string&) {
    throw HostError(err::InvalidArgument,
                    "Selecting by attribute works on GeoPackage, personal geodatabase and PostgreSQL tables only.");
}

}  // namespace durv::desktop
