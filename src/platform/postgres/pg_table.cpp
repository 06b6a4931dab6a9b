// Field lists from the server's catalog, cursors by pages of object identifiers, and the row
// store: COPY text for tables without rules (from rows, or straight from the typed insert
// cursor), an INSERT a row for the others.
#include "platform/postgres/pg_table.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "gis/field_conversion.h"
#include "gis/instant.h"
#include "gis/series_readings.h"
#include "gis/value_parse.h"
#include "platform/postgres/pg_keyed_rows.h"
#include "platform/postgres/pg_series.h"
#include "platform/postgres/pg_series_reads.h"
#include "platform/postgres/pg_values.h"

namespace durv::platform::postgres {

namespace {

constexpr int kPageRows = 10000;  // rows a cursor fetches at a time

std::string columnsSql() {
    // The attributes in order, with their type, whether they are the one-column primary key,
    // and whether a NULL is refused. Generated columns take no values and are left out.
    return "SELECT a.attname, t.typname, a.atttypmod, a.attnotnull, a.attgenerated <> '', "
           "  EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
           "          AND ((i.indnatts = 1 AND i.indkey[0] = a.attnum) "
           "               OR (a.attidentity <> '' AND a.attnum = ANY (i.indkey)))) "
           "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
           "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";
}

// Whether the table can refuse a row for reasons of its own, beyond the values' types. With
// `identityKey`, a primary key of an identity column and the partition key is none: the
// identity never repeats, and the missing partition key the table refuses is refused at the
// row's store (Table::requireColumn).
std::string rulesSql(bool identityKey) {
    return std::string("SELECT c.relkind NOT IN ('r', 'p') "
                       "  OR EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid "
                       "             AND (k.contype <> 'p' OR cardinality(k.conkey) > 1") +
           (identityKey ? " AND FALSE" : "") +
           ")) "
           "  OR EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisunique AND NOT i.indisprimary) "
           "  OR EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = c.oid AND NOT g.tgisinternal) "
           "FROM pg_class c WHERE c.oid = $1::oid";
}

FieldType fieldTypeOf(std::string_view type, bool primaryKey) {
    const bool whole = type == "int2" || type == "int4" || type == "int8";
    if (whole && primaryKey) return FieldType::OID;
    if (type == "int2") return FieldType::SmallInteger;
    if (type == "int4" || type == "int8") return FieldType::Integer;
    if (type == "float4") return FieldType::Single;
    if (type == "float8" || type == "numeric") return FieldType::Double;
    if (type == "date" || type == "timestamp" || type == "timestamptz") return FieldType::Date;
    if (type == "geometry" || type == "geography") return FieldType::Geometry;
    return FieldType::String;  // text, varchar and everything else, read as its text
}

bool isFalse(const char* text) { return text[0] == 'f'; }

// The column a partitioned table is partitioned by, when its primary key is that column and an
// identity column (as DURV makes continuous tables): the rows are then checked for the
// partition key at their store and sent with COPY.
std::string identityPartitionKeySql() {
    return "SELECT a.attname FROM pg_partitioned_table p JOIN pg_constraint k ON k.conrelid = p.partrelid "
           "AND k.contype = 'p' AND cardinality(k.conkey) = 2 AND p.partattrs[0] = ANY (k.conkey) "
           "JOIN pg_attribute a ON a.attrelid = p.partrelid AND a.attnum = p.partattrs[0] "
           "WHERE p.partrelid = $1::oid AND p.partnatts = 1 AND EXISTS (SELECT 1 FROM pg_attribute i WHERE "
           "i.attrelid = p.partrelid AND i.attnum = ANY (k.conkey) AND i.attnum <> p.partattrs[0] AND i.attidentity <> '')";
}

// The column a table is partitioned by, when it is partitioned by range of that one column
// and has no default partition: partitions by year of it are made as its rows come.
std::string yearPartitionSql() {
    return "SELECT a.attname FROM pg_partitioned_table p JOIN pg_attribute a ON a.attrelid = p.partrelid "
           "AND a.attnum = p.partattrs[0] WHERE p.partrelid = $1::oid AND p.partstrat = 'r' AND p.partnatts = 1 "
           "AND p.partdefid = 0";
}

constexpr std::size_t kLongestName = 63;  // the server cuts longer names short without a word

// "<table>_<year>", the table's name cut (at a character's start) so that the whole fits.
std::string partitionName(const std::string& table, int year) {
    const std::string suffix = "_" + std::to_string(year);
    std::size_t keep = std::min(table.size(), kLongestName - suffix.size());
    while (keep > 0 && keep < table.size() && (static_cast<unsigned char>(table[keep]) & 0xC0) == 0x80) --keep;
    return table.substr(0, keep) + suffix;
}

// The first instant of a year, as the server reads it in any time zone.
std::string yearStart(int year) { return std::to_string(year) + "-01-01 00:00:00+00"; }

// A double in its shortest text that reads back as the same double.
std::string_view doubleText(double value, char (&buffer)[32]) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, static_cast<std::size_t>((ec == std::errc() ? end : buffer) - buffer)};
}

