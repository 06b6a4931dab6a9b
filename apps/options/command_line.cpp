// Parsing with QCommandLineParser, the help text from the same declarations, and the
// suggestion for a misspelt option or command.
#include "options/command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <gdal.h>
#include <sqlite3.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace durv::options {

namespace {

constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kOptionColumn = 23;

const Option kHelpOption{"help", "", "print this help and exit", 'h'};

// The pointers lead into the command's own groups, so they hold only while that Command lives and
// its vectors stay unchanged.
std::vector<const Option*> allOptions(const Command& command) {
    std::vector<const Option*> out;
    for (const auto& group : command.groups)
        for (const auto& option : group.options) out.push_back(&option);
    return out;
}

std::string dashed(const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; }

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbours ("--form" for "--from") each count one.
std::size_t editDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
    // column 0 are the distances from an empty string: insertions or deletions alone.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The last two characters are the same pair swapped. For "form" and "from" at i = j =
            // 3 this gives d[1][1] + 1 = 1, where two substitutions would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

std::string lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of non-ASCII text can be where char is signed.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string seeHelp(const std::string& program) { return " (see " + program + " --help)"; }

std::string unknownOption(const std::string& program, const std::string& name, const std::vector<std::string>& known) {
    std::string message = "unknown option " + dashed(name);
    if (const auto close = closestName(name, known); !close.empty()) message += "; did you mean --" + close + "?";
    return message + seeHelp(program);
}

// QCommandLineParser's own messages, in the words of our others.
std::string usageMessage(const std::string& program, const std::string& qtError) {
    // Both patterns must fit Qt's whole English sentence. Any other text, a translated one
    // included, falls through and is shown in Qt's wording with the help hint added.
    static const std::regex missing("Missing value after '(.*)'\\.");
    static const std::regex unexpected("Unexpected value after '(.*)'\\.");
    std::smatch m;
    if (std::regex_match(qtError, m, missing)) return m[1].str() + " needs a value" + seeHelp(program);
    if (std::regex_match(qtError, m, unexpected)) return m[1].str() + " takes no value" + seeHelp(program);
    return qtError + seeHelp(program);
}

}  // namespace

// An option that was not given yields nullopt, but a flag that was given yields an empty string,
// since parse stores one empty value for it.
std::optional<std::string> Arguments::value(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

std::vector<std::string> Arguments::values(const std::string& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>() : it->second;
}

// Compares without regard to case but returns the candidate in its own spelling. On a tie the
// earlier candidate stays, because only a strictly smaller distance replaces it.
std::string closestName(const std::string& given, const std::vector<std::string>& candidates) {
    const std::string wanted = lower(given);
    std::string best;
    std::size_t bestDistance = 0;
    for (const auto& candidate : candidates) {
        const auto distance = editDistance(wanted, lower(candidate));
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // A quarter of the length, held between 1 and 2: a name of 3 characters may be off by 1 edit,
    // one of 8 or of 20 characters by 2.
    const std::size_t allowed = std::max<std::size_t>(1, std::min<std::size_t>(2, given.size() / 4));
    return !best.empty() && bestDistance <= allowed ? best : std::string();
}

Arguments parse(const std::string& program, const Command& command, const std::vector<std::string>& args) {
    Arguments result;
    // Help is looked for before anything is checked, so an unknown option or a missing argument
    // cannot hide it. The result then carries only the help flag, so callers must test helpAsked()
    // before they read values. Arguments after "--" are not looked at.
    for (const auto& arg : args) {
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") {
            result.help_ = true;
            return result;
        }
    }
    const auto options = allOptions(command);
    std::vector<std::string> known;
    for (const auto* o : options) known.push_back(o->name);
    // Help is not among the command's groups; it is added here so that a misspelling such as
    // "--hlep" can be answered with "--help".
    known.push_back(kHelpOption.name);

    // GDAL's utilities take "-where"; ours take two dashes, and "-map" would read as -m -a -p.
    for (const auto& arg : args) {
        if (arg == "--") break;
        if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
            // For "-map=x" the '=' is at 4, so three characters are taken: "map". Without '=' the
            // count is huge and substr stops at the end of the text. Only exact long names are
            // refused here; other single-dash arguments go on to Qt.
            const std::string name = arg.substr(1, arg.find('=') - 1);
            if (std::find(known.begin(), known.end(), name) != known.end())
                throw UsageError("unknown option -" + name + "; did you mean --" + name + "?" + seeHelp(program));
        }
    }

    QCommandLineParser parser;
    // Lets options follow positional arguments; one that starts with a dash after the first
    // positional is still read as an option.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const auto* o : options) {
        // Both spellings belong to one Qt option, so the lookups by long name below also find what
        // was given by its short name. An empty valueName declares a flag.
        QStringList names{QString::fromStdString(o->name)};
        if (o->shortName) names.prepend(QString(QChar(o->shortName)));
        parser.addOption(QCommandLineOption(names, QString(), QString::fromStdString(o->valueName)));
    }
    // Qt takes the first element of the list as the program's name and skips it; without this
    // entry the first real argument would be lost.
    QStringList list{QString::fromStdString(program)};
    for (const auto& arg : args) list << QString::fromStdString(arg);
    if (!parser.parse(list)) {
        // Unknown names come first because they can be answered with a suggestion; only the first
        // one is reported.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) throw UsageError(unknownOption(program, unknown.front().toStdString(), known));
        throw UsageError(usageMessage(program, parser.errorText().toStdString()));
    }
    for (const auto* o : options) {
        const QString name = QString::fromStdString(o->name);
        if (!parser.isSet(name)) continue;
        // Flags are settled before the check for duplicates, so repeating a flag is harmless. The
        // one empty value makes has() true for it.
        if (o->valueName.empty()) {
            result.values_[o->name] = {""};
            continue;
        }
        const QStringList values = parser.values(name);
        if (values.size() > 1 && !o->repeatable)
            throw UsageError(dashed(o->name) + " is given twice" + seeHelp(program));
        auto& kept = result.values_[o->name];
        for (const auto& v : values) kept.push_back(v.toStdString());
    }
    for (const auto& p : parser.positionalArguments()) result.positionals_.push_back(p.toStdString());
    // With n positionals declared, index n is the first one too many, and that is the one the
    // message names.
    if (result.positionals_.size() > command.positionals.size())
        throw UsageError("unexpected argument \"" + result.positionals_[command.positionals.size()] + "\"" +
                         seeHelp(program));
    if (result.positionals_.size() < command.positionals.size()) {
        // Looking at the first absent positional is enough, provided that optional ones are
        // declared last: if it is optional, so are those after it.
        const auto& missing = command.positionals[result.positionals_.size()];
        if (!missing.optional) throw UsageError(missing.name + " is required: " + missing.help + seeHelp(program));
    }
    return result;
}

