// The rows of a table whose source is no SQLite file (shapefile, GeoJSON ...): all rows read
// once into memory, sorted in memory on the raw values; the shown texts are the plain texts.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "desktop/rows_model.h"

namespace durv::desktop {

class TableModel : public RowsModel {
    Q_OBJECT
public:
    // Throws HostError when the rows cannot be read.
    explicit TableModel(ITable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    std::int64_t oid(int row) const override { return oids_[order_[static_cast<std::size_t>(row)]]; }
    int rowOf(std::int64_t oid) const override;
    const std::vector<Field>& columns() const override { return columns_; }
    std::vector<std::int64_t> oidsWhere(const std::string& filter) override;

private:
    std::vector<Field> columns_;
    std::vector<std::int64_t> oids_;
    std::vector<std::vector<Value>> rows_;
    std::vector<std::size_t> order_;  // shown row -> stored row
    std::vector<int> shownRow_;       // stored row -> shown row
    std::unordered_map<std::int64_t, std::size_t> storedByOid_;
};

}  // namespace durv::desktop
