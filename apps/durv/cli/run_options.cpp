// Parsing of the command line; no file is opened here.
#include "cli/run_options.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "gis/error.h"
#include "platform/postgres/pg_target.h"
#include "retrieval/prefetch_setting.h"

namespace durv::cli {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const auto end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return parts;
        begin = end + 1;
    }
}

TypedDate parseDate(const std::string& option, const std::string& text) {
    const auto parts = split(text, '/');
    if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty())
        throw UsageError(option + ": \"" + text + "\" is not a date as M/D/YYYY (month, day and year)");
    return {parts[0], parts[1], parts[2]};
}

std::array<std::string, 4> parseFields(const std::string& text) {
    const auto parts = split(text, ',');
    if (parts.size() != 4)
        throw UsageError("--fields: give four field names separated by commas: FEATUREID,TYPE,DATE,VALUE");
    for (const auto& p : parts)
        if (p.empty()) throw UsageError("--fields: a field name is empty in \"" + text + "\"");
    return {parts[0], parts[1], parts[2], parts[3]};
}

// GDAL's open option form, NAME=VALUE, with a name.
std::string parseOpenOption(const std::string& text) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError("--oo: \"" + text + "\" is not an open option as NAME=VALUE (e.g. X_POSSIBLE_NAMES=lon)");
    return text;
}

// At most a day: the download's timer counts milliseconds in an int.
constexpr double kLongestTimeoutSeconds = 86400;

double parseTimeout(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
    if (ec != std::errc() || ptr != end || !std::isfinite(seconds) || seconds <= 0)
        throw UsageError("--timeout: \"" + text + "\" is not a positive number of seconds");
    if (seconds > kLongestTimeoutSeconds)
        throw UsageError("--timeout: \"" + text + "\" is longer than a day; give at most 86400 seconds");
    return seconds;
}

std::size_t parsePrefetch(const std::string& text) {
    std::size_t depth = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, depth);
    if (ec != std::errc() || ptr != end || depth > kLargestPrefetchDepth)
        throw UsageError("--prefetch: \"" + text + "\" is not a number of pages from 0 to " +
                         std::to_string(kLargestPrefetchDepth));
    return depth;
}

constexpr int kMostRetries = 100;

int parseRetries(const std::string& text) {
    int retries = -1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, retries);
    if (ec != std::errc() || ptr != end || retries < 0 || retries > kMostRetries)
        throw UsageError("--retries: \"" + text + "\" is not a whole number from 0 to " + std::to_string(kMostRetries));
    return retries;
}

std::string parseInterface(const std::string& text) {
    if (text != "rdb" && text != "features")
        throw UsageError("--interface: \"" + text + "\" is not an interface of the service; give rdb or features");
    return text;
}

RunOptions parseRun(const std::vector<std::string>& args, std::size_t first, bool& help) {
    RunOptions o;
    using Setter = std::function<void(const std::string&)>;
    const std::map<std::string, Setter> options = {
        {"--map", [&](const std::string& v) { o.map = v; }},
        {"--layer", [&](const std::string& v) { o.layer = v; }},
        {"--site-field", [&](const std::string& v) { o.siteField = v; }},
        {"--id-field", [&](const std::string& v) { o.idField = v; }},
        {"--select", [&](const std::string& v) { o.select = v; }},
        {"--from", [&](const std::string& v) { o.from = parseDate("--from", v); }},
        {"--to", [&](const std::string& v) { o.to = parseDate("--to", v); }},
        {"--gdb", [&](const std::string& v) { o.gdb = v; }},
        {"--schema", [&](const std::string& v) { o.schema = v; }},
        {"--table", [&](const std::string& v) { o.table = v; }},
        {"--fields", [&](const std::string& v) { o.fields = parseFields(v); }},
        {"--tstype", [&](const std::string& v) { o.tsType = v; }},
        {"--service", [&](const std::string& v) { o.service = v; }},
        {"--interface", [&](const std::string& v) { o.interface = parseInterface(v); }},
        {"--retries", [&](const std::string& v) { o.retries = parseRetries(v); }},
        {"--api-key-file", [&](const std::string& v) { o.apiKeyFile = v; }},
        {"--timeout", [&](const std::string& v) { o.timeoutSeconds = parseTimeout(v); }},
        {"--prefetch", [&](const std::string& v) { o.prefetch = parsePrefetch(v); }},
        {"--save-map", [&](const std::string& v) { o.saveMap = v; }},
        {"--oo", [&](const std::string& v) { o.openOptions.push_back(parseOpenOption(v)); }},
    };
    const std::set<std::string> repeatable = {"--oo"};
    // Options that take no value.
    const std::map<std::string, std::function<void()>> flags = {
        {"--keep-codes", [&] { o.keepCodes = true; }},
        {"--update", [&] { o.update = true; }},
    };
    std::set<std::string> given;
    for (std::size_t i = first; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            help = true;
            return o;
        }
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (const auto flag = flags.find(name); flag != flags.end()) {
            if (value) throw UsageError(name + " takes no value");
            if (!given.insert(name).second) throw UsageError(name + " is given twice");
            flag->second();
            continue;
        }
        const auto it = options.find(name);
        if (it == options.end()) {
            if (name.rfind("-", 0) == 0) throw UsageError("unknown option " + name + " (see durv run --help)");
            throw UsageError("unexpected argument \"" + name + "\" (see durv run --help)");
        }
        if (!given.insert(name).second && !repeatable.count(name)) throw UsageError(name + " is given twice");
        if (!value) {
            if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
            value = args[++i];
        }
        it->second(*value);
    }
    if (o.map.empty()) throw UsageError("--map is required: the map document or GDAL vector data source of the gages");
    if (o.gdb.empty())
        throw UsageError("--gdb is required: the personal geodatabase file to write (PATH.mdb), or a PostgreSQL "
                         "connection string (PG:\"dbname=...\" or postgresql://...)");
    if (platform::pg::isConnectionString(o.gdb)) {
        if (o.schema && o.schema->empty()) throw UsageError("--schema: the schema's name is empty");
        try {
            platform::pg::parseTarget(o.gdb, o.schema.value_or(""));
        } catch (const HostError& e) {
            throw UsageError("--gdb: " + e.description());  // the description never repeats the text
        }
    } else {
        if (geodatabaseExtensionOf(o.gdb).empty())
            throw UsageError("--gdb: \"" + o.gdb +
                             "\" must name a personal geodatabase file ending in .mdb or .gpkg, or a PostgreSQL "
                             "database (PG:\"dbname=...\" or postgresql://...)");
        if (o.schema) throw UsageError("--schema: only a PostgreSQL target (--gdb PG:... or postgresql://...) has schemas");
    }
    if (o.table.empty()) throw UsageError("--table is required: the time series table's name");
    return o;
}

}  // namespace

std::string geodatabaseExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (std::string_view extension : {".mdb", ".gpkg"}) {
        if (name.size() <= extension.size()) continue;
        const std::string tail = name.substr(name.size() - extension.size());
        bool same = true;
        for (std::size_t i = 0; i < tail.size(); ++i)
            same = same && std::tolower(static_cast<unsigned char>(tail[i])) == extension[i];
        if (same) return tail;
    }
    return {};
}

Invocation parseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("a command is required (see durv --help)");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") return {Action::Help, {}};
    if (command == "--version") return {Action::Version, {}};
    if (command != "run") throw UsageError("unknown command \"" + command + "\" (see durv --help)");
    bool help = false;
    RunOptions run = parseRun(args, 1, help);
    if (help) return {Action::Help, {}};
    return {Action::Run, std::move(run)};
}

}  // namespace durv::cli
