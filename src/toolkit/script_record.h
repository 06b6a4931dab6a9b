// What a script that stands in for the user keeps, the same in the scripted backend and in
// the Qt test driver: the transcript of every window and box shown, and its first failure.
// A failure sticks: every later window or box throws it again until clearFailure, so that
// code which catches everything (and reports it in a message box) cannot swallow it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/script_error.h"
#include "toolkit/transcript.h"

namespace durv::ui {

class ScriptRecord {
public:
    const std::vector<TranscriptEntry>& transcript() const { return transcript_; }
    std::vector<std::string> transcriptLines() const { return ui::transcriptLines(transcript_); }
    void clearTranscript() { transcript_.clear(); }

    // The description of the first ScriptError, if one was thrown.
    const std::optional<std::string>& failure() const { return failure_; }
    void clearFailure() { failure_.reset(); }

protected:
    ScriptRecord() = default;
    ~ScriptRecord() = default;
    ScriptRecord(const ScriptRecord&) = delete;
    ScriptRecord& operator=(const ScriptRecord&) = delete;

    void record(TranscriptEntry entry) { transcript_.push_back(std::move(entry)); }
    // Throws the failure that sticks, if there is one.
    void throwIfFailed() const;
    // Records the failure (the first one sticks) and throws it as ScriptError.
    [[noreturn]] void fail(std::string description);
    [[noreturn]] void failNoAnswer(const Form& form);
    [[noreturn]] void failNoAnswer(const InputBoxRequest& request);
    // Fails when the script returned with its window still shown.
    void failIfLeftOpen(const Form& form);

private:
    std::vector<TranscriptEntry> transcript_;
    std::optional<std::string> failure_;
};

}  // namespace durv::ui
