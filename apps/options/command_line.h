// The command line of both programs: each command's options declared once, parsed with Qt's
// QCommandLineParser (--opt value and --opt=value), and the --help text written from the same
// declarations, so the two never differ. Wrong usage is a UsageError that names the option and,
// for a misspelt one, the closest right one.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace durv::options {

// Wrong usage: the message says what is wrong and names the option.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Option {
    std::string name;       // the long name without its dashes: "site-field"
    std::string valueName;  // shown in the help ("NAME"); empty for a flag
    std::string help;       // wrapped to the help's width
    char shortName = 0;     // 'h' for -h; 0: none
    bool repeatable = false;  // may be given more than once (--oo A=1 --oo B=2)
};

struct OptionGroup {
    std::string heading;  // empty: the options follow the previous group without a heading
    std::vector<Option> options;
};

struct Positional {
    std::string name;  // "MAP"
    std::string help;
    bool optional = false;  // only the last ones may be
};

struct Command {
    std::string name;        // "run"; empty for a program without commands
    std::string synopsis;    // the usage after the program's name (and the command's)
    std::string summary;     // one line, for the program's list of commands
    std::string description; // paragraphs separated by blank lines, wrapped
    std::vector<Positional> positionals;  // in order
    std::vector<OptionGroup> groups;      // --help is added by the parser
    std::string epilogue;    // shown after the options as written (already wrapped)
};

// A parsed command line of one command.
class Arguments {
public:
    bool helpAsked() const { return help_; }
    bool has(const std::string& name) const { return values_.count(name) > 0; }
    // The value of an option that takes one; none when it was not given. For a repeatable
    // option, the last one.
    std::optional<std::string> value(const std::string& name) const;
    // Every value of an option, in the order given.
    std::vector<std::string> values(const std::string& name) const;
    const std::vector<std::string>& positionals() const { return positionals_; }

private:
    friend Arguments parse(const std::string&, const Command&, const std::vector<std::string>&);
    bool help_ = false;
    std::map<std::string, std::vector<std::string>> values_;  // a flag has one empty value
    std::vector<std::string> positionals_;
};

// Parses the arguments that follow the command's name. `program` names the program in the
// messages ("durv run"). -h or --help anywhere asks for the help, whatever else is wrong.
// Throws UsageError: an unknown option (with the closest known one), a missing value, an
// option given twice, a missing or an unexpected positional argument.
Arguments parse(const std::string& program, const Command& command, const std::vector<std::string>& args);

// The --help text of one command; `program` is the program's name ("durv").
std::string helpText(const std::string& program, const Command& command);

// The closest of `candidates` to `given`, when one is close enough to be a misspelling of it
// (at most one edit in four characters, two in longer names); empty otherwise.
std::string closestName(const std::string& given, const std::vector<std::string>& candidates);

// "GDAL 3.6.2, SQLite 3.40.1, Qt 6.4.2": the libraries the program runs on, as loaded.
std::string libraryVersions();

// Wraps `text` to `width` columns, every line but the first indented by `indent` blanks; the
// first line starts at `firstColumn` (text already on it).
std::string wrap(const std::string& text, std::size_t width, std::size_t indent, std::size_t firstColumn = 0);

}  // namespace durv::options
