// Geodatabase tables, their rows and cursors.
#include "platform/geopackage/geodatabase_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>
#include <optional>
#include <string_view>

#include "gis/instant.h"
#include "gis/field_conversion.h"
#include "gis/value_parse.h"
#include "platform/geopackage/field_values.h"
#include "platform/geopackage/geopackage_contents.h"
#include "platform/geopackage/geodatabase_series.h"
#include "platform/geopackage/sqlite_keyed_rows.h"
#include "platform/geopackage/sqlite_series_reads.h"

namespace durv::platform::geopackage {

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The field type of a declared column type; GDAL's GeoPackage mapping, folded onto the host's
// types (64-bit integers read as long integers).
Field fieldOf(std::string name, const std::string& declared, bool primaryKey) {
    Field f;
    f.name = std::move(name);
    std::string type = upper(declared);
    const auto paren = type.find('(');
    std::string base = type.substr(0, paren);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (primaryKey && base == "INTEGER") f.type = FieldType::OID;
    else if (base == "SMALLINT" || base == "TINYINT" || base == "BOOLEAN") f.type = FieldType::SmallInteger;
    else if (base.starts_with("INT") || base == "MEDIUMINT" || base == "BIGINT") f.type = FieldType::Integer;
    else if (base == "FLOAT") f.type = FieldType::Single;
    else if (base == "DOUBLE" || base == "REAL" || base == "NUMERIC") f.type = FieldType::Double;
    else if (base == "DATE") f.type = FieldType::Date;
    else if (base == "DATETIME") f.type = FieldType::Date, f.withTime = true;
    else {
        f.type = FieldType::String;
        if (paren != std::string::npos) f.length = std::atoi(type.c_str() + paren + 1);
    }
    return f;
}

// "YYYY-MM-DDTHH:MM:SSZ" of a real instant: the stored form itself, kept as it comes.
bool isUtcInstantText(std::string_view text) {
    if (text.size() != 20 || text[10] != 'T' || text[19] != 'Z') return false;
    const auto parsed = parseStoredInstant(text);
    return parsed.has_value();
}

class Cursor final : public ICursor {
public:
    Cursor(std::shared_ptr<GeodatabaseTable> table, sqlite::StatementPtr stmt)
        : table_(std::move(table)), stmt_(std::move(stmt)) {}
    std::unique_ptr<IRow> nextRow() override;

private:
    std::shared_ptr<GeodatabaseTable> table_;
    sqlite::StatementPtr stmt_;
};

// A row read from the table or made by createRow. A stored row may be held back by its table;
// asking for its identifier writes the held rows first, so the answer is always SQLite's.
class Row final : public IRow, public StoredRow {
public:
    Row(std::shared_ptr<GeodatabaseTable> table, std::vector<Value> values, std::int64_t oid)
        : table_(std::move(table)), values_(std::move(values)), oid_(oid) {}
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    ~Row() override {
        if (held_) table_->forget(*this);
    }

    std::int64_t oid() const override {
        if (held_) table_->writeHeldRows();
        return oid_;
    }
    Value value(int index) const override {
        table_->fieldList().field(index);  // range check with the field list's own message
        if (held_ && index == table_->oidIndex()) table_->writeHeldRows();
        return values_[static_cast<std::size_t>(index)];
    }
    void setValue(int index, const Value& value) override {
        values_[static_cast<std::size_t>(index)] = convertForField(table_->fieldList().field(index), value);
    }
    void store() override {
        if (held_) table_->writeHeldRows();  // a change to a row not yet written: write it first
        if (oid_ < 0) held_ = table_->insert(values_, this);
        else table_->update(oid_, values_);
    }

private:
    void written(std::int64_t oid) override {
        held_ = false;
        oid_ = oid;
        if (table_->oidIndex() >= 0 && oid <= std::numeric_limits<std::int32_t>::max())
            values_[static_cast<std::size_t>(table_->oidIndex())] = static_cast<std::int32_t>(oid);
    }
    void notWritten() override { held_ = false; }

