// The item model over a table's rows.
#include "desktop/table_model.h"

#include <QColor>
#include <QDate>


namespace durv::desktop {

QVariant toVariant(const Value& value) {
    struct Visitor {
        QVariant operator()(Null) const { return {}; }
        QVariant operator()(std::int16_t i) const { return QVariant(static_cast<int>(i)); }
        QVariant operator()(std::int32_t i) const { return QVariant(static_cast<int>(i)); }
        QVariant operator()(double d) const { return QVariant(d); }
        QVariant operator()(const std::string& s) const { return QVariant(QString::fromStdString(s)); }
        QVariant operator()(const Date& d) const { return QVariant(QDate(d.year, d.month, d.day)); }
    };
    return std::visit(Visitor{}, value);
}

TableModel::TableModel(ITable& table, QObject* parent) : QAbstractTableModel(parent) {
    const Fields fields = table.fields();
    for (int i = 0; i < fields.fieldCount(); ++i) {
        const Field& f = fields.field(i);
        if (f.type == FieldType::Geometry) continue;
        columns_.push_back(f);
        fieldIndex_.push_back(i);
    }
    auto cursor = table.search();
    while (auto row = cursor->nextRow()) {
        std::vector<Value> values;
        values.reserve(fieldIndex_.size());
        for (int index : fieldIndex_) values.push_back(row->value(index));
        rowByOid_.emplace(row->oid(), static_cast<int>(oids_.size()));
        oids_.push_back(row->oid());
        rows_.push_back(std::move(values));
    }
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Value& v = rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return isNull(v) ? QStringLiteral("<Null>") : QString::fromStdString(valueText(v));
    case Qt::EditRole:
        return toVariant(v);
    case Qt::TextAlignmentRole: {
        const auto type = columns_[static_cast<std::size_t>(index.column())].type;
        const bool numeric = type != FieldType::String && type != FieldType::Date;
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::ForegroundRole:
        return isNull(v) ? QVariant(QColor(Qt::gray)) : QVariant();
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const Field& f = columns_[static_cast<std::size_t>(section)];
    return QString::fromStdString(f.alias.empty() ? f.name : f.alias);
}

int TableModel::rowOf(std::int64_t oid) const {
    auto it = rowByOid_.find(oid);
    return it == rowByOid_.end() ? -1 : it->second;
}

}  // namespace durv::desktop
