// Geodatabase tables, their rows and cursors.
#include "platform/gdal/geodatabase_table.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <limits>

#include "gis/value_parse.h"
#include "platform/gdal/field_values.h"

namespace durv::platform {

namespace {

// Reads and writes the attribute rows of one GeoPackage table through SQLite, converting between
// SQLite's storage classes and the host's Value types. open() reads the schema and fixes one field
// order, which the SELECT text, a row's values and the writable columns share by index. search()
// gives a cursor that builds rows, createRow() gives an empty one, and Row::store() calls back
// into insert() or update(). Those two open the file's write batch before their statement runs and
// count the row afterwards, while open(), search() and rowCount() commit that batch first. Cursors
// and rows hold the table by shared_ptr, so its closing commit waits for them.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The field type of a declared column type; GDAL's GeoPackage mapping, folded onto the host's
// types (64-bit integers read as long integers).
Field fieldOf(std::string name, const std::string& declared, bool primaryKey) {
    // The declared type is matched in upper case without its parenthesised part: "text(50)"
    // becomes base TEXT with length 50, and "NUMERIC(10,2)" becomes Double. A name that matches no
    // case reads as String.
    Field f;
    f.name = std::move(name);
    std::string type = upper(declared);
    const auto paren = type.find('(');
    std::string base = type.substr(0, paren);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // Only a key declared exactly INTEGER is SQLite's own rowid, which is what insert() gets back.
    // The test has to come before the INT prefix test below, which would make the key a plain
    // Integer.
    if (primaryKey && base == "INTEGER") f.type = FieldType::OID;
    else if (base == "SMALLINT" || base == "TINYINT" || base == "BOOLEAN") f.type = FieldType::SmallInteger;
    else if (base.starts_with("INT") || base == "MEDIUMINT" || base == "BIGINT") f.type = FieldType::Integer;
    else if (base == "FLOAT") f.type = FieldType::Single;
    else if (base == "DOUBLE" || base == "REAL" || base == "NUMERIC") f.type = FieldType::Double;
    else if (base == "DATE" || base == "DATETIME") f.type = FieldType::Date;
    else {
        f.type = FieldType::String;
        // atoi stops at the closing parenthesis, so "TEXT(50)" gives 50. Without a parenthesis the
        // length keeps the field's default.
        if (paren != std::string::npos) f.length = std::atoi(type.c_str() + paren + 1);
    }
    return f;
}

class Cursor final : public ICursor {
public:
    Cursor(std::shared_ptr<GeodatabaseTable> table, sql::StatementPtr stmt)
        : table_(std::move(table)), stmt_(std::move(stmt)) {}
    std::unique_ptr<IRow> nextRow() override;

private:
    std::shared_ptr<GeodatabaseTable> table_;
    // Declared after table_ so that it is destroyed first: the statement is finalized while the
    // table still keeps the connection open.
    sql::StatementPtr stmt_;
};

class Row final : public IRow {
public:
    // The values are in field order, one for each field of the table. A negative oid marks a row
    // that has not been stored yet.
    Row(std::shared_ptr<GeodatabaseTable> table, std::vector<Value> values, std::int64_t oid)
        : table_(std::move(table)), values_(std::move(values)), oid_(oid) {}

