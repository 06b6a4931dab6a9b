// The table of target kinds: PostgreSQL databases, named by a connection string, and personal
// geodatabase files, named by their .mdb or .gpkg path.
#include "targets/target_kinds.h"

#include "gis/error.h"
#include "gis/filesystem.h"
#include "options/command_line.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/postgres/pg_target.h"
#include "platform/postgres/pg_workspace.h"
#include "targets/database_target.h"

namespace durv::targets {

namespace {

// A run into a geodatabase file: the dialogs take its path as given, made absolute.
class FileTarget final : public RunTarget {
public:
    explicit FileTarget(std::string path) : path_(std::move(path)) {}
    const std::string& dialogPath() const override { return path_; }

private:
    std::string path_;
};

TargetKind databaseKind() {
    TargetKind kind;
    kind.name = "PostgreSQL database";
    kind.hasSchemas = true;
    kind.recognises = [](std::string_view address) { return platform::postgres::isConnectionString(address); };
    // The parsed target is dropped: only the HostError that parsing may throw matters here, and no
    // connection is opened.
    kind.check = [](const std::string& address, const std::string& schema) {
        platform::postgres::parseTarget(address, schema);
    };
    // The dialogs see a stand-in geodatabase, named as the default extension names it.
    kind.prepareRun = [](const std::string&, const char*) { return std::string(".mdb"); };
    kind.openRun = [](const std::string& address, const std::string& schema) -> std::unique_ptr<RunTarget> {
        // The constructor connects first, so when the server can't be reached it throws and the
        // host's workspace factory stays as it was.
        auto target = std::make_unique<DatabaseTarget>(address, schema);
        target->install();
        return target;
    };
    kind.openWorkspace = [](const std::string& address, const std::string& schema) {
        return platform::postgres::openWorkspace(platform::postgres::parseTarget(address, schema));
    };
    return kind;
}

TargetKind geodatabaseFileKind() {
    TargetKind kind;
    kind.name = "personal geodatabase";
    kind.isFile = true;
    // Goes by the ending alone, so a file that does not exist yet is recognised too.
    kind.recognises = [](std::string_view address) { return !splitGeodatabasePath(address).extension.empty(); };
    // Nothing is left to check once the ending is recognised; whether the folder exists is a
    // question for the disk, which prepareRun asks.
    kind.check = [](const std::string&, const std::string&) {};
    // The location rules use the extension the user typed (.mdb or .gpkg).
    kind.prepareRun = [](const std::string& address, const char* option) {
        // Called for its UsageError only; the absolute path it returns is not needed here.
        pathInExistingFolder(option, address);
        return splitGeodatabasePath(address).extension;
    };
    kind.openRun = [](const std::string& address, const std::string&) -> std::unique_ptr<RunTarget> {
        // Resolved against the working directory at this moment: from /work, "out/../x.mdb"
        // becomes "/work/x.mdb". The ".." is removed by text alone, without following symbolic
        // links.
        return std::make_unique<FileTarget>(std::filesystem::absolute(address).lexically_normal().string());
    };
    kind.openWorkspace = [](const std::string& address, const std::string&) {
        return platform::geopackage::openGeodatabase(address);
    };
    return kind;
}

}  // namespace

std::filesystem::path pathInExistingFolder(const char* option, const std::string& path) {
    // Made absolute before the parent is taken, because a bare "x.gpkg" has an empty parent, which
    // would fail the folder test; from /work its parent is /work. The file itself need not exist.
    auto absolute = std::filesystem::absolute(path).lexically_normal();
    if (!std::filesystem::is_directory(absolute.parent_path()))
        throw options::UsageError(std::string(option) + ": the folder \"" + absolute.parent_path().string() +
                                  "\" does not exist");
    return absolute;
}

const TargetKind& checkedTargetKind(const std::string& address, const std::optional<std::string>& schema,
                                    const char* option) {
    // The kind comes first, since it decides whether a schema is allowed and which check runs.
    const auto* kind = targetKindOf(address);
    if (!kind)
        throw options::UsageError(std::string(option) + ": \"" + address +
                                  "\" must name a personal geodatabase file ending in .mdb or .gpkg, or a PostgreSQL "
                                  "database (PG:\"dbname=...\" or postgresql://...)");
    if (schema && !kind->hasSchemas)
        throw options::UsageError("--schema: only a PostgreSQL database (" + std::string(option) +
                                  " PG:... or postgresql://...) has schemas");
    // Must be refused before value_or below turns a missing schema into "", which stands for the
    // default; after that the two could not be told apart.
    if (schema && schema->empty()) throw options::UsageError("--schema: the schema's name is empty");
    try {
        kind->check(address, schema.value_or(""));
    } catch (const HostError& e) {
        throw options::UsageError(std::string(option) + ": " + e.description());  // it never repeats the text
    }
    // The reference points into the static table of targetKinds(), so callers may keep it while
    // the program runs.
    return *kind;
}

const std::vector<TargetKind>& targetKinds() {
    // A connection string is asked first: "PG:dbname=x.gpkg" names a database.
    static const std::vector<TargetKind> kinds = {databaseKind(), geodatabaseFileKind()};
    return kinds;
}

const TargetKind* targetKindOf(std::string_view address) {
    // The first match wins, so the table's order settles an address that two kinds would accept.
    for (const auto& kind : targetKinds())
        if (kind.recognises(address)) return &kind;
    return nullptr;
}

}  // namespace durv::targets