// Fills each line with as many words as fit. Reading by words turns runs of blanks and line breaks
// into one blank, so text with its own layout must not pass through here. Widths are counted in
// bytes.
std::string wrap(const std::string& text, std::size_t width, std::size_t indent, std::size_t firstColumn) {
    std::string out;
    std::size_t column = firstColumn;
    bool lineEmpty = true;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // At width 10, "alpha beta" fits exactly (5 + 1 + 4), and a following "gamma" starts a new
        // line. A word longer than the width is never split: an empty line takes it whole.
        if (!lineEmpty && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out;
}

namespace {

// "  --map PATH           the map ..." with the description wrapped under its column.
std::string optionLine(const std::string& label, const std::string& help) {
    std::string line = "  " + label;
    // At least two blanks must part label and description. A label of 19 characters makes a line
    // of 21 and still fits before column 23; one of 20 sends the description to the next line.
    if (line.size() + 2 > kOptionColumn) {
        line += "\n" + std::string(kOptionColumn, ' ');
    } else {
        line += std::string(kOptionColumn - line.size(), ' ');
    }
    return line + wrap(help, kHelpWidth - 1, kOptionColumn, kOptionColumn) + "\n";
}

std::string paragraphs(const std::string& text) {
    std::string out;
    std::size_t begin = 0;
    // The <= lets begin equal the size, after a closing blank line or for an empty text; substr
    // then gives an empty paragraph, which is skipped, and the loop ends.
    while (begin <= text.size()) {
        auto end = text.find("\n\n", begin);
        const std::string paragraph = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!paragraph.empty()) out += wrap(paragraph, kHelpWidth - 1, 0) + "\n\n";
        if (end == std::string::npos) break;
        begin = end + 2;
    }
    return out;
}

}  // namespace

std::string helpText(const std::string& program, const Command& command) {
    const std::string name = command.name.empty() ? program : program + " " + command.name;
    std::string out = "Usage: " + name + (command.synopsis.empty() ? "" : " " + command.synopsis) + "\n\n";
    out += paragraphs(command.description);
    if (!command.positionals.empty()) {
        out += "Arguments:\n";
        for (const auto& p : command.positionals) out += optionLine(p.name, p.help);
        out += "\n";
    }
    bool first = true;
    for (const auto& group : command.groups) {
        // A heading is set off by a blank line except in the first group, since the text above it
        // already ends with one.
        if (!group.heading.empty()) out += (first ? "" : "\n") + group.heading + ":\n";
        first = false;
        for (const auto& o : group.options) {
            std::string label = (o.shortName ? std::string("-") + o.shortName + ", " : std::string()) + "--" + o.name;
            if (!o.valueName.empty()) label += " " + o.valueName;
            out += optionLine(label, o.help);
        }
    }
    // The help option is in none of the groups, so its line is added here, directly under the last
    // group's options.
    out += optionLine("-h, --help", kHelpOption.help);
    if (!command.epilogue.empty()) out += "\n" + command.epilogue;
    return out;
}

// These are calls into the libraries rather than version macros from their headers, so they report
// what is loaded at run time.
std::string libraryVersions() {
    return std::string("GDAL ") + GDALVersionInfo("RELEASE_NAME") + ", SQLite " + sqlite3_libversion() + ", Qt " +
           qVersion();
}

}  // namespace durv::options