    std::int64_t oid() const override { return oid_; }
    Value value(int index) const override {
        table_->fieldList().field(index);  // range check with the field list's own message
        return values_[static_cast<std::size_t>(index)];
    }
    void setValue(int index, const Value& value) override {
        // The right side is evaluated first, so field(index) checks the range before values_ is
        // indexed. The value is converted to the field's type here, and the file is not touched
        // until store().
        values_[static_cast<std::size_t>(index)] = convertForField(table_->fieldList().field(index), value);
    }
    void store() override {
        if (oid_ < 0) {
            // Remembering the new oid turns the next store() of this object into an update of the
            // same row instead of a second insert.
            oid_ = table_->insert(values_);
            // Value has no 64-bit integer, so an oid above 2147483647 is not copied into the OID
            // field; oid() still returns it in full.
            if (table_->oidIndex() >= 0 && oid_ <= std::numeric_limits<std::int32_t>::max())
                values_[static_cast<std::size_t>(table_->oidIndex())] = static_cast<std::int32_t>(oid_);
        } else {
            table_->update(oid_, values_);
        }
    }

private:
    std::shared_ptr<GeodatabaseTable> table_;
    std::vector<Value> values_;
    std::int64_t oid_;
};

std::unique_ptr<IRow> Cursor::nextRow() {
    // A finished cursor keeps returning null. Without dropping the statement at the end, another
    // sqlite3_step would start again from the first row.
    if (!stmt_) return nullptr;
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_DONE) {
        stmt_.reset();
        return nullptr;
    }
    if (rc != SQLITE_ROW) sql::throwSqlite(sqlite3_db_handle(stmt_.get()), rc, "read the table " + table_->name());
    const int n = table_->fieldList().fieldCount();
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(n));
    // Result column i is field i, because selectText() lists the columns in field order.
    for (int i = 0; i < n; ++i) values.push_back(table_->columnValue(stmt_.get(), i, i));
    // Read as 64 bits straight from the statement, since the Value of the same column may have
    // become a double. A table without an OID field gives -1.
    const std::int64_t oid = table_->oidIndex() >= 0 ? sqlite3_column_int64(stmt_.get(), table_->oidIndex()) : -1;
    return std::make_unique<Row>(table_, std::move(values), oid);
}

// The case numbers are the positions of the alternatives in Value, so reordering that variant
// changes what is bound here without a compile error.
void bindOne(sqlite3_stmt* stmt, int parameter, const Value& v) {
    switch (v.index()) {
        case 0: sqlite3_bind_null(stmt, parameter); break;
        case 1: sqlite3_bind_int(stmt, parameter, std::get<std::int16_t>(v)); break;
        case 2: sqlite3_bind_int(stmt, parameter, std::get<std::int32_t>(v)); break;
        case 3: sqlite3_bind_double(stmt, parameter, std::get<double>(v)); break;
        case 4: {
            const auto& s = std::get<std::string>(v);
            // SQLITE_STATIC makes no copy: the string must stay alive and unchanged until the
            // statement has been stepped. insert() and update() step it while the caller's values
            // still exist.
            sqlite3_bind_text(stmt, parameter, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            break;
        }
        case 5: {
            // Dates as GeoPackage DATE text, "YYYY-MM-DD".
            const Date& d = std::get<Date>(v);
            char buf[16];
            const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
            // SQLITE_TRANSIENT makes SQLite copy the text, because buf is gone before the
            // statement runs.
            sqlite3_bind_text(stmt, parameter, buf, n, SQLITE_TRANSIENT);
            break;
        }
    }
}

}  // namespace

// The prefix comparison ignores ASCII case, so "GPKG_contents" is reserved too. The size is
// checked first because a string_view need not end in a null character.
bool isReservedName(std::string_view name) {
    for (std::string_view prefix : {"gpkg_", "sqlite_", "rtree_"})
        if (name.size() >= prefix.size() &&
            sqlite3_strnicmp(name.data(), prefix.data(), static_cast<int>(prefix.size())) == 0)
            return true;
    return false;
}