// A value in the server's text form (parameters and COPY), none for NULL.
std::optional<std::string> textOf(const Value& value) {
    if (isNull(value)) return std::nullopt;
    if (auto d = std::get_if<double>(&value)) {
        char buffer[32];
        return std::string(doubleText(*d, buffer));
    }
    if (auto d = std::get_if<Date>(&value)) return isoDateText(*d);
    return valueText(value);
}

// COPY's text format: tabs between columns, \N for NULL, backslash escapes.
void appendCopyText(std::string& line, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\\': line += "\\\\"; break;
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            default: line += c;
        }
    }
}

void appendCopyValue(std::string& line, const Value& value) {
    const auto text = textOf(value);
    if (!text) line += "\\N";
    else appendCopyText(line, *text);
}

// The field a value is set to, refused when the database computes it (as a row refuses it).
const Field& settableField(const Table& table, int index) {
    const Field& field = table.fieldList().field(index);  // throws for an index outside the list
    if (field.type != FieldType::OID && !table.writable(index))
        throw HostError(err::GdbValueRefused,
                        "The field " + field.name + " is computed by the database and takes no value.");
    return field;
}

class Row final : public IRow {
public:
    Row(std::shared_ptr<Table> table, std::int64_t oid, std::vector<Value> values)
        : table_(std::move(table)), oid_(oid), values_(std::move(values)), set_(values_.size(), false) {}

    std::int64_t oid() const override { return oid_; }

    Value value(int index) const override {
        table_->fieldList().field(index);  // throws for an index outside the list
        return values_[static_cast<std::size_t>(index)];
    }

    void setValue(int index, const Value& value) override {
        const Field& field = settableField(*table_, index);
        values_[static_cast<std::size_t>(index)] = convertForField(field, value);
        set_[static_cast<std::size_t>(index)] = true;
    }

    void store() override {
        if (oid_ >= 0) table_->update(oid_, values_, set_);
        else table_->insert(values_, set_);
    }

private:
    std::shared_ptr<Table> table_;
    std::int64_t oid_;  // -1 for a new row: COPY does not hand identifiers back
    std::vector<Value> values_;
    std::vector<bool> set_;
};

// The typed insert cursor of a table without rules of its own: each value goes straight into
// its column's COPY text. Integers into integer fields, doubles into double fields, dates and
// texts into date and text fields are written as they are; every other value takes the row's
// conversion, so each value is stored, refused and reported exactly as Row::setValue does.
class RowWriter final : public IRowWriter {
public:
    explicit RowWriter(std::shared_ptr<Table> table)
        : table_(std::move(table)),
          cells_(static_cast<std::size_t>(table_->fieldList().fieldCount())),
          set_(cells_.size(), false) {}

