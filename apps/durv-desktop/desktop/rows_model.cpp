// The rows models' shared parts: the choice of model and what a cell shows.
#include "desktop/rows_model.h"

#include <QColor>
#include <QDate>
#include <QDateTime>

#include "desktop/keyed_rows_model.h"
#include "desktop/table_model.h"

namespace durv::desktop {

// Picks the model for a table and turns its values into what Qt shows. A table that hands over a
// keyed source gets the on-demand model, which takes that source over, and a null answer falls
// back to the model built on the table itself. Cells pass through cellData, which gives text for
// display but typed values, by way of toVariant, for the edit role.
std::unique_ptr<RowsModel> makeRowsModel(ITable& table, QObject* parent) {
    if (auto rows = table.keyedRows()) return std::make_unique<KeyedRowsModel>(std::move(rows), parent);
    return std::make_unique<TableModel>(table, parent);
}

QVariant toVariant(const Value& value) {
    struct Visitor {
        QVariant operator()(Null) const { return {}; }
        QVariant operator()(std::int16_t i) const { return QVariant(static_cast<int>(i)); }
        QVariant operator()(std::int32_t i) const { return QVariant(static_cast<int>(i)); }
        QVariant operator()(double d) const { return QVariant(d); }
        QVariant operator()(const std::string& s) const { return QVariant(QString::fromStdString(s)); }
        QVariant operator()(const Date& d) const { return QVariant(QDate(d.year, d.month, d.day)); }
        QVariant operator()(const DateTime& t) const {
            // Marked as UTC so that no local time zone or daylight-saving rule shifts the stored
            // clock time.
            return QVariant(QDateTime(QDate(t.date.year, t.date.month, t.date.day), QTime(t.hour, t.minute, t.second),
                                      Qt::UTC));
        }
    };
    return std::visit(Visitor{}, value);
}

QVariant cellData(const Value& v, FieldType type, int role) {
    switch (role) {
    case Qt::DisplayRole:
        return isNull(v) ? QStringLiteral("<Null>") : QString::fromStdString(valueText(v));
    case Qt::EditRole:
        return toVariant(v);
    case Qt::TextAlignmentRole: {
        // Whatever is neither text nor a date counts as a number here, object identifiers
        // included.
        const bool numeric = type != FieldType::String && type != FieldType::Date;
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::ForegroundRole:
        return isNull(v) ? QVariant(QColor(Qt::gray)) : QVariant();
    default:
        return {};
    }
}

}  // namespace durv::desktop