// The inverse of fieldOf(): a column created with one of these types reads back as the same field
// type. For example, a String of length 50 becomes TEXT(50) and comes back with length 50.
std::string columnTypeFor(const Field& field) {
    switch (field.type) {
        case FieldType::SmallInteger: return "SMALLINT";
        // MEDIUMINT is GeoPackage's 32-bit integer; INTEGER would declare a 64-bit column.
        case FieldType::Integer: return "MEDIUMINT";
        case FieldType::Single: return "FLOAT";
        case FieldType::Double: return "REAL";
        case FieldType::String: return field.length > 0 ? "TEXT(" + std::to_string(field.length) + ")" : "TEXT";
        case FieldType::Date: return "DATE";
        // AUTOINCREMENT keeps SQLite from giving a deleted row's OID to a new row.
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
      oidIndex_(oidIndex) {
    for (int i = 0; i < fields_.fieldCount(); ++i) {
        const FieldType t = fields_.field(i).type;
        // SQLite assigns the OID itself. Geometry must stay out because columnValue() reads it as
        // null, so an update that included it would erase the stored shape.
        if (t != FieldType::OID && t != FieldType::Geometry) writable_.push_back(i);
    }
}

// An exception leaving a destructor would end the process, so a failing commit is swallowed here.
GeodatabaseTable::~GeodatabaseTable() {
    try {
        file_->commit();
    } catch (const HostError&) {
        // Reported to nobody: ITable::flush() is the way to learn of a failing commit.
    }
}

std::shared_ptr<GeodatabaseTable> GeodatabaseTable::open(std::shared_ptr<GeodatabaseFile> file,
                                                         std::string workspacePath, const std::string& name) {
    sqlite3* db = file->db();
    // Stores still waiting in the batch are committed before the schema is read; a commit that
    // fails throws from here.
    file->commit();
    const std::string what = "open the table " + name + " in " + workspacePath;

    // The name as the schema spells it. The lookup ignores case, and the later statements and the
    // table's own name use this spelling.
    std::string stored;
    {
        auto stmt = sql::prepare(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? "
                                     "COLLATE NOCASE", what);
        sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) stored = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        else if (rc != SQLITE_DONE) sql::throwSqlite(db, rc, what);
    }
    // GeoPackage and SQLite system tables are reported as missing, just like a name that does not
    // exist.
    if (stored.empty() || isReservedName(stored))
        throw HostError(err::GdbTableNotFound, "The geodatabase " + workspacePath + " has no table named " + name + ".");

    std::string geometryColumn;
    {
        auto stmt = sql::prepare(
            db, "SELECT column_name FROM gpkg_geometry_columns WHERE table_name = ? COLLATE NOCASE", what);
        sqlite3_bind_text(stmt.get(), 1, stored.c_str(), -1, SQLITE_TRANSIENT);
        // No row means a table without a registered geometry; the empty name then matches no
        // column below.
        if (sqlite3_step(stmt.get()) == SQLITE_ROW)
            geometryColumn = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    }

    // OID first, then the geometry, then the attributes in their column order.
    std::vector<Field> oid, geometry, attributes;
    {
        auto stmt = sql::prepare(db, "SELECT name, type, pk FROM pragma_table_info(?)", what);
        sqlite3_bind_text(stmt.get(), 1, stored.c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            std::string column = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            const auto* type = sqlite3_column_text(stmt.get(), 1);
            const bool pk = sqlite3_column_int(stmt.get(), 2) == 1;
            Field f = fieldOf(column, type ? reinterpret_cast<const char*>(type) : "", pk);
            // The geometry column is recognised by its registered name, not by its declared type,
            // which fieldOf() would have turned into String.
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
        if (rc != SQLITE_DONE) sql::throwSqlite(db, rc, what);
    }
    {
        // Aliases live in the schema extension's table; files without it simply have none (the
        // statement does not prepare).
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db, "SELECT column_name, name FROM gpkg_data_columns WHERE table_name = ? COLLATE NOCASE", -1,
                           &raw, nullptr);
        if (const sql::StatementPtr stmt{raw}) {
            sqlite3_bind_text(stmt.get(), 1, stored.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
                const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
                const auto* alias = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
                // The alias may be NULL in this table; the field then keeps the alias it has.
                if (!column || !alias) continue;
                for (auto* list : {&oid, &geometry, &attributes})
                    for (Field& f : *list)
                        if (sqlite3_stricmp(f.name.c_str(), column) == 0) f.alias = alias;
            }
        }
    }

    Fields fields;
    std::vector<std::string> columns;
    // Builds two parallel lists: columns[i] is the quoted name of field i. For a table declared as
    // name, geom, fid, with geom registered and fid the key, the fields are fid, geom, name; the
    // OID index is 0 and only index 2 is writable.
    for (auto* list : {&oid, &geometry, &attributes})
        for (Field& f : *list) {
            // The name has to be taken before the field is moved away on the next line.
            columns.push_back(sql::quoteIdentifier(f.name));
            fields.addField(std::move(f));
        }
    return std::make_shared<GeodatabaseTable>(std::move(file), std::move(workspacePath), std::move(stored),
                                              std::move(fields), std::move(columns), oid.empty() ? -1 : 0);
}

std::string GeodatabaseTable::selectText() const {
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < columns_.size(); ++i) text += (i ? ", " : "") + columns_[i];
    text += " FROM " + sql::quoteIdentifier(name_);
    // Rows come back in ascending OID order. Without an OID field the order is left to SQLite.
    if (oidIndex_ >= 0) text += " ORDER BY " + columns_[static_cast<std::size_t>(oidIndex_)];
    return text;
}

