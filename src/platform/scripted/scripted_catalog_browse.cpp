// The headless catalog browse dialog.
#include "platform/scripted/scripted_catalog_browse.h"

#include "toolkit/script_error.h"

namespace durv::platform::scripted {

namespace {

// One function shared by all dialogs in the process, created empty on first use.
CatalogBrowseAnswerFunction& answerFunction() {
    static CatalogBrowseAnswerFunction answer;
    return answer;
}

// The setters collect the request, doModalSave trades it for an answer, and the getters read that
// answer. Before the first save both getters return empty texts.
class ScriptedCatalogBrowseDialog : public ICatalogBrowseDialog {
public:
    void setAllowMultiSelect(bool allow) override { request_.allowMultiSelect = allow; }
    void setButtonCaption(const std::string& caption) override { request_.buttonCaption = caption; }
    void setTitle(const std::string& title) override { request_.title = title; }
    void setObjectFilter(const std::string& filterClass) override { request_.objectFilter = filterClass; }

    bool doModalSave(WindowHandle) override {
        // Looked up at each save, so an answer function set after the dialog was made still
        // applies to it.
        const auto& answer = answerFunction();
        if (!answer)
            throw ui::ScriptError("The catalog browse dialog \"" + request_.title +
                                  "\" was shown, but the script has no answer for it.");
        answer_ = answer(request_);
        // An empty name discards the location too: {"/data/Potomac.mdb", ""} leaves both getters
        // empty and the save returns false.
        if (answer_.name.empty()) answer_ = CatalogBrowseAnswer::cancelled();
        return !answer_.name.empty();
    }

    std::string name() const override { return answer_.name; }
    std::string finalLocationFullPath() const override { return answer_.finalLocationFullPath; }

private:
    CatalogBrowseRequest request_;
    CatalogBrowseAnswer answer_;
};

}  // namespace

void setCatalogBrowseAnswer(CatalogBrowseAnswerFunction answer) { answerFunction() = std::move(answer); }

std::unique_ptr<ICatalogBrowseDialog> newScriptedCatalogBrowseDialog() {
    return std::make_unique<ScriptedCatalogBrowseDialog>();
}

// Stores the factory rather than a dialog, so each call to it makes a dialog with its own request
// and answer.
void installScriptedCatalogBrowse() { hostServices().catalogBrowseDialog = newScriptedCatalogBrowseDialog; }

}  // namespace durv::platform::scripted