    std::shared_ptr<GeodatabaseTable> table_;
    std::vector<Value> values_;
    std::int64_t oid_;
    bool held_ = false;  // stored, waiting in the table's held rows
};

// The insert cursor: values converted as a row's, each store a new row that nobody asks about
// afterwards (its identifier is not kept).
class RowBuffer final : public IRow {
public:
    explicit RowBuffer(std::shared_ptr<GeodatabaseTable> table)
        : table_(std::move(table)), values_(static_cast<std::size_t>(table_->fieldList().fieldCount())) {}
    std::int64_t oid() const override { return -1; }
    Value value(int index) const override {
        table_->fieldList().field(index);  // range check with the field list's own message
        return values_[static_cast<std::size_t>(index)];
    }
    void setValue(int index, const Value& value) override {
        values_[static_cast<std::size_t>(index)] = convertForField(table_->fieldList().field(index), value);
    }
    void store() override { table_->insert(values_, nullptr); }

private:
    std::shared_ptr<GeodatabaseTable> table_;
    std::vector<Value> values_;
};

// The typed insert cursor: each value converted for its field as it is set and kept as the
// cell the statement binds. The usual pairs (a whole number for a long integer field, a
// number for a double field, a text for a text or date field) are converted here; every
// other pair, and every value a field refuses, goes through convertForField, so that values
// and errors are those of setValue.
class RowWriter final : public IRowWriter {
public:
    explicit RowWriter(std::shared_ptr<GeodatabaseTable> table)
        : table_(std::move(table)), cells_(static_cast<std::size_t>(table_->fieldList().fieldCount())) {}

    void setInteger(int index, std::int32_t value) override {
        const Field& field = table_->fieldList().field(index);
        if (field.type == FieldType::Integer) return cell(index).setInteger(value);
        convert(index, field, value);
    }
    void setReal(int index, double value) override {
        const Field& field = table_->fieldList().field(index);
        if (field.type == FieldType::Double) return cell(index).setReal(value);
        convert(index, field, value);
    }
    void setText(int index, std::string_view text) override {
        const Field& field = table_->fieldList().field(index);
        if (field.type == FieldType::Date && field.withTime) {
            if (isUtcInstantText(text)) return cell(index).setText(text);
        } else if (field.type == FieldType::Date) {
            if (const std::optional<Date> date = parseIsoDate(text)) return cell(index).setDate(*date);
        } else if (field.type == FieldType::String) {
            if (field.length <= 0 || text.size() <= static_cast<std::size_t>(field.length))
                return cell(index).setText(text);
        }
        convert(index, field, std::string(text));
    }
    void setNull(int index) override {
        table_->fieldList().field(index);  // range check with the field list's own message
        cell(index).setNull();
    }
    void store() override { table_->insert(cells_, nullptr); }

private:
    FieldCell& cell(int index) { return cells_[static_cast<std::size_t>(index)]; }
    void convert(int index, const Field& field, const Value& value) { cell(index).set(convertForField(field, value)); }

    std::shared_ptr<GeodatabaseTable> table_;
    std::vector<FieldCell> cells_;
};

std::unique_ptr<IRow> Cursor::nextRow() {
    if (!stmt_) return nullptr;
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_DONE) {
        stmt_.reset();
        return nullptr;
    }
    if (rc != SQLITE_ROW) sqlite::throwSqlite(sqlite3_db_handle(stmt_.get()), rc, "read the table " + table_->name());
    const int n = table_->fieldList().fieldCount();
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(table_->columnValue(stmt_.get(), i, i));
    const std::int64_t oid = table_->oidIndex() >= 0 ? sqlite3_column_int64(stmt_.get(), table_->oidIndex()) : -1;
    return std::make_unique<Row>(table_, std::move(values), oid);
}

std::vector<int> writableFields(const Fields& fields) {
    std::vector<int> writable;
    for (int i = 0; i < fields.fieldCount(); ++i) {
        const FieldType t = fields.field(i).type;
        if (t != FieldType::OID && t != FieldType::Geometry) writable.push_back(i);
    }
    return writable;
}