std::unique_ptr<ICursor> GeodatabaseTable::search() {
    // Commits before the statement is prepared, so a failing commit is thrown here and not in the
    // middle of reading.
    file_->commit();
    // shared_from_this() needs the table to be owned by a shared_ptr, as open() arranges.
    return std::make_unique<Cursor>(shared_from_this(),
                                    sql::prepare(file_->db(), selectText(), "read the table " + name_));
}

std::int64_t GeodatabaseTable::rowCount() {
    file_->commit();
    const std::string what = "count the rows of " + name_;
    auto stmt = sql::prepare(file_->db(), "SELECT COUNT(*) FROM " + sql::quoteIdentifier(name_), what);
    const int rc = sqlite3_step(stmt.get());
    // COUNT(*) gives one row even for an empty table, so any other result is an error.
    if (rc != SQLITE_ROW) sql::throwSqlite(file_->db(), rc, what);
    return sqlite3_column_int64(stmt.get(), 0);
}

std::unique_ptr<IRow> GeodatabaseTable::createRow() {
    // One default Value for each field, and -1 so that store() inserts. Nothing reaches the file
    // before that.
    return std::make_unique<Row>(shared_from_this(), std::vector<Value>(static_cast<std::size_t>(fields_.fieldCount())),
                                 -1);
}

void GeodatabaseTable::flush() { file_->commit(); }

int GeodatabaseTable::bindValues(sqlite3_stmt* stmt, const Value* values, int parameter) const {
    // values is the whole row in field order, while parameters count only writable fields. With
    // writable_ {2, 3} and parameter 1, values[2] goes to the first, values[3] to the second, and
    // 3 is returned as the next free one.
    for (int index : writable_) bindOne(stmt, parameter++, values[index]);
    return parameter;
}

std::string GeodatabaseTable::insertText() const {
    std::string text = "INSERT INTO " + sql::quoteIdentifier(name_);
    // SQL does not accept an empty column list, so a table with nothing to write gets its row this
    // way.
    if (writable_.empty()) return text + " DEFAULT VALUES";
    std::string columns, parameters;
    for (int index : writable_) {
        columns += (columns.empty() ? "" : ", ") + columns_[static_cast<std::size_t>(index)];
        parameters += parameters.empty() ? "?" : ", ?";
    }
    return text + " (" + columns + ") VALUES (" + parameters + ")";
}