    void setInteger(int index, std::int32_t value) override {
        const Field& field = settableField(*table_, index);
        if (field.type != FieldType::Integer) return convert(index, field, value);
        char buffer[16];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        (void)ec;  // an int32 always fits
        cell(index).assign(buffer, end);
    }
    void setReal(int index, double value) override {
        const Field& field = settableField(*table_, index);
        if (field.type != FieldType::Double) return convert(index, field, value);
        char buffer[32];
        cell(index).assign(doubleText(value, buffer));
    }
    void setText(int index, std::string_view text) override {
        const Field& field = settableField(*table_, index);
        if (field.type == FieldType::Date && field.withTime) {
            // "YYYY-MM-DDTHH:MM:SSZ" as it comes: the server reads it as the instant it is.
            if (text.size() == 20 && text[10] == 'T' && text[19] == 'Z')
                if (const std::optional<DateTime> instant = parseStoredInstant(text)) {
                    if (index == table_->partitionColumn()) table_->admitYear(instant->date.year);
                    cell(index).assign(text);
                    return;
                }
        } else if (field.type == FieldType::Date) {
            if (const std::optional<Date> date = parseIsoDate(text)) return setDate(index, *date);
        } else if (field.type == FieldType::String) {
            if (field.length <= 0 || text.size() <= static_cast<std::size_t>(field.length)) {
                std::string& c = cell(index);
                c.clear();
                return appendCopyText(c, text);
            }
        }
        convert(index, field, std::string(text));
    }
    void setNull(int index) override {
        settableField(*table_, index);
        cell(index).assign("\\N");
    }
    void store() override {
        const int required = table_->requiredColumn();
        if (required >= 0 && (!set_[static_cast<std::size_t>(required)] || cells_[static_cast<std::size_t>(required)] == "\\N"))
            table_->refuseMissing(required);
        line_.clear();
        bool first = true;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (!set_[i]) continue;
            if (!first) line_ += '\t';
            first = false;
            line_ += cells_[i];
        }
        line_ += '\n';
        table_->copyLine(set_, line_);
    }

private:
    // The column's text, to be replaced; the column is set from now on.
    std::string& cell(int index) {
        set_[static_cast<std::size_t>(index)] = true;
        return cells_[static_cast<std::size_t>(index)];
    }
    void convert(int index, const Field& field, const Value& value) {
        const Value converted = convertForField(field, value);  // throws before anything is set
        if (index == table_->partitionColumn() && std::holds_alternative<DateTime>(converted))
            table_->admitYear(std::get<DateTime>(converted).date.year);
        std::string& c = cell(index);
        c.clear();
        appendCopyValue(c, converted);
    }
    void setDate(int index, const Date& date) {
        std::string& c = cell(index);
        if (date.year < 0 || date.year > 9999) {
            c = isoDateText(date);
            return;
        }
        // YYYY-MM-DD, as isoDateText writes it, without a printf for each row.
        char text[10] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
        const auto digits = [&](int value, int last, int count) {
            for (int k = 0; k < count; ++k, value /= 10) text[last - k] = static_cast<char>('0' + value % 10);
        };
        digits(date.year, 3, 4);
        digits(date.month, 6, 2);
        digits(date.day, 9, 2);
        c.assign(text, sizeof text);
    }

    std::shared_ptr<Table> table_;
    std::vector<std::string> cells_;  // each set column's COPY text
    std::vector<bool> set_;
    std::string line_;
};

class Cursor final : public ICursor {
public:
    Cursor(std::shared_ptr<Table> table, std::shared_ptr<Session> session, std::string select, std::string what)
        : table_(std::move(table)), session_(std::move(session)), select_(std::move(select)), what_(std::move(what)) {}

    std::unique_ptr<IRow> nextRow() override {
        if (!page_ || (next_ == PQntuples(page_.get()) && !last_)) fetch();
        if (next_ == PQntuples(page_.get())) return nullptr;
        const Fields& fields = table_->fieldList();
        std::vector<Value> values(static_cast<std::size_t>(fields.fieldCount()));
        for (int i = 0; i < fields.fieldCount(); ++i)
            if (!PQgetisnull(page_.get(), next_, i))
                values[static_cast<std::size_t>(i)] =
                    valueFrom(fields.field(i), std::string_view(PQgetvalue(page_.get(), next_, i),
                                                                static_cast<std::size_t>(PQgetlength(page_.get(), next_, i))));
        std::int64_t oid = -1;
        const int oidIndex = table_->oidIndex();
        if (oidIndex >= 0) {
            oid = wholeFrom<std::int64_t>(PQgetvalue(page_.get(), next_, oidIndex)).value_or(-1);
            lastOid_ = oid;
        }
        ++next_;
        return std::make_unique<Row>(table_, oid, std::move(values));
    }

private:
    // The next page: rows after the last identifier seen, in identifier order; without an
    // identifier field, all rows at once.
    void fetch() {
        Params params;
        if (table_->oidIndex() >= 0) params.push_back(std::to_string(lastOid_));
        page_ = session_->query(select_, params, what_);
        next_ = 0;
        last_ = table_->oidIndex() < 0 || PQntuples(page_.get()) < kPageRows;
    }