// SQLite takes at least 999 parameters in a statement.
std::size_t rowsPerStatementFor(std::size_t width) {
    return std::clamp<std::size_t>(999 / std::max<std::size_t>(width, 1), 1, 64);
}

}  // namespace

bool isReservedName(std::string_view name) {
    for (std::string_view prefix : {"gpkg_", "sqlite_", "rtree_"})
        if (name.size() >= prefix.size() &&
            sqlite3_strnicmp(name.data(), prefix.data(), static_cast<int>(prefix.size())) == 0)
            return true;
    return false;
}

std::string columnTypeFor(const Field& field) {
    switch (field.type) {
        case FieldType::SmallInteger: return "SMALLINT";
        case FieldType::Integer: return "MEDIUMINT";
        case FieldType::Single: return "FLOAT";
        case FieldType::Double: return "REAL";
        case FieldType::String: return field.length > 0 ? "TEXT(" + std::to_string(field.length) + ")" : "TEXT";
        case FieldType::Date: return field.withTime ? "DATETIME" : "DATE";
        case FieldType::OID: return "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL";
        case FieldType::Geometry: break;
    }
    throw HostError(err::InvalidArgument, "The field " + field.name + " cannot be created in a table.");
}

GeodatabaseTable::GeodatabaseTable(std::shared_ptr<GeodatabaseFile> file, std::string workspacePath, std::string name,
                                   Fields fields, std::vector<std::string> columns, int oidIndex)
    : file_(std::move(file)),
      workspacePath_(std::move(workspacePath)),
      name_(std::move(name)),
      fields_(std::move(fields)),
      columns_(std::move(columns)),
      oidIndex_(oidIndex),
      writable_(writableFields(fields_)),
      held_(writable_.size(), rowsPerStatementFor(writable_.size())) {
    // Rows are held back and written many to a statement only where SQLite can refuse none
    // of them, so that a refused row still fails at its own store (the field types are
    // checked at setValue already).
    holdRows_ = rowsPerStatementFor(writable_.size()) > 1 && canHoldRows();
}

GeodatabaseTable::~GeodatabaseTable() {
    try {
        writeHeldRows();
        file_->commit();
    } catch (const HostError&) {
        // Reported to nobody: ITable::flush() is the way to learn of a failing write or commit.
    }
    file_->releaseRows(this);
}