std::int64_t GeodatabaseTable::insert(const std::vector<Value>& values) {
    // The batch must be open before the step; otherwise SQLite would commit this row in a
    // transaction of its own.
    file_->beginStore();
    // Prepared once and kept for later rows, which works because the text depends only on the name
    // and columns fixed at construction.
    if (!insert_) insert_ = sql::prepare(file_->db(), insertText(), "store a row in " + name_);
    sqlite3_stmt* stmt = insert_.get();
    bindValues(stmt, values.data(), 1);  // every parameter, so nothing of the last row stays bound
    const int rc = sqlite3_step(stmt);
    // Reset before the result is checked, so that the kept statement can be bound again even after
    // a failed store. rc still holds the result of the step.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) sql::throwSqlite(file_->db(), rc, "store a row in " + name_);
    // The last rowid belongs to the connection, which other tables of the file share, so it is
    // read before anything else can insert.
    const std::int64_t oid = sqlite3_last_insert_rowid(file_->db());
    file_->rowStored();
    return oid;
}

void GeodatabaseTable::update(std::int64_t oid, const std::vector<Value>& values) {
    // Without an OID there is no column for the WHERE clause to find the row by.
    if (oidIndex_ < 0) throw HostError(err::GdbIo, "The rows of " + name_ + " cannot be changed: it has no OBJECTID.");
    if (writable_.empty()) return;
    const std::string what = "store a row in " + name_;
    std::string text = "UPDATE " + sql::quoteIdentifier(name_) + " SET ";
    // Sets all writable fields, not just the changed ones, so of two Row objects for the same row,
    // the one stored last decides every writable column.
    for (std::size_t i = 0; i < writable_.size(); ++i)
        text += (i ? ", " : "") + columns_[static_cast<std::size_t>(writable_[i])] + " = ?";
    text += " WHERE " + columns_[static_cast<std::size_t>(oidIndex_)] + " = ?";
    auto stmt = sql::prepare(file_->db(), text, what);
    file_->beginStore();
    // The parameter after the last SET value is the one in the WHERE clause: with three writable
    // columns, last is 4.
    const int last = bindValues(stmt.get(), values.data(), 1);
    sqlite3_bind_int64(stmt.get(), last, oid);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE) sql::throwSqlite(file_->db(), rc, what);
    file_->rowStored();
}

Value GeodatabaseTable::columnValue(sqlite3_stmt* stmt, int column, int fieldIndex) const {
    // SQLite can hold a value of another kind than the column declares, so the storage class
    // decides along with the field type. It is read before any text conversion, after which SQLite
    // no longer defines it.
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL) return Null{};
    const FieldType type = fields_.field(fieldIndex).type;
    // Geometry and other blobs have no Value form and read as null.
    if (type == FieldType::Geometry || storage == SQLITE_BLOB) return Null{};
    auto text = [&] {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    };
    switch (type) {
        case FieldType::OID:
        case FieldType::Integer:
        case FieldType::SmallInteger: {
            // Text or a fraction found in an integer column is returned as it is rather than
            // forced to an integer.
            if (storage == SQLITE_TEXT) return text();
            if (storage == SQLITE_FLOAT) return sqlite3_column_double(stmt, column);
            const std::int64_t v = sqlite3_column_int64(stmt, column);
            // The smallest fitting type is used, so no value is cut off: 40000 in a SMALLINT
            // column comes back as a 32-bit integer, and 3000000000 in an integer column as a
            // double.
            if (type == FieldType::SmallInteger && v >= std::numeric_limits<std::int16_t>::min() &&
                v <= std::numeric_limits<std::int16_t>::max())
                return static_cast<std::int16_t>(v);
            if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(v);
            return static_cast<double>(v);
        }
        case FieldType::Single:
        case FieldType::Double:
            if (storage == SQLITE_TEXT) return text();
            return sqlite3_column_double(stmt, column);
        case FieldType::Date: {
            std::string t = text();
            // Only the first ten characters count, so "2024-03-07T12:00:00Z" gives 2024-03-07.
            // Text that does not parse as a date is returned unchanged as a string.
            if (auto d = parseIsoDate(std::string_view(t).substr(0, 10))) return *d;
            return t;
        }
        case FieldType::String:
        case FieldType::Geometry:
            break;
    }
    // A number stored in a text column arrives here and is converted by SQLite: the integer 42
    // becomes "42".
    return text();
}

}  // namespace durv::platform
