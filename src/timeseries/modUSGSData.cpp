// The discharge file reader: checks that the page is rdb text, skips its comment block,
// column header and column format lines, and collects the data lines, with a progress
// dialog and the user's cancel.
#include "timeseries/modUSGSData.h"

#include <cstdint>
#include <string_view>

#include "command/modGlobals.h"
#include "gis/filesystem.h"
#include "timeseries/step_failure.h"

namespace durv {

namespace {

constexpr std::size_t kMinimumDataLineLength = 15;
constexpr std::int64_t kProgressInterval = 25;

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
    // Asks the cancel tracker whether to go on and keeps the answer for the end.
    bool askGoOn();
    void showProgress();
    void finish();

    const std::string& path_;
    DataLines& lines_;
    const std::shared_ptr<IApplication>& app_;

    std::string_view step_;
    std::unique_ptr<ITextReader> file_;
    std::unique_ptr<ICancelTracker> tracker_;
    std::unique_ptr<IProgressDialog> dialog_;
    std::int64_t lineCount_ = 0;  // n, from the first pass
    std::int64_t lineNumber_ = 0;  // j, the line just read included
    bool goOn_ = true;             // the cancel tracker's last answer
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

    step_ = "2";  // the first pass only counts, for the progress range
    while (!file_->atEndOfStream()) {
        file_->readLine();
        ++lineCount_;
    }
    tracker_ = newCancelTracker();

    if (app_) {
        step_ = "2a";
        dialog_ = newProgressDialog(*tracker_, app_->mainWindow());
        dialog_->setRange(0, lineCount_);
        dialog_->setPosition(0);
        dialog_->setAnimation(0);
        dialog_->setCancelEnabled(true);
        dialog_->setTitle("Reading USGS Data");
        if (lineCount_ > 0) dialog_->show();
    }

    step_ = "3";
    file_.reset();
    file_ = fileSystem().openTextFile(path_);

    step_ = "4";
    std::string_view line = file_->readLine();
    lineNumber_ = 1;
    showProgress();
    if (!askGoOn()) return true;
    if (!line.starts_with('#')) return false;

    step_ = "5";
    while (line.starts_with('#')) {
        line = file_->readLine();
        ++lineNumber_;
        showProgress();
        if (!askGoOn()) return true;
    }

    step_ = "6";  // the current line is the column header line; the next, the column format line
    file_->readLine();
    ++lineNumber_;
    showProgress();
    if (!askGoOn()) return true;

    step_ = "7";
    std::int64_t nextProgressLine = lineNumber_ + kProgressInterval;
    while (!file_->atEndOfStream()) {
        line = file_->readLine();
        step_ = "8";
        ++lineNumber_;
        if (!askGoOn()) return true;
        if (lineNumber_ > nextProgressLine) {
            showProgress();
            nextProgressLine += kProgressInterval;
        }
        step_ = "9";
        if (line.size() < kMinimumDataLineLength) break;
        lines_.emplace_back(line);
    }

    step_ = "10";
    showProgress();
    askGoOn();
    return true;
}

bool DischargeFileReader::askGoOn() {
    goOn_ = tracker_->continues();
    return goOn_;
}

void DischargeFileReader::showProgress() {
    if (!dialog_) return;
    dialog_->setPosition(lineNumber_);
    dialog_->setDescription("Processing Line " + std::to_string(lineNumber_) + " of " + std::to_string(lineCount_));
}

void DischargeFileReader::finish() {
    if (!goOn_) g_blnCancel = true;  // first: a failing dialog must not lose the user's cancel
    if (dialog_) dialog_->hide();
    dialog_.reset();
    tracker_.reset();
    file_.reset();
}

}  // namespace

void SortData(const std::string& path, bool& errorFlag, DataLines& lines, const std::shared_ptr<IApplication>& app) {
    errorFlag = false;
    DischargeFileReader reader(path, lines, app);
    if (!reader.run()) errorFlag = true;
}

}  // namespace durv
