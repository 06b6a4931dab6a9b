// The record of what a toolkit backend showed: windows, message boxes and input boxes, one
// entry each, as tests compare them and the command line echoes them.
#pragma once

#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace durv::ui {

class Form;

struct TranscriptEntry {
    enum class Kind { Form, Message, Input };
    Kind kind = Kind::Form;
    std::string title{};        // the title shown: a form's caption, a box's title
    std::string text{};         // form: its class name; message and input: the prompt
    Icon icon = Icon::None;
    std::string answer{};       // input: the answer given
    std::string defaultText{};  // input: the default answer offered
    bool operator==(const TranscriptEntry&) const = default;
};

TranscriptEntry formEntry(const Form& form);
TranscriptEntry messageEntry(const MessageBoxRequest& request);
TranscriptEntry inputEntry(const InputBoxRequest& request, std::string answer);

// One line per entry, CR and LF written as \r and \n:
//   form frmDURVLayers "DURV Data Retrieval"
//   message "Title" information: text      (icon none: message "Title": text)
//   input "Title": prompt [default] -> answer
// Boxes without a title of their own show (and record) the application's title.
std::string transcriptLine(const TranscriptEntry& entry);
std::vector<std::string> transcriptLines(const std::vector<TranscriptEntry>& entries);

// What a window shows, for failure descriptions: its class, caption and every visible
// control with its text, entries and state, e.g.
//   frmTest "Test Form": label lblTitle "Hello"; text box txtName "abc"; list cboKind
//   ["a", "b"] picked "a"; button cmdOK "OK" disabled
std::string describeForm(const Form& form);

}  // namespace durv::ui
