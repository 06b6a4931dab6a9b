// Parsing of the command line; no file is opened here.
#include "cli/run_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "command/gage_batches.h"
#include "gis/filesystem.h"
#include "gis/host.h"
#include "retrieval/prefetch_setting.h"
#include "targets/target_kinds.h"
#include "retrieval/series_choice.h"

namespace durv::cli {

namespace {

// Keeps empty parts, and gives at least one part even for an empty text: "1//2001" split at '/'
// gives "1", "" and "2001". parseDate and parseFieldNames count the parts and look for empty ones,
// so dropping them here would hide a missing month or field name.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const auto end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return parts;
        // After a trailing separator this equals the text's length, which find and substr both
        // accept. The next round then adds one last empty part, so "A," gives "A" and "".
        begin = end + 1;
    }
}

// "HH:MM" of a 24-hour clock, in minutes after midnight.
int parseTimeOfDay(const std::string& option, const std::string& text) {
    int hour = -1, minute = -1;
    // The length is tested first, and && stops there when it is wrong, so the indexes up to 4 are
    // read from a text of exactly five characters. The casts are needed because isdigit is
    // undefined for a negative char.
    const bool shaped = text.size() == 5 && text[2] == ':' && std::isdigit(static_cast<unsigned char>(text[0])) &&
                        std::isdigit(static_cast<unsigned char>(text[1])) &&
                        std::isdigit(static_cast<unsigned char>(text[3])) && std::isdigit(static_cast<unsigned char>(text[4]));
    if (shaped) {
        hour = (text[0] - '0') * 10 + (text[1] - '0');
        minute = (text[3] - '0') * 10 + (text[4] - '0');
    }
    // No lower bound is tested, since two digits cannot give a negative number. "24:00" is refused
    // because its hour is 24, and "7:45" because it has four characters.
    if (!shaped || hour > 23 || minute > 59)
        throw UsageError(option + ": \"" + text + "\" is not a time of day as HH:MM (00:00 to 23:59, UTC)");
    // For example, "07:45" gives 7 * 60 + 45 = 465; the largest result is 1439, for "23:59".
    return hour * 60 + minute;
}

// "M/D/YYYY" or "M/D/YYYY HH:MM": the date, and the time of day in minutes when one is given.
TypedDate parseDate(const std::string& option, const std::string& given, std::optional<int>& minute) {
    // `minute` is written when a blank follows the date and is otherwise left as it was. An empty
    // optional thus means that no time was typed, which checkSeriesOptions relies on.
    std::string text = given;
    if (const auto blank = given.find(' '); blank != std::string::npos) {
        text = given.substr(0, blank);
        // Blanks alone after the date are no time of day: refused as one.
        const auto time = given.find_first_not_of(' ', blank);
        // Several blanks before the time are skipped, but one after it makes the text too long and
        // is refused. With blanks alone, the empty string passed here fails parseTimeOfDay's
        // length test.
        minute = parseTimeOfDay(option, time == std::string::npos ? std::string() : given.substr(time));
    }
    // This checks the form and nothing more: three parts, none empty. "13/45/1998" passes, and the
    // parts stay text as typed, with no number made of them here.
    const auto parts = split(text, '/');
    if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty())
        throw UsageError(option + ": \"" + given + "\" is not a date as M/D/YYYY (month, day and year), optionally "
                         "followed by a time of day as HH:MM");
    return {parts[0], parts[1], parts[2]};
}

}  // namespace

int parseRetries(const std::string& text) {
    int retries = -1;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, so " 3" and "+3" are errors. It stops
    // quietly at the first character that does not fit, so `ptr != end` is what refuses "3x". A
    // number too large for an int is reported through `ec`.
    auto [ptr, ec] = std::from_chars(text.data(), end, retries);
    if (ec != std::errc() || ptr != end || retries < 0 || retries > kMostRetries)
        throw UsageError("--retries: \"" + text + "\" is not a whole number from 0 to " + std::to_string(kMostRetries));
    return retries;
}

std::array<std::string, 4> parseFieldNames(const std::string& text) {
    // The names are not trimmed: a blank after a comma becomes part of the next name.
    const auto parts = split(text, ',');
    if (parts.size() != 4)
        throw UsageError("--fields: give four field names separated by commas: FEATUREID,TYPE,DATE,VALUE");
    for (const auto& p : parts)
        if (p.empty()) throw UsageError("--fields: a field name is empty in \"" + text + "\"");
    return {parts[0], parts[1], parts[2], parts[3]};
}

