// Transcript entries, their one-line form and the description of a window.
#include "toolkit/transcript.h"

#include "toolkit/control.h"
#include "toolkit/form.h"

namespace durv::ui {

namespace {

// Turns what a backend showed into records and text. The entry makers copy the facts out of a form
// or request, transcriptLine writes one entry as one line, and describeForm lists a window's
// visible controls for failure messages. Captions, prompts and answers pass through the escaping
// here, which changes CR and LF only, so a text with line breaks still takes one line.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string quoted(const std::string& text) { return '"' + escaped(text) + '"'; }

// Empty for Icon::None; transcriptLine tests for that to leave out the word together with the
// space before it.
const char* iconWord(Icon icon) {
    switch (icon) {
        case Icon::Information: return "information";
        case Icon::Exclamation: return "exclamation";
        case Icon::None: break;
    }
    return "";
}

// The casts are unchecked, so kind() must agree with the control's real class.
std::string describeControl(const Control& control) {
    std::string state = control.enabled() ? "" : " disabled";
    switch (control.kind()) {
        case ControlKind::Label:
            return "label " + control.name() + ' ' + quoted(static_cast<const Label&>(control).caption()) + state;
        case ControlKind::TextBox:
            return "text box " + control.name() + ' ' + quoted(static_cast<const TextBox&>(control).text()) + state;
        case ControlKind::ComboBox: {
            const auto& combo = static_cast<const ComboBox&>(control);
            std::string items;
            for (const auto& item : combo.items()) items += (items.empty() ? "" : ", ") + quoted(item);
            // A negative index reads as nothing picked, whatever text the combo holds.
            std::string picked = combo.listIndex() < 0 ? " nothing picked" : " picked " + quoted(combo.text());
            return "list " + control.name() + " [" + items + "]" + picked + state;
        }
        case ControlKind::CommandButton:
            return "button " + control.name() + ' ' + quoted(static_cast<const CommandButton&>(control).caption()) +
                   state;
        // These give the empty text, which describeForm skips, so they leave no stray separator in
        // its list.
        case ControlKind::Picture:
        case ControlKind::Embedded:
            break;
    }
    return {};
}

}  // namespace

TranscriptEntry formEntry(const Form& form) {
    return {TranscriptEntry::Kind::Form, form.caption(), form.className(), Icon::None, {}, {}};
}

TranscriptEntry messageEntry(const MessageBoxRequest& request) {
    // The request's details are not recorded, so two boxes that differ only there give equal
    // entries.
    return {TranscriptEntry::Kind::Message, shownTitle(request.title), request.prompt, request.icon, {}, {}};
}

TranscriptEntry inputEntry(const InputBoxRequest& request, std::string answer) {
    return {TranscriptEntry::Kind::Input, shownTitle(request.title), request.prompt, Icon::None, std::move(answer),
            request.defaultText};
}

std::string transcriptLine(const TranscriptEntry& entry) {
    switch (entry.kind) {
        case TranscriptEntry::Kind::Form:
            return "form " + entry.text + ' ' + quoted(entry.title);
        case TranscriptEntry::Kind::Message: {
            std::string icon = iconWord(entry.icon);
            return "message " + quoted(entry.title) + (icon.empty() ? "" : " " + icon) + ": " + escaped(entry.text);
        }
        case TranscriptEntry::Kind::Input:
            // An empty answer leaves nothing after the arrow, so a cancelled box and one confirmed
            // empty read alike.
            return "input " + quoted(entry.title) + ": " + escaped(entry.text) + " [" + escaped(entry.defaultText) +
                   "] -> " + escaped(entry.answer);
    }
    return {};
}

std::vector<std::string> transcriptLines(const std::vector<TranscriptEntry>& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& entry : entries) lines.push_back(transcriptLine(entry));
    return lines;
}

std::string describeForm(const Form& form) {
    std::string out = form.className() + ' ' + quoted(form.caption());
    std::string controls;
    for (const auto& control : form.controls()) {
        if (!control->visible()) continue;
        auto text = describeControl(*control);
        if (!text.empty()) controls += (controls.empty() ? "" : "; ") + text;
    }
    // Without a described control the colon is dropped too, leaving just the class and the
    // caption.
    return controls.empty() ? out : out + ": " + controls;
}

}  // namespace durv::ui
