// Connection strings: GDAL's "PG:" keyword/value form and libpq's URIs, read with libpq's own
// parser, so that DURV takes exactly what psql, QGIS and GDAL take.
#include "platform/postgres/pg_target.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "gis/error.h"
#include "platform/postgres/pg_handles.h"

namespace durv::platform::postgres {

namespace {

// Turns a connection string into a Target in two passes. GDAL's form is first split into pairs
// here, so that active_schema can be taken out and a password refused, and the rest is written
// back as text; a URI skips this step. Either text then goes through PQconninfoParse, and the
// options it found are joined again, once for messages and once for the connection. Text that
// cannot be used ends in refuse(), which throws.
constexpr std::string_view kGdalPrefix = "PG:";
constexpr const char* kPasswordAdvice =
    "DURV takes a password only from libpq's own places: ~/.pgpass (or the file PGPASSFILE names), a "
    "service file (PGSERVICEFILE), or PGPASSWORD";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// `why` continues the sentence begun here and brings no full stop of its own. Callers rely on this
// not returning: keywordPairs would otherwise read past the end of an unclosed quote.
[[noreturn]] void refuse(const std::string& why) {
    throw HostError(err::InvalidArgument, "The PostgreSQL connection string " + why + ".");
}

using Pair = std::pair<std::string, std::string>;

// The keyword/value pairs of GDAL's form, as libpq reads them: blanks between pairs and around
// "=", a value either bare (a backslash takes the next character as it is) or in single quotes
// (with \' and \\).
std::vector<Pair> keywordPairs(std::string_view text) {
    std::vector<Pair> pairs;
    std::size_t i = 0;
    const auto blank = [&] { return i < text.size() && std::isspace(static_cast<unsigned char>(text[i])); };
    for (;;) {
        while (blank()) ++i;
        if (i == text.size()) return pairs;
        std::string key;
        while (i < text.size() && text[i] != '=' && !blank()) key += text[i++];
        while (blank()) ++i;
        if (key.empty() || i == text.size() || text[i] != '=')
            refuse("is not a list of keyword=value pairs (missing \"=\" after a keyword)");
        ++i;
        while (blank()) ++i;
        std::string value;
        if (i < text.size() && text[i] == '\'') {
            ++i;
            for (;;) {
                if (i == text.size()) refuse("has a quoted value without its closing quote");
                if (text[i] == '\'') break;
                // Stepping over the backslash first lets an escaped quote reach the append instead
                // of the closing test: 'it\'s' is read as it's.
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value += text[i++];
            }
            ++i;
        } else {
            while (i < text.size() && !blank()) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value += text[i++];
            }
        }
        pairs.emplace_back(std::move(key), std::move(value));
    }
}

// A value as libpq reads it back: bare when it has nothing to escape, else quoted.
std::string quoted(const std::string& value) {
    // An empty value needs its quotes, since blanks after "=" are skipped: host= port=5432 would
    // be read back as the host "port=5432".
    bool plain = !value.empty();
    for (char c : value)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '\\') plain = false;
    if (plain) return value;
    std::string text = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') text += '\\';
        text += c;
    }
    return text + "'";
}

std::string joined(const std::vector<Pair>& pairs) {
    std::string text;
    for (const auto& [key, value] : pairs) text += (text.empty() ? "" : " ") + key + "=" + quoted(value);
    return text;
}

}  // namespace

bool isConnectionString(std::string_view text) {
    return startsWithNoCase(text, kGdalPrefix) || startsWithNoCase(text, "postgresql://") ||
           startsWithNoCase(text, "postgres://");
}

Target parseTarget(const std::string& text, const std::string& schema) {
    std::string libpqText = text;
    std::optional<std::string> namedSchema;
    if (startsWithNoCase(text, kGdalPrefix)) {
        // GDAL's own keyword for the schema is not libpq's: take it out before libpq reads the rest.
        std::vector<Pair> pairs;
        for (auto& pair : keywordPairs(std::string_view(text).substr(kGdalPrefix.size()))) {
            if (pair.first == "password") refuse(std::string("carries a password; ") + kPasswordAdvice);
            if (pair.first == "active_schema") namedSchema = pair.second;
            else pairs.push_back(std::move(pair));
        }
        libpqText = joined(pairs);
    } else if (!isConnectionString(text)) {
        refuse("must begin with PG: or postgresql://");
    }

    char* parseError = nullptr;
    ConninfoPtr options(PQconninfoParse(libpqText.c_str(), &parseError));
    if (!options) {
        // The message is libpq's allocation, so it is copied before PQfreemem releases it. Its
        // trailing line end is then trimmed so that the closing bracket follows directly.
        std::string why = parseError ? parseError : "libpq does not read it";
        PQfreemem(parseError);
        while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back()))) why.pop_back();
        refuse("is not one libpq reads (" + why + ")");
    }
    std::vector<Pair> pairs;
    // The array ends at an entry with a null keyword; options the text did not set have a null
    // value and are left out.
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val) continue;
        // Catches a password inside a URI, which the check on GDAL's pairs does not see.
        // PQconninfoParse fills in no defaults, so PGPASSWORD in the environment does not trigger
        // it.
        if (std::string_view(o->keyword) == "password") refuse(std::string("carries a password; ") + kPasswordAdvice);
        pairs.emplace_back(o->keyword, o->val);
    }

    Target target;
    if (!schema.empty() && namedSchema && *namedSchema != schema)
        refuse("names the schema " + *namedSchema + " (active_schema) while the schema " + schema + " is asked for");
    target.schema = !schema.empty() ? schema : namedSchema && !namedSchema->empty() ? *namedSchema : kDefaultSchema;
    target.display = std::string(kGdalPrefix) + joined(pairs);
    // Naming a schema other than the default lets parseTarget read display back to the same
    // schema: dbname=hydro with schema gis gives PG:dbname=hydro active_schema=gis.
    if (target.schema != kDefaultSchema) target.display += " active_schema=" + quoted(target.schema);
    // Added after display is made, so messages do not show it; libpq uses it only when no
    // application_name is given.
    pairs.emplace_back("fallback_application_name", "durv");
    target.conninfo = joined(pairs);
    return target;
}

}  // namespace durv::platform::postgres
