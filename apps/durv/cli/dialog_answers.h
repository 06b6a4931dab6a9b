// The scripted user of `durv run`: answers the dialog chain, the catalog browse, the type
// identifier's input box and the download window from the options. A choice the dialogs do
// not offer, or a value a dialog refuses, is not forced: the dialog is cancelled, so the
// run ends before anything is downloaded, and the refusal names the option.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "cli/run_options.h"
#include "gis/host.h"
#include "platform/scripted/scripted_toolkit.h"

namespace durv {
class frmDURVFields;
class frmDURVLayers;
class frmDURVinputs;
class frmSplash;
}  // namespace durv

namespace durv::cli {

struct DialogHooks {
    // Makes the rows matching `where` the layer's selection; throws HostError on a bad filter.
    std::function<void(IFeatureLayer& layer, const std::string& where)> selectWhere;
    // True once the user asked to cancel the run (Ctrl-C).
    std::function<bool()> interrupted;
    // A line for the user (stderr): a gage given up after the time limit.
    std::function<void(const std::string&)> note;
    // A line that only informs (the layer and fields used); --quiet leaves it out.
    std::function<void(const std::string&)> info;
    // How long the download window may take before its gage is given up; the host session
    // sets it from --timeout.
    std::chrono::milliseconds downloadLimit{std::chrono::seconds(130)};
};

class DialogAnswers {
public:
    // Installs the scripts on `toolkit` and the catalog browse answer; `gdbPath` is the
    // geodatabase file as an absolute path. Both must outlive the run.
    DialogAnswers(const RunOptions& options, std::string gdbPath, platform::scripted::ScriptedToolkit& toolkit,
                  DialogHooks hooks);
    ~DialogAnswers();
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    // The refusal that ended the dialog chain: a line naming the option.
    const std::optional<std::string>& refusal() const { return refusal_; }
    // Every message box passes through here (the program echoes it).
    void messageShown(const ui::MessageBoxRequest& request) { lastMessageTitle_ = request.title; }

private:
    void answerLayers(frmDURVLayers& form);
    void answerInputs(frmDURVinputs& form);
    void answerFields(frmDURVFields& form);
    void answerDownload(frmSplash& form);
    std::optional<std::string> answerTypeId(const ui::InputBoxRequest& request);
    // Records the refusal and cancels the form with its Cancel button.
    void refuse(ui::CommandButton& cancel, std::string line);

    // For a CSV map opened without --oo: the options that make its rows points.
    std::string csvHint() const;

    const RunOptions& options_;
    std::string gdbPath_;
    platform::scripted::ScriptedToolkit& toolkit_;
    DialogHooks hooks_;
    std::optional<std::string> refusal_;
    std::string fieldsText() const;
    std::string choicesText(const std::string& layer, const std::string& siteField, const std::string& idField) const;
    std::string mapLayers() const;

    std::string lastMessageTitle_;
    int typeIdAsked_ = 0;
};

}  // namespace durv::cli