    std::shared_ptr<Table> table_;
    std::shared_ptr<Session> session_;
    std::string select_;
    std::string what_;
    ResultPtr page_;
    int next_ = 0;
    bool last_ = false;
    std::int64_t lastOid_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace

std::string quoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string qualifiedName(const std::string& schema, const std::string& name) {
    return quoteIdentifier(schema) + "." + quoteIdentifier(name);
}

std::shared_ptr<Table> Table::open(std::shared_ptr<Session> session, const std::string& name) {
    const Target& target = session->target();
    const std::string what = "open the table " + name + " in " + target.display;
    ResultPtr found = session->query(
        "SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind IN ('r', 'p', 'v', 'm', 'f')",
        {target.schema, name}, what);
    if (PQntuples(found.get()) == 0)
        throw HostError(err::GdbTableNotFound,
                        "The schema " + target.schema + " of " + target.display + " has no table named " + name + ".");
    const std::string relationId = PQgetvalue(found.get(), 0, 0);

    ResultPtr columns = session->query(columnsSql(), {relationId}, what);
    Fields fields;
    std::vector<std::string> quoted;
    int oidIndex = -1;
    std::vector<bool> writable;
    bool refusesNull = false;
    // The partition key that the key of an identity column holds: its NOT NULL is checked here.
    ResultPtr identityKey = session->query(identityPartitionKeySql(), {relationId}, what);
    const std::string keyColumn = PQntuples(identityKey.get()) == 1 ? PQgetvalue(identityKey.get(), 0, 0) : "";
    for (int i = 0; i < PQntuples(columns.get()); ++i) {
        Field field;
        field.name = PQgetvalue(columns.get(), i, 0);
        const std::string_view type = PQgetvalue(columns.get(), i, 1);
        field.type = fieldTypeOf(type, !isFalse(PQgetvalue(columns.get(), i, 5)));
        field.withTime = type == "timestamptz" || type == "timestamp";
        if (field.type == FieldType::OID && oidIndex < 0) oidIndex = i;
        else if (field.type == FieldType::OID) field.type = FieldType::Integer;
        if ((type == "varchar" || type == "bpchar")) {
            const int modifier = std::atoi(PQgetvalue(columns.get(), i, 2));
            if (modifier > 4) field.length = modifier - 4;
        }
        writable.push_back(isFalse(PQgetvalue(columns.get(), i, 4)) && field.type != FieldType::OID);
        if (!isFalse(PQgetvalue(columns.get(), i, 3)) && field.type != FieldType::OID && field.name != keyColumn)
            refusesNull = true;
        fields.addField(std::move(field));
        quoted.push_back(quoteIdentifier(fields.all().back().name));
    }
    ResultPtr rules = session->query(rulesSql(!keyColumn.empty()), {relationId}, what);
    const bool hasRules = refusesNull || !isFalse(PQgetvalue(rules.get(), 0, 0));
    const int requiredColumn = keyColumn.empty() ? -1 : fields.findField(keyColumn);
    int partitionColumn = -1;
    ResultPtr partitioned = session->query(yearPartitionSql(), {relationId}, what);
    if (PQntuples(partitioned.get()) == 1) {
        const int at = fields.findField(PQgetvalue(partitioned.get(), 0, 0));
        if (at >= 0 && fields.field(at).type == FieldType::Date && fields.field(at).withTime) partitionColumn = at;
    }
    auto table = std::make_shared<Table>(std::move(session), name, relationId, std::move(fields), std::move(quoted),
                                         std::move(writable), oidIndex, hasRules, partitionColumn);
    table->requiredColumn_ = requiredColumn;
    return table;
}

void Table::admitYear(int year) {
    if (session_->rollbacks() != yearsRollbacks_) {  // a partition made may have gone with its transaction
        partitionYears_.clear();
        yearsRollbacks_ = session_->rollbacks();
    }
    if (partitionYears_.contains(year)) return;
    const std::string schema = session_->target().schema, partition = partitionName(name_, year);
    const std::string what = "make the partition " + partition + " of the table " + name_ + " in " + session_->target().display;
    const std::string exists =
        "SELECT 1 FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid WHERE i.inhparent = $1::oid AND c.relname = $2";
    // In the open transaction, so that the partition comes and goes with the rows it is made
    // for. Most years have theirs already: they are looked up before anything is locked.
    if (PQntuples(session_->inTransaction(exists, {relationId_, partition}, what).get()) == 0) {
        // Runs that need the same year take turns; the lock does not stop anyone writing rows.
        session_->inTransaction("LOCK TABLE " + qualified_ + " IN SHARE UPDATE EXCLUSIVE MODE", {}, what);
        if (PQntuples(session_->inTransaction(exists, {relationId_, partition}, what).get()) == 0) {
            // Made apart and then attached, which locks the table against other changes of its
            // layout only, where a CREATE TABLE ... PARTITION OF would stop its readers too. The
            // attached partition gets the table's key and series index.
            const std::string qualified = qualifiedName(schema, partition);
            session_->inTransaction("CREATE TABLE " + qualified + " (LIKE " + qualified_ + ")", {}, what);
            session_->inTransaction("ALTER TABLE " + qualified_ + " ATTACH PARTITION " + qualified + " FOR VALUES FROM ('" +
                                        yearStart(year) + "') TO ('" + yearStart(year + 1) + "')",
                                    {}, what);
        }
    }
    partitionYears_.insert(year);
}

Table::Table(std::shared_ptr<Session> session, std::string name, std::string relationId, Fields fields,
             std::vector<std::string> columns, std::vector<bool> writable, int oidIndex, bool hasRules,
             int partitionColumn)
    : session_(std::move(session)),
      name_(std::move(name)),
      relationId_(std::move(relationId)),
      qualified_(qualifiedName(session_->target().schema, name_)),
      fields_(std::move(fields)),
      columns_(std::move(columns)),
      writable_(std::move(writable)),
      oidIndex_(oidIndex),
      hasRules_(hasRules),
      partitionColumn_(partitionColumn),
      writeWhat_(what("write the rows of")) {}

Table::~Table() {
    try {
        session_->commit(what("commit the rows written to"));
    } catch (...) {
        // As when the table is released by a failure: the rows never committed are not there.
    }
}

std::string Table::what(const std::string& action) const {
    return action + " the table " + name_ + " in " + session_->target().display;
}

std::string Table::selectText() const {
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        text += i ? ", " : "";
        // Geometries stay on the server: plain tables are what DURV reads.
        text += fields_.field(static_cast<int>(i)).type == FieldType::Geometry ? "NULL" : "t." + columns_[i] + "::text";
    }
    text += " FROM " + qualified_ + " t";
    if (oidIndex_ >= 0) {
        // The table's column, not the output column of that name (a text, which sorts otherwise).
        const std::string oid = "t." + columns_[static_cast<std::size_t>(oidIndex_)];
        text += " WHERE " + oid + " > $1::bigint ORDER BY " + oid + " LIMIT " + std::to_string(kPageRows);
    }
    return text;
}