std::string parseOpenOption(const std::string& text) {
    // The first '=' ends the name, so the value may be empty or hold further '=' signs: "NAME="
    // and "NAME=a=b" both pass.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError("--oo: \"" + text + "\" is not an open option as NAME=VALUE (e.g. X_POSSIBLE_NAMES=lon)");
    return text;
}

namespace {

// At most a day: the download's timer counts milliseconds in an int.
constexpr double kLongestTimeoutSeconds = 86400;

double parseTimeout(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    // For a double, from_chars also reads "inf" and "nan", hence the isfinite test. Fractions such
    // as "0.5" pass.
    auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
    if (ec != std::errc() || ptr != end || !std::isfinite(seconds) || seconds <= 0)
        throw UsageError("--timeout: \"" + text + "\" is not a positive number of seconds");
    // Exactly 86400 is accepted. In milliseconds that is 86,400,000, well within a 32-bit int.
    if (seconds > kLongestTimeoutSeconds)
        throw UsageError("--timeout: \"" + text + "\" is longer than a day; give at most 86400 seconds");
    return seconds;
}

std::size_t parsePrefetch(const std::string& text) {
    std::size_t depth = 0;
    const char* end = text.data() + text.size();
    // The target is unsigned, for which from_chars accepts no minus sign: "-1" is an error here
    // and does not wrap round to a huge depth. 0 is a valid answer, 20 is returned as 8, and a
    // value above kLargestPrefetchAccepted is refused.
    auto [ptr, ec] = std::from_chars(text.data(), end, depth);
    if (ec != std::errc() || ptr != end || depth > kLargestPrefetchAccepted)
        throw UsageError("--prefetch: \"" + text + "\" is not a number of pages from 0 to " +
                         std::to_string(kLargestPrefetchDepth) +
                         " (a service is asked over at most six connections: more pages ahead gain nothing)");
    // Up to 32 was taken before the gain was measured; more than 8 is used as 8.
    return std::min(depth, kLargestPrefetchDepth);
}

std::size_t parseBatch(const std::string& text) {
    std::size_t gages = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, gages);
    // Unlike parsePrefetch, this refuses 0 and does not reduce a number that is too large: one
    // above kLargestBatchSize is an error.
    if (ec != std::errc() || ptr != end || gages < 1 || gages > kLargestBatchSize)
        throw UsageError("--batch: \"" + text + "\" is not a number of gages from 1 to " +
                         std::to_string(kLargestBatchSize) + " (1 asks for each gage alone)");
    return gages;
}

std::string parseInterface(const std::string& text) {
    if (text != "rdb" && text != "features")
        throw UsageError("--interface: \"" + text + "\" is not an interface of the service; give rdb or features");
    return text;
}

// A code or well-known name of the list, or a UsageError that names the list's choices.
template <typename Known>
const Known& knownChoice(const char* option, const std::string& text, const Known* found, std::span<const Known> list) {
    // `found` is the caller's lookup result, null when nothing matched; `list` serves the error
    // message alone. The reference returned is to the looked-up entry itself, not to a copy.
    if (found) return *found;
    std::string choices;
    for (const Known& k : list) choices += std::string(choices.empty() ? "" : ", ") + k.code + " (" + k.alias + ")";
    throw UsageError(std::string(option) + ": \"" + text + "\" is not a code or name this durv knows; give one of " +
                     choices);
}

SeriesChoice parseSeries(const options::Arguments& a) {
    // An option left out is replaced by the default's code, which then goes through the same
    // lookup as a typed one.
    const std::string parameter = a.value("parameter").value_or(SeriesChoice{}.parameterCode);
    const std::string statistic = a.value("statistic").value_or(SeriesChoice{}.statisticCode);
    return SeriesChoice(knownChoice("--parameter", parameter, findParameter(parameter), knownParameters()),
                        knownChoice("--statistic", statistic, findStatistic(statistic), knownStatistics()));
}