bool GeodatabaseTable::canHoldRows() const {
    // The identifiers of a many-row statement are known only when SQLite assigns them one
    // after the other: an AUTOINCREMENT key does (a plain one may pick random ones once the
    // largest possible identifier is taken).
    if (oidIndex_ < 0 || writable_.empty()) return false;
    sqlite3* db = file_->db();
    int autoincrement = 0;
    if (sqlite3_table_column_metadata(db, "main", name_.c_str(), fields_.field(oidIndex_).name.c_str(), nullptr,
                                      nullptr, nullptr, nullptr, &autoincrement) != SQLITE_OK ||
        !autoincrement)
        return false;
    // Anything that could refuse a row: NOT NULL fields, triggers, unique indexes, CHECK,
    // foreign keys, STRICT typing, virtual tables. The text test errs on the side of caution.
    auto stmt = sqlite::prepare(
        db,
        "SELECT (SELECT COUNT(*) FROM pragma_table_info(?1) WHERE \"notnull\" AND pk = 0) + "
        "(SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = ?1 AND type = 'trigger') + "
        "(SELECT COUNT(*) FROM pragma_index_list(?1) WHERE \"unique\") + "
        "(SELECT COUNT(*) FROM sqlite_master WHERE name = ?1 AND type = 'table' AND "
        "(upper(sql) LIKE '%CHECK%' OR upper(sql) LIKE '%UNIQUE%' OR upper(sql) LIKE '%REFERENCES%' OR "
        "upper(sql) LIKE '%STRICT%' OR upper(sql) LIKE 'CREATE VIRTUAL%'))",
        "read the table " + name_);
    sqlite3_bind_text(stmt.get(), 1, name_.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(stmt.get()) == SQLITE_ROW && sqlite3_column_int(stmt.get(), 0) == 0;
}

std::shared_ptr<GeodatabaseTable> GeodatabaseTable::open(std::shared_ptr<GeodatabaseFile> file,
                                                         std::string workspacePath, const std::string& name) {
    sqlite3* db = file->db();
    file->commit();
    const std::string what = "open the table " + name + " in " + workspacePath;

    std::string stored;
    {
        auto stmt = sqlite::prepare(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? "
                                     "COLLATE NOCASE", what);
        sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) stored = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        else if (rc != SQLITE_DONE) sqlite::throwSqlite(db, rc, what);
    }
    if (stored.empty() || isReservedName(stored))
        throw HostError(err::GdbTableNotFound, "The geodatabase " + workspacePath + " has no table named " + name + ".");

    const std::string geometryColumn = geometryColumnOf(db, stored, what);

    // OID first, then the geometry, then the attributes in their column order.
    std::vector<Field> oid, geometry, attributes;
    {
        auto stmt = sqlite::prepare(db, "SELECT name, type, pk FROM pragma_table_info(?)", what);
        sqlite3_bind_text(stmt.get(), 1, stored.c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            std::string column = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            const auto* type = sqlite3_column_text(stmt.get(), 1);
            const bool pk = sqlite3_column_int(stmt.get(), 2) == 1;
            Field f = fieldOf(column, type ? reinterpret_cast<const char*>(type) : "", pk);
            if (!geometryColumn.empty() && sqlite3_stricmp(column.c_str(), geometryColumn.c_str()) == 0) {
                f.type = FieldType::Geometry;
                geometry.push_back(std::move(f));
            } else if (f.type == FieldType::OID && oid.empty()) {
                oid.push_back(std::move(f));
            } else {
                if (f.type == FieldType::OID) f.type = FieldType::Integer;
                attributes.push_back(std::move(f));
            }
        }
        if (rc != SQLITE_DONE) sqlite::throwSqlite(db, rc, what);
    }
    {
        // Aliases live in the schema extension's table; files without it simply have none (the
        // statement does not prepare).
        if (const auto stmt = sqlite::prepareIfValid(
                db, "SELECT column_name, name FROM gpkg_data_columns WHERE table_name = ? COLLATE NOCASE")) {
            sqlite3_bind_text(stmt.get(), 1, stored.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
                const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
                const auto* alias = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
                if (!column || !alias) continue;
                for (auto* list : {&oid, &geometry, &attributes})
                    for (Field& f : *list)
                        if (sqlite3_stricmp(f.name.c_str(), column) == 0) f.alias = alias;
            }
        }
    }

    Fields fields;
    std::vector<std::string> columns;
    for (auto* list : {&oid, &geometry, &attributes})
        for (Field& f : *list) {
            columns.push_back(sqlite::quoteIdentifier(f.name));
            fields.addField(std::move(f));
        }
    return std::make_shared<GeodatabaseTable>(std::move(file), std::move(workspacePath), std::move(stored),
                                              std::move(fields), std::move(columns), oid.empty() ? -1 : 0);
}

std::string GeodatabaseTable::selectText() const {
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < columns_.size(); ++i) text += (i ? ", " : "") + columns_[i];
    text += " FROM " + sqlite::quoteIdentifier(name_);
    if (oidIndex_ >= 0) text += " ORDER BY " + columns_[static_cast<std::size_t>(oidIndex_)];
    return text;
}

std::unique_ptr<ICursor> GeodatabaseTable::search() {
    writeHeldRows();
    file_->commit();
    return std::make_unique<Cursor>(shared_from_this(),
                                    sqlite::prepare(file_->db(), selectText(), "read the table " + name_));
}