std::unique_ptr<ICursor> Table::search() {
    return std::make_unique<Cursor>(shared_from_this(), session_, selectText(), what("read"));
}

bool Table::readSeries(const SeriesReadFields& read, ISeriesReadingSink& sink) {
    // A type ID compared in the query needs a column of whole numbers; any other goes through
    // the cursor, which converts as the geodatabase does.
    if (read.type >= 0 && fields_.field(read.type).type != FieldType::Integer &&
        fields_.field(read.type).type != FieldType::SmallInteger)
        return false;
    flush();  // the readers' connections see what is committed
    readDatabaseSeries(*session_, qualified_, fields_, columns_, oidIndex_, read, sink);
    return true;
}

std::unique_ptr<IKeyedRows> Table::keyedRows() {
    if (oidIndex_ < 0) return nullptr;
    flush();
    return openKeyedRows(session_->target(), qualified_, fields_, columns_, oidIndex_);
}

std::int64_t Table::rowCount() {
    ResultPtr counted = session_->query("SELECT count(*) FROM " + qualified_, {}, what("count the rows of"));
    return wholeFrom<std::int64_t>(PQgetvalue(counted.get(), 0, 0)).value_or(0);
}

std::unique_ptr<IRow> Table::createRow() {
    return std::make_unique<Row>(shared_from_this(), -1,
                                 std::vector<Value>(static_cast<std::size_t>(fields_.fieldCount())));
}