// --collection and the times of day, and how they go with the interface.
void checkSeriesOptions(const options::Arguments& a, RunOptions& o) {
    // Reads the interface, the minutes and the series already stored in `o`, and may replace the
    // interface and the series. It therefore has to run after the dates, parseInterface and
    // parseSeries.
    o.collection = a.value("collection");
    if (o.collection && *o.collection != "daily" && *o.collection != "continuous")
        throw UsageError("--collection: \"" + *o.collection + "\" is not a collection of the service; give daily or continuous");
    // An empty optional compares unequal to a string, so leaving out --collection counts as daily
    // here.
    const bool continuous = o.collection == "continuous";
    // The optionals are tested for presence, not value: a typed "00:00" is stored as 0 and still
    // counts as a time of day. When both dates carry one, the message names --from.
    if (!continuous && (o.fromMinute || o.toMinute))
        throw UsageError(std::string(o.fromMinute ? "--from" : "--to") +
                         ": a time of day is for the continuous record; give the date alone, or add --collection continuous");
    if (continuous && o.interface == "rdb")
        throw UsageError("--collection continuous: the continuous record is offered through the features interface only; "
                         "leave out --interface rdb");
    // Fills in an interface that was left out; a typed "rdb" has already been refused above, so no
    // choice of the user is overridden.
    if (continuous && !o.interface) o.interface = "features";
    // Asks the arguments, not `o.series`, because parseSeries fills in a default statistic and the
    // series can no longer tell whether one was typed.
    if (continuous && a.has("statistic"))
        throw UsageError("--statistic: the continuous record has no statistic, each reading is the value at its instant; "
                         "leave out --statistic, or ask for daily values (--collection daily)");
    // The dereference relies on parseSeries having accepted this parameter code from the known
    // list.
    if (continuous) o.series = continuousSeries(*findParameter(o.series.parameterCode));
}

}  // namespace

// Each value is checked as it is read, then the pairs that exclude each other, then the required
// options. The first problem throws, so a bad --retries is reported before a missing --map.
RunOptions readRunOptions(const options::Arguments& a) {
    RunOptions o;
    o.map = a.value("map").value_or("");
    o.layer = a.value("layer");
    o.siteField = a.value("site-field");
    o.idField = a.value("id-field");
    o.select = a.value("select");
    if (auto v = a.value("from")) o.from = parseDate("--from", *v, o.fromMinute);
    if (auto v = a.value("to")) o.to = parseDate("--to", *v, o.toMinute);
    o.gdb = a.value("gdb").value_or("");
    o.table = a.value("table").value_or("");
    if (auto v = a.value("fields")) o.fields = parseFieldNames(*v);
    o.tsType = a.value("tstype");
    o.schema = a.value("schema");
    o.service = a.value("service");
    if (auto v = a.value("interface")) o.interface = parseInterface(*v);
    o.series = parseSeries(a);
    // Records that an option was typed, whatever its value: --parameter with the default's own
    // code also sets this.
    o.seriesGiven = a.has("parameter") || a.has("statistic");
    checkSeriesOptions(a, o);
    if (auto v = a.value("retries")) o.retries = parseRetries(*v);
    o.apiKeyFile = a.value("api-key-file");
    if (auto v = a.value("timeout")) o.timeoutSeconds = parseTimeout(*v);
    if (auto v = a.value("prefetch")) o.prefetch = parsePrefetch(*v);
    if (auto v = a.value("batch")) o.batch = parseBatch(*v);
    o.saveMap = a.value("save-map");
    for (const auto& v : a.values("oo")) o.openOptions.push_back(parseOpenOption(v));
    o.keepCodes = a.has("keep-codes");
    o.update = a.has("update");
    o.dryRun = a.has("dry-run");
    o.reportJson = a.value("report-json");
    o.quiet = a.has("quiet");
    o.verbose = a.has("verbose");
    o.waitForQuota = a.has("wait-for-quota");
    if (o.quiet && o.verbose) throw UsageError("--quiet and --verbose exclude each other");
    if (o.dryRun && o.saveMap) throw UsageError("--save-map: a dry run changes nothing on disk; leave out --dry-run or --save-map");
    // A missing option was read as an empty string above, so leaving out --map and giving it an
    // empty value end in the same message. The same goes for --gdb and --table.
    if (o.map.empty()) throw UsageError("--map is required: the map document or GDAL vector data source of the gages");
    if (o.gdb.empty())
        throw UsageError("--gdb is required: the personal geodatabase file to write (PATH.mdb), or a PostgreSQL "
                         "connection string (PG:\"dbname=...\" or postgresql://...)");
    // Called for its check; nothing it may return is used here. It comes after the test for an
    // empty --gdb, so that case gets the message above.
    targets::checkedTargetKind(o.gdb, o.schema, "--gdb");
    if (o.table.empty()) throw UsageError("--table is required: the time series table's name");
    return o;
}

std::string geodatabaseExtensionOf(const std::string& path) { return splitGeodatabasePath(path).extension; }

}  // namespace durv::cli