std::int64_t GeodatabaseTable::rowCount() {
    writeHeldRows();
    file_->commit();
    const std::string what = "count the rows of " + name_;
    auto stmt = sqlite::prepare(file_->db(), "SELECT COUNT(*) FROM " + sqlite::quoteIdentifier(name_), what);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) sqlite::throwSqlite(file_->db(), rc, what);
    return sqlite3_column_int64(stmt.get(), 0);
}

std::unique_ptr<IRow> GeodatabaseTable::createRow() {
    return std::make_unique<Row>(shared_from_this(), std::vector<Value>(static_cast<std::size_t>(fields_.fieldCount())),
                                 -1);
}

std::unique_ptr<IRow> GeodatabaseTable::createRowBuffer() { return std::make_unique<RowBuffer>(shared_from_this()); }

std::unique_ptr<IRowWriter> GeodatabaseTable::createRowWriter() { return std::make_unique<RowWriter>(shared_from_this()); }

std::unique_ptr<ISeriesStore> GeodatabaseTable::seriesStore(const SeriesFields& fields) {
    return newGeodatabaseSeries(file_, name_, fields_, fields);
}

bool GeodatabaseTable::readSeries(const SeriesReadFields& fields, ISeriesReadingSink& sink) {
    flush();
    return readSqliteSeries(workspacePath_, name_, fields_, fields, sink);
}

std::unique_ptr<IKeyedRows> GeodatabaseTable::keyedRows() {
    flush();
    return openSqliteKeyedRows(workspacePath_, name_, fields_);
}

void GeodatabaseTable::flush() {
    writeHeldRows();
    file_->commit();
    if (unreported_) throw *std::exchange(unreported_, std::nullopt);
}

int GeodatabaseTable::bindCells(sqlite3_stmt* stmt, const std::vector<FieldCell>& cells, int parameter) const {
    for (int index : writable_) bindCell(stmt, parameter++, cells[static_cast<std::size_t>(index)]);
    return parameter;
}

const std::vector<FieldCell>& GeodatabaseTable::cellsOf(const std::vector<Value>& values) {
    valueCells_.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) valueCells_[i].set(values[i]);
    return valueCells_;
}

std::string GeodatabaseTable::insertText(int rows) const {
    std::string text = "INSERT INTO " + sqlite::quoteIdentifier(name_);
    if (writable_.empty()) return text + " DEFAULT VALUES";
    std::string columns, parameters;
    for (int index : writable_) {
        columns += (columns.empty() ? "" : ", ") + columns_[static_cast<std::size_t>(index)];
        parameters += parameters.empty() ? "(?" : ", ?";
    }
    parameters += ")";
    text += " (" + columns + ") VALUES " + parameters;
    for (int r = 1; r < rows; ++r) text += ", " + parameters;
    return text;
}

void GeodatabaseTable::rowCounted() {
    if (!file_->countRow()) return;
    writeHeldRows();
    file_->commit();
}

bool GeodatabaseTable::insert(const std::vector<Value>& values, StoredRow* row) { return insert(cellsOf(values), row); }

bool GeodatabaseTable::insert(const std::vector<FieldCell>& cells, StoredRow* row) {
    file_->beginStore();
    if (holdRows_) {
        if (held_.empty()) file_->holdRows(this);
        if (held_.hold(cells, writable_, row)) writeHeldRows();
        rowCounted();
        return !held_.empty();
    }
    if (!insert_) insert_ = sqlite::prepare(file_->db(), insertText(1), "store a row in " + name_);
    sqlite3_stmt* stmt = insert_.get();
    bindCells(stmt, cells, 1);  // every parameter, so nothing of the last row stays bound
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) file_->throwWriteFailure(rc, "store a row in " + name_);
    if (row) row->written(sqlite3_last_insert_rowid(file_->db()));
    rowCounted();
    return false;
}

void GeodatabaseTable::writeHeldRows() {
    if (held_.empty()) return;
    file_->releaseRows(this);
    held_.write(*file_, [this](int rows) { return insertText(rows); }, "store the rows held for " + name_);
}

