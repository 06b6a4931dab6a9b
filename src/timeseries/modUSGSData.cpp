// The discharge file reader: checks that the page is rdb text, skips its comment block,
// column header and column format lines, and collects the data lines, with a progress
// dialog and the user's cancel.
#include "timeseries/modUSGSData.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "gis/filesystem.h"
#include "timeseries/line_progress.h"
#include "timeseries/step_failure.h"

namespace durv {

namespace {

constexpr std::size_t kMinimumDataLineLength = 15;
constexpr std::int64_t kProgressInterval = 25;
constexpr std::string_view kProgressText = "Processing Line ";

class DischargeFileReader {
public:
    DischargeFileReader(const std::string& path, DataLines& lines, const std::shared_ptr<IApplication>& app)
        : path_(path), lines_(lines), app_(app) {}

    // Reads the page; false when it is not rdb text or a failure occurred (the failure's
    // message has been shown).
    bool run();

private:
    // True when the page is rdb text; the data lines have been appended.
    bool read();
    // Reads the next line of the second pass, counts it and shows the count.
    std::string_view nextLine();
    void finish();

    const std::string& path_;
    DataLines& lines_;
    const std::shared_ptr<IApplication>& app_;

    std::string_view step_;
    std::unique_ptr<ITextReader> file_;
    LineProgress progress_;
    std::int64_t lineNumber_ = 0;  // j, the line just read included
};

bool DischargeFileReader::run() {
    bool ok = false;
    bool failed = false;
    const auto report = [&] {
        const StepFailure failure = caughtFailure();
        if (!failed) reportStepFailure(failure, "SortData S.", step_, std::to_string(failure.number));
        failed = true;
        ok = false;
    };
    try {
        ok = read();
    } catch (...) {
        report();
    }
    try {
        finish();
    } catch (...) {
        report();
    }
    return ok;
}

bool DischargeFileReader::read() {
    step_ = "1";
    file_ = fileSystem().openTextFile(path_);

    step_ = "2";  // the lines are counted for the progress range
    std::int64_t lineCount = 0;
    std::size_t characters = 0;  // at least what the data block can hold
    const std::optional<ITextReader::Remaining> remaining = file_->remaining();
    if (remaining) {
        lineCount = remaining->lines;
        characters = remaining->bytes;
    } else {
        // A first pass that only counts.
        while (!file_->atEndOfStream()) {
            characters += file_->readLine().size();
            ++lineCount;
        }
    }
    lines_.reserve(static_cast<std::size_t>(lineCount), characters);
    progress_.createTracker();

    if (app_) {
        step_ = "2a";
        progress_.createDialog(*app_, "Reading USGS Data", lineCount);
    }

    step_ = "3";
    if (!remaining) {
        file_.reset();
        file_ = fileSystem().openTextFile(path_);
    }

    step_ = "4";
    std::string_view line = nextLine();
    if (!progress_.goOn()) return true;
    if (!line.starts_with('#')) return false;

    step_ = "5";
    while (line.starts_with('#')) {
        line = nextLine();
        if (!progress_.goOn()) return true;
    }

    step_ = "6";  // the current line is the column header line; the next, the column format line
    nextLine();
    if (!progress_.goOn()) return true;

    step_ = "7";
    std::int64_t nextProgressLine = lineNumber_ + kProgressInterval;
    while (!file_->atEndOfStream()) {
        line = file_->readLine();
        step_ = "8";
        ++lineNumber_;
        if (!progress_.goOn()) return true;
        if (lineNumber_ > nextProgressLine) {
            progress_.show(kProgressText, lineNumber_);
            nextProgressLine += kProgressInterval;
        }
        step_ = "9";
        if (line.size() < kMinimumDataLineLength) break;
        lines_.emplace_back(line);
    }

    step_ = "10";
    progress_.show(kProgressText, lineNumber_);
    progress_.goOn();
    return true;
}

std::string_view DischargeFileReader::nextLine() {
    const std::string_view line = file_->readLine();
    ++lineNumber_;
    progress_.show(kProgressText, lineNumber_);
    return line;
}

void DischargeFileReader::finish() {
    progress_.finish();
    file_.reset();
}

}  // namespace

void SortData(const std::string& path, bool& errorFlag, DataLines& lines, const std::shared_ptr<IApplication>& app) {
    errorFlag = false;
    DischargeFileReader reader(path, lines, app);
    if (!reader.run()) errorFlag = true;
}

}  // namespace durv