void Table::flush() { session_->commit(what("commit the rows written to")); }

std::unique_ptr<ISeriesStore> Table::seriesStore(const SeriesFields& series) {
    const auto name = [&](int index) { return fields_.field(index).name; };  // throws for an index outside the list
    return std::make_unique<Series>(session_, name_, name(series.featureId), name(series.type), name(series.date),
                                    series.code >= 0 ? name(series.code) : std::string());
}

std::unique_ptr<IRowWriter> Table::createRowWriter() {
    if (hasRules_) return ITable::createRowWriter();
    return std::make_unique<RowWriter>(shared_from_this());
}

void Table::prepareStatements(const std::vector<bool>& set) {
    if (set == lastSet_ && !lastCopy_.empty()) return;
    std::string list, placeholders;
    int n = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (!set[i]) continue;
        list += (n ? ", " : "") + columns_[i];
        placeholders += (n ? ", $" : "$");
        placeholders += std::to_string(++n);
    }
    lastSet_ = set;
    lastCopy_ = n ? "COPY " + qualified_ + " (" + list + ") FROM STDIN" : "COPY " + qualified_ + " FROM STDIN";
    lastInsert_ = n ? "INSERT INTO " + qualified_ + " (" + list + ") VALUES (" + placeholders + ")"
                    : "INSERT INTO " + qualified_ + " DEFAULT VALUES";
}

void Table::copyLine(const std::vector<bool>& set, std::string_view line) {
    prepareStatements(set);
    session_->copyRow(lastCopy_, line, writeWhat_);
}

void Table::refuseMissing(int column) const {
    throw HostError(err::GdbValueRefused, "Cannot " + writeWhat_ + ": the row has no " + fields_.field(column).name +
                                              ", which the table is partitioned by and cannot do without.");
}

void Table::insert(const std::vector<Value>& values, const std::vector<bool>& set) {
    if (requiredColumn_ >= 0 &&
        (!set[static_cast<std::size_t>(requiredColumn_)] || isNull(values[static_cast<std::size_t>(requiredColumn_)])))
        refuseMissing(requiredColumn_);
    if (partitionColumn_ >= 0 && set[static_cast<std::size_t>(partitionColumn_)])
        if (const auto* instant = std::get_if<DateTime>(&values[static_cast<std::size_t>(partitionColumn_)]))
            admitYear(instant->date.year);
    prepareStatements(set);
    if (hasRules_) {
        Params params;
        for (std::size_t i = 0; i < set.size(); ++i)
            if (set[i]) params.push_back(textOf(values[i]));
        session_->insertRow(lastInsert_, params, what("write a row to"));
        return;
    }
    std::string line;
    bool first = true;
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (!set[i]) continue;
        if (!first) line += '\t';
        first = false;
        appendCopyValue(line, values[i]);
    }
    line += '\n';
    session_->copyRow(lastCopy_, line, writeWhat_);
}

void Table::update(std::int64_t oid, const std::vector<Value>& values, const std::vector<bool>& set) {
    std::string assignments;
    Params params;
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (!set[i]) continue;
        params.push_back(textOf(values[i]));
        assignments += (params.size() > 1 ? ", " : "") + columns_[i] + " = $" + std::to_string(params.size());
    }
    if (params.empty()) return;
    params.push_back(std::to_string(oid));
    session_->query("UPDATE " + qualified_ + " SET " + assignments + " WHERE " +
                        columns_[static_cast<std::size_t>(oidIndex_)] + " = $" + std::to_string(params.size()),
                    params, what("change a row of"));
}

}  // namespace durv::platform::postgres
