// Schemas as workspaces: table creation with the identity key and the series index, the
// table list, and the factory that tells database targets from files.
#include "platform/postgres/pg_workspace.h"

#include <algorithm>

#include "gis/filesystem.h"
#include "gis/new_table_fields.h"
#include "platform/postgres/pg_session.h"
#include "platform/postgres/pg_table.h"

namespace durv::platform::postgres {

namespace {

constexpr std::size_t kLongestName = 63;  // the server cuts longer names short without a word

void checkName(const std::string& name, const char* kind, const std::string& where) {
    const bool control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    // size() counts bytes, not letters: 32 letters of two bytes each make 64 and are refused.
    if (name.empty() || control || name.size() > kLongestName)
        throw HostError(err::GdbBadName, "The database " + where + " does not accept the " + kind + " name \"" + name +
                                             "\" (1 to 63 bytes, no control characters).");
}

std::string columnType(const Field& field) {
    switch (field.type) {
        case FieldType::OID: return "bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
        case FieldType::SmallInteger: return "smallint";
        case FieldType::Integer: return "integer";
        case FieldType::Single: return "real";
        case FieldType::Double: return "double precision";
        case FieldType::String:
            return field.length > 0 ? "varchar(" + std::to_string(field.length) + ")" : "text";
        case FieldType::Date: return field.withTime ? "timestamptz" : "date";
        case FieldType::Geometry: break;
    }
    throw HostError(err::InvalidArgument, "The field " + field.name + " cannot be created: only plain tables are.");
}

// Whether the fields are those of a time series table, which is read by gage, type and day.
bool isSeriesTable(const Fields& fields) {
    const auto has = [&](const char* name, FieldType type) {
        // A missing field gives a negative index, so the sign is tested before field() uses it.
        const int at = fields.findField(name);
        return at >= 0 && fields.field(at).type == type;
    };
    return has("FeatureID", FieldType::Integer) && has("TSTypeID", FieldType::Integer) &&
           has("TSDateTime", FieldType::Date);
}

// The field's name as the table spells it.
std::string exactName(const Fields& fields, const char* name) { return fields.field(fields.findField(name)).name; }

// A time series table of instants: its readings are many, and go into a table partitioned by
// year.
bool isContinuousSeriesTable(const Fields& fields) {
    return isSeriesTable(fields) && fields.field(fields.findField("TSDateTime")).withTime;
}

// The continuous table: partitioned by range of TSDateTime, by year (UTC); a year's
// partition is made when the first reading of that year is written (Table::admitYear), so the
// table holds partitions for the years it has readings of, and no default partition, which
// would stand in the way of a year's partition made later. The object identifier is an
// identity column, the primary key (OBJECTID, TSDateTime) because a partitioned table's key
// must hold the partition key; the series index is made on the parent, and every partition
// attached gets it.
std::vector<Statement> continuousTableDdl(const std::string& schema, const std::string& name,
                                          const std::vector<Field>& ordered) {
    const Fields fields(ordered);
    const std::string qualified = qualifiedName(schema, name);
    const std::string oid = quoteIdentifier(ordered.front().name), date = quoteIdentifier(exactName(fields, "TSDateTime"));
    std::string columns;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        columns += (i ? ", " : "") + quoteIdentifier(ordered[i].name) + " " +
                   (ordered[i].type == FieldType::OID ? std::string("bigint GENERATED ALWAYS AS IDENTITY NOT NULL")
                                                      : columnType(ordered[i]));
    std::vector<Statement> ddl;
    ddl.push_back({"CREATE TABLE " + qualified + " (" + columns + ", PRIMARY KEY (" + oid + ", " + date +
                       ")) PARTITION BY RANGE (" + date + ")",
                   {}});
    ddl.push_back({"CREATE INDEX ON " + qualified + " (" + quoteIdentifier(exactName(fields, "FeatureID")) + ", " +
                       quoteIdentifier(exactName(fields, "TSTypeID")) + ", " + date + ")",
                   {}});
    return ddl;
}

class Workspace final : public IWorkspace {
public:
    explicit Workspace(std::shared_ptr<Session> session) : session_(std::move(session)) {}

    std::string pathName() const override { return session_->target().display; }

    std::shared_ptr<ITable> openTable(const std::string& name) override { return Table::open(session_, name); }

    std::shared_ptr<ITable> createTable(const std::string& name, const Fields& fields, const std::string& clsid,
                                        const std::string& extClsid, const std::string& configKeyword) override;