void GeodatabaseTable::writeHeldRowsForFile() {
    try {
        writeHeldRows();
    } catch (const HostError& e) {
        unreported_ = e;
        throw;
    }
}

void GeodatabaseTable::update(std::int64_t oid, const std::vector<Value>& values) {
    if (oidIndex_ < 0) throw HostError(err::GdbIo, "The rows of " + name_ + " cannot be changed: it has no OBJECTID.");
    if (writable_.empty()) return;
    const std::string what = "store a row in " + name_;
    std::string text = "UPDATE " + sqlite::quoteIdentifier(name_) + " SET ";
    for (std::size_t i = 0; i < writable_.size(); ++i)
        text += (i ? ", " : "") + columns_[static_cast<std::size_t>(writable_[i])] + " = ?";
    text += " WHERE " + columns_[static_cast<std::size_t>(oidIndex_)] + " = ?";
    auto stmt = sqlite::prepare(file_->db(), text, what);
    file_->beginStore();
    const int last = bindCells(stmt.get(), cellsOf(values), 1);
    sqlite3_bind_int64(stmt.get(), last, oid);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE) file_->throwWriteFailure(rc, what);
    rowCounted();
}

Value GeodatabaseTable::columnValue(sqlite3_stmt* stmt, int column, int fieldIndex) const {
    const Field& field = fields_.field(fieldIndex);
    return sqliteColumnValue(stmt, column, field.type, field.withTime);
}

bool RowBatch::hold(const std::vector<FieldCell>& cells, const std::vector<int>& writable, StoredRow* row) {
    for (int index : writable) cells_.append(cells[static_cast<std::size_t>(index)]);
    rows_.push_back(row);
    return rows_.size() == rowsPerStatement_;
}

void RowBatch::forget(const StoredRow& row) noexcept {
    // Usually the last one held: the row objects of a population live one store long.
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
        if (*it == &row) {
            *it = nullptr;
            return;
        }
}

void RowBatch::clear() {
    rows_.clear();
    cells_.clear();
}

void RowBatch::write(GeodatabaseFile& file, const std::function<std::string(int)>& insertText,
                     const std::string& what) {
    std::size_t written = 0;
    try {
        file.beginStore();  // a batch that SQLite rolled back meanwhile is begun again
        while (written < rows_.size()) {
            // Full statements of many rows, then the last few one at a time.
            const std::size_t rows = rows_.size() - written >= rowsPerStatement_ ? rowsPerStatement_ : 1;
            sqlite::StatementPtr& cached = rows > 1 ? insertMany_ : insertOne_;
            if (!cached) cached = sqlite::prepare(file.db(), insertText(static_cast<int>(rows)), what);
            sqlite3_stmt* stmt = cached.get();
            cells_.bind(stmt, written * width_, rows * width_);
            const int rc = sqlite3_step(stmt);
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE) file.throwWriteFailure(rc, what);
            // On our own connection, inside our write transaction, one INSERT gives its rows
            // consecutive identifiers ending at the last one inserted (an AUTOINCREMENT key).
            const std::int64_t first = sqlite3_last_insert_rowid(file.db()) - static_cast<std::int64_t>(rows) + 1;
            for (std::size_t r = 0; r < rows; ++r)
                if (StoredRow* row = rows_[written + r]) row->written(first + static_cast<std::int64_t>(r));
            written += rows;
        }
    } catch (...) {
        // A failed statement wrote none of its rows: SQLite undoes the statement (after some
        // I/O failures the whole batch, and the error then says so). Its rows and those after
        // it are dropped: they are not in the file, and their row objects are new rows again,
        // so storing one again writes it anew. The rows of earlier statements stay.
        for (std::size_t r = written; r < rows_.size(); ++r)
            if (StoredRow* row = rows_[r]) row->notWritten();
        clear();
        throw;
    }
    clear();
}

}  // namespace durv::platform::geopackage