    std::vector<std::string> tableNames() override {
        const Target& target = session_->target();
        // The kinds are ordinary and partitioned tables, views, materialized views and foreign
        // tables. Single partitions are left out, as the partitioned table stands for them.
        ResultPtr listed = session_->query(
            "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND NOT c.relispartition "
            "ORDER BY c.relname",
            {target.schema}, "list the tables of " + target.display);
        std::vector<std::string> names;
        for (int i = 0; i < PQntuples(listed.get()); ++i) names.emplace_back(PQgetvalue(listed.get(), i, 0));
        return names;
    }

private:
    // Shared with the tables opened here, so a table keeps its session alive after the workspace
    // is gone.
    std::shared_ptr<Session> session_;
};

std::shared_ptr<ITable> Workspace::createTable(const std::string& name, const Fields& fields, const std::string& clsid,
                                               const std::string& extClsid, const std::string& configKeyword) {
    const Target& target = session_->target();
    requirePlainTable(clsid, extClsid, configKeyword, "database " + target.display);
    checkName(name, "table", target.display);
    const std::vector<Field> ordered =
        newTableFields(name, fields, [&](const Field& f) { checkName(f.name, "field", target.display); });
    std::string columns;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        columns += (i ? ", " : "") + quoteIdentifier(ordered[i].name) + " " + columnType(ordered[i]);

    const std::string qualified = qualifiedName(target.schema, name);
    const std::string what = "create the table " + name + " in " + target.display;
    // Runs that create the same table at once take turns on this lock: the second finds the
    // table there (duplicate_table, "already exists") instead of a clash in the server's catalog.
    std::vector<Statement> ddl{
        {"SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {"durv create " + qualified}},
    };
    const Fields created(ordered);
    if (isContinuousSeriesTable(created)) {
        for (Statement& statement : continuousTableDdl(target.schema, name, ordered)) ddl.push_back(std::move(statement));
        session_->transaction(ddl, what);
        return Table::open(session_, name);
    }
    ddl.push_back({"CREATE TABLE " + qualified + " (" + columns + ")", {}});
    if (isSeriesTable(created))
        ddl.push_back({"CREATE INDEX ON " + qualified + " (" + quoteIdentifier(exactName(created, "FeatureID")) + ", " +
                           quoteIdentifier(exactName(created, "TSTypeID")) + ", " +
                           quoteIdentifier(exactName(created, "TSDateTime")) + ")",
                       {}});
    session_->transaction(ddl, what);
    return Table::open(session_, name);
}

std::shared_ptr<Session> sessionWithSchema(const Target& target, bool create) {
    auto session = Session::of(target);
    const std::string what = "open the schema " + target.schema + " of " + target.display;
    ResultPtr found = session->query("SELECT 1 FROM pg_namespace WHERE nspname = $1", {target.schema}, what);
    // An existing schema returns here, so using it does not need the right to create one.
    if (PQntuples(found.get()) > 0) return session;
    if (!create)
        throw HostError(err::GdbNotAGeodatabase,
                        "The database " + target.display + " has no schema named " + target.schema + ".");
    checkName(target.schema, "schema", target.display);
    // IF NOT EXISTS allows for another run that made the schema after the look-up above.
    session->transaction({{"CREATE SCHEMA IF NOT EXISTS " + quoteIdentifier(target.schema), {}}},
                         "create the schema " + target.schema + " in " + target.display);
    return session;
}

}  // namespace

std::shared_ptr<IWorkspace> openWorkspace(const Target& target) {
    return std::make_shared<Workspace>(sessionWithSchema(target, false));
}

std::shared_ptr<IWorkspace> createWorkspace(const Target& target) {
    return std::make_shared<Workspace>(sessionWithSchema(target, true));
}

TargetFactory::TargetFactory(std::string standInPath, Target target, std::unique_ptr<IWorkspaceFactory> files)
    : standInPath_(std::move(standInPath)), target_(std::move(target)), files_(std::move(files)) {}

std::shared_ptr<IWorkspace> TargetFactory::create(const std::string& folder, const std::string& name) {
    if (geodatabaseFilePath(folder, name) == standInPath_) return createWorkspace(target_);
    if (!files_) throwObjectNotSet();
    return files_->create(folder, name);
}

std::shared_ptr<IWorkspace> TargetFactory::openFromFile(const std::string& path, WindowHandle owner) {
    if (path == standInPath_) return openWorkspace(target_);
    // No schema is passed, so it comes from active_schema or is the default; one that does not
    // exist is an error here, not created.
    if (isConnectionString(path)) return openWorkspace(parseTarget(path));
    if (!files_) throwObjectNotSet();
    return files_->openFromFile(path, owner);
}

}  // namespace durv::platform::postgres
