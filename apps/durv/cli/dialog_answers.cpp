// The scripted answers of `durv run`, one per window.
#include "cli/dialog_answers.h"

#include <algorithm>
#include <cctype>

#include "cli/layer_explanation.h"
#include "dialogs/frmDURVFields.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "gis/modUtilsGeneral.h"
#include "platform/scripted/scripted_catalog_browse.h"
#include "retrieval/frmSplash.h"
#include "runstate/modGlobals.h"
#include "toolkit/control.h"

namespace durv::cli {

namespace {

using ui::ComboBox;
using ui::CommandButton;
using ui::TextBox;

// Answers the dialogs of a run from the command-line options by picking, typing and clicking on
// the forms as a user would, so the forms' own checks still decide. The constructor registers a
// handler for each form, the input box and the catalog browser. Handlers nest: the OK click in the
// layer dialog does not return until the rest of the chain has run. When an option does not fit,
// the first reason is stored in refusal_ and Cancel is clicked, and an outer handler passes that
// reason on instead of blaming its own options.
std::string offered(const ComboBox& list) {
    if (list.listCount() == 0) return "it offers none";
    std::string text = "it offers ";
    for (int i = 0; i < list.listCount(); ++i) text += (i ? ", \"" : "\"") + list.list(i) + "\"";
    return text;
}

// Picks `wanted` in the list; false when the list does not offer it.
bool pick(ComboBox& list, const std::optional<std::string>& wanted) {
    // An option that was not given counts as success and leaves the dialog's default in place.
    return !wanted || list.userPick(*wanted);
}

}  // namespace

// The handlers capture this, so the object has to stay at its address for as long as a dialog of
// the run can call them.
DialogAnswers::DialogAnswers(const RunOptions& options, std::string gdbPath, platform::scripted::ScriptedToolkit& toolkit,
                             DialogHooks hooks)
    : options_(options), gdbPath_(std::move(gdbPath)), toolkit_(toolkit), hooks_(std::move(hooks)) {
    toolkit_.onForm<frmDURVLayers>([this](frmDURVLayers& f) { answerLayers(f); });
    toolkit_.onForm<frmDURVinputs>([this](frmDURVinputs& f) { answerInputs(f); });
    toolkit_.onForm<frmDURVFields>([this](frmDURVFields& f) { answerFields(f); });
    toolkit_.onForm<frmSplash>([this](frmSplash& f) { answerDownload(f); });
    toolkit_.onInputBox([this](const ui::InputBoxRequest& r) { return answerTypeId(r); });
    platform::scripted::setCatalogBrowseAnswer([this](const platform::scripted::CatalogBrowseRequest&) {
        return platform::scripted::CatalogBrowseAnswer{gdbPath_, options_.table};
    });
}

// The catalog answer is set through a free function and not on toolkit_, and it captures this;
// left in place, it would call into a destroyed object.
DialogAnswers::~DialogAnswers() { platform::scripted::setCatalogBrowseAnswer({}); }

// Keeps the first reason, because an inner dialog refuses before the outer ones unwind and its
// message names the real cause. The reason is stored before the click, which may run further code.
void DialogAnswers::refuse(CommandButton& cancel, std::string line) {
    if (!refusal_) refusal_ = std::move(line);
    cancel.userClick();
}

// Works from the layer to its fields to the selection, since the later messages and the layer
// lookup use the name the list shows once the layer is picked.
void DialogAnswers::answerLayers(frmDURVLayers& form) {
    auto& cancel = form.cmdCancel;
    auto& layers = form.cboLyr1;
    auto& siteFields = form.cboLyr1Fld1;
    auto& idFields = form.cboLyr1Fld2;
    if (layers.listCount() == 0)
        return refuse(cancel, "--map: the map has no point layer of gages the dialog can offer; " + mapLayers());
    if (!pick(layers, options_.layer))
        return refuse(cancel, "--layer: \"" + *options_.layer + "\" is not a point layer of the map; " +
                                  offered(layers) + "; " + mapLayers());
    if (!pick(siteFields, options_.siteField))
        return refuse(cancel, "--site-field: \"" + *options_.siteField +
                                  "\" is not a long integer or text field of \"" + layers.text() + "\"; " +
                                  offered(siteFields));
    if (!pick(idFields, options_.idField))
        return refuse(cancel, "--id-field: \"" + *options_.idField + "\" is not a long integer or text field of \"" +
                                  layers.text() + "\"; " + offered(idFields));
    auto& ok = form.cmdOK;
    // Without field options both picks pass even on empty lists, so the disabled button is what
    // reveals a layer with no usable field.
    if (!ok.enabled())
        return refuse(cancel, "--layer: \"" + layers.text() + "\" has no long integer or text field to choose");
    if (options_.select) {
        try {
            auto layer = FindLayerByName(layers.text());
            // Thrown inside the try on purpose: the catch below turns it into a --select refusal
            // like any other failure to select.
            if (!layer) throw HostError(err::ObjectNotSet, "the layer is not in the map");
            // This hook is called without a test for being set, unlike info and note, so it has to
            // be present whenever --select is given.
            hooks_.selectWhere(*layer, *options_.select);
            // An empty selection would make the run visit every gage of the layer.
            if (layer->selectionSet().count() == 0)
                return refuse(cancel, "--select: \"" + *options_.select + "\" selects no gage of \"" + layers.text() +
                                          "\"; without a selection every gage would be visited");
        } catch (const HostError& e) {
            return refuse(cancel, "--select: \"" + *options_.select + "\" cannot select in \"" + layers.text() +
                                      "\": " + e.description());
        }
    }
    // Told before the click, so that the choices come ahead of whatever the rest of the chain
    // reports.
    if (hooks_.info) hooks_.info(choicesText(layers.text(), siteFields.text(), idFields.text()));
    ok.userClick();  // the rest of the dialog chain runs in here
}

// Which layer and fields the run uses and where each came from: a shapefile cuts long names
// short, so the dialog's default may be a guess the user must see.
std::string DialogAnswers::choicesText(const std::string& layer, const std::string& siteField,
                                       const std::string& idField) const {
    const auto from = [](const std::optional<std::string>& option, const char* name) {
        return option ? std::string("from ") + name : std::string("the dialog's default");
    };
    std::string text = "gage layer \"" + layer + "\" (" + from(options_.layer, "--layer") + "), site numbers from \"" +
                       siteField + "\" (" + from(options_.siteField, "--site-field") + "), feature IDs from \"" +
                       idField + "\" (" + from(options_.idField, "--id-field") + ")";
    if (!options_.layer || !options_.siteField || !options_.idField)
        text += "; --layer, --site-field and --id-field choose others";
    return text;
}

// GDAL opens a CSV file as a table without geometry unless it is told its coordinate columns.
std::string DialogAnswers::csvHint() const {
    const std::string& map = options_.map;
    // The size test keeps end() - 4 within the string. Only the path's characters are lowered,
    // which suffices because the pattern is lower case: "GAGES.CSV" matches.
    const bool csv = map.size() > 4 && std::equal(map.end() - 4, map.end(), ".csv", [](char a, char b) {
                         return std::tolower(static_cast<unsigned char>(a)) == b;
                     });
    // Someone who already passes open options gets no hint about them.
    if (!csv || !options_.openOptions.empty()) return "";
    return "; a CSV file's rows become points with GDAL's open options for its coordinate columns, e.g. "
           "--oo X_POSSIBLE_NAMES=lon --oo Y_POSSIBLE_NAMES=lat";
}

// Its text goes into refusal messages, so a HostError here becomes a plain sentence instead of
// replacing the refusal being built.
std::string DialogAnswers::mapLayers() const {
    try {
        auto document = pApp ? pApp->document() : nullptr;
        auto map = document ? document->focusMap() : nullptr;
        if (map) return explainMapLayers(*map) + csvHint();
    } catch (const HostError&) {
    }
    return "the map's layers cannot be listed";
}

// Judges the OK click by the form: closed means accepted, still shown means refused, and the title
// of the last message then tells which option to name.
void DialogAnswers::answerInputs(frmDURVinputs& form) {
    auto& cancel = form.cmdCancel;
    auto& ok = form.cmdOK;
    const auto type = [](const TypedDate& d, TextBox& month, TextBox& day, TextBox& year) {
        month.userType(d.month);
        day.userType(d.day);
        year.userType(d.year);
    };
    if (options_.from) {
        type(*options_.from, form.txtBMonth, form.txtBDay, form.txtBYear);
        // Checked after each date and not once at the end, so that the message can name the option
        // at fault.
        if (!ok.enabled()) return refuse(cancel, "--from: the dialog takes only whole numbers for month, day and year");
    }
    if (options_.to) {
        type(*options_.to, form.txtEMonth, form.txtEDay, form.txtEYear);
        if (!ok.enabled()) return refuse(cancel, "--to: the dialog takes only whole numbers for month, day and year");
    }
    // Cleared so that the title of an earlier message is not taken for the outcome of this click.
    lastMessageTitle_.clear();
    ok.userClick();
    if (!form.isShown()) return;  // the input record is in the run state
    // Since refuse keeps the reason already stored, this call matters for its click on Cancel.
    if (refusal_) return refuse(cancel, *refusal_);  // the field dialog refused
    if (lastMessageTitle_ == kStartDateInvalidTitle)
        return refuse(cancel, "--from: the dialog refuses the start date");
    if (lastMessageTitle_ == kEndDateInvalidTitle) return refuse(cancel, "--to: the dialog refuses the end date");
    if (lastMessageTitle_ == kDateErrorTitle)
        return refuse(cancel, "--from, --to: the start date is after the end date");
    // What remains is a refusal with none of the date titles, which is put down to the output
    // table.
    refuse(cancel, "--gdb, --table: the dialog does not accept \"" + options_.table + "\" in \"" + gdbPath_ + "\"");
}

void DialogAnswers::answerFields(frmDURVFields& form) {
    auto& cancel = form.cmdCancel;
    // This array, kRoles and the names in --fields share one order; index i has to mean the same
    // role in all three.
    ComboBox* const lists[] = {&form.cboFld1, &form.cboFld2, &form.cboFld3, &form.cboFld4};
    static constexpr const char* kRoles[] = {"feature ID (long integer)", "time series type (long integer)",
                                             "timestamp (date)", "value (double)"};
    for (int i = 0; i < 4; ++i) {
        auto& list = *lists[i];
        if (options_.fields && !list.userPick((*options_.fields)[static_cast<std::size_t>(i)]))
            return refuse(cancel, "--fields: \"" + (*options_.fields)[static_cast<std::size_t>(i)] +
                                      "\" is not offered as the " + kRoles[i] + " field of \"" + options_.table +
                                      "\"; " + offered(list));
        // Matters when --fields is absent; with it, an empty list has already failed the pick
        // above and is reported as offering none.
        if (list.listCount() == 0)
            return refuse(cancel, "--table: \"" + options_.table + "\" has no " + kRoles[i] +
                                      " field to choose; give another table");
    }
    auto& ok = form.cmdOK;
    if (!ok.enabled()) return refuse(cancel, "--fields: the dialog does not accept these fields");
    ok.userClick();
    // The dialog stays open on a refusal (one field in two roles), after its message.
    if (form.isShown()) return refuse(cancel, "--fields: the dialog refuses \"" + fieldsText() + "\"");
}

std::string DialogAnswers::fieldsText() const {
    if (!options_.fields) return {};
    const auto& f = *options_.fields;
    return f[0] + "," + f[1] + "," + f[2] + "," + f[3];
}

// Each pass waits for one change of the label, so the limit starts anew every time: with a limit
// of 60 seconds, a label that changes every 50 is never given up. An interruption cancels the
// whole download, a timeout only the current gage.
void DialogAnswers::answerDownload(frmSplash& form) {
    // A gage may take many pages and waits between tries: the window is given up only when
    // its label has not changed for the whole limit (its own time limit per page comes first).
    const auto& label = form.lblProg;
    const auto interrupted = [&] { return hooks_.interrupted && hooks_.interrupted(); };
    std::string quotaNoted;
    for (;;) {
        // The wait below compares against this copy, so a change that happens while the note is
        // written ends the wait at once.
        const std::string seen = label.caption();
        // A wait for the service's quota is said once, with its end; the label counts it down.
        if (const auto at = seen.find(": the service's request quota is used up"); at != std::string::npos) {
            // Skips the colon and the space. What stands before them is not compared, so it may
            // change without the note being repeated; a different text after them is noted again.
            const std::string why = seen.substr(at + 2);
            if (why != quotaNoted && hooks_.note) hooks_.note("waiting: " + why + " (--wait-for-quota; Ctrl-C ends the run)");
            quotaNoted = why;
        }
        const bool changed = toolkit_.waitUntil(
            [&] { return !form.isShown() || interrupted() || label.caption() != seen; }, hooks_.downloadLimit);
        // Tested before the interruption, so no button is clicked on a window that has already
        // closed.
        if (!form.isShown()) return;
        if (interrupted()) {
            form.cmdCancelAll.userClick();
            return;
        }
        if (!changed) break;
    }
    if (hooks_.note) hooks_.note("the download window did not finish in time; the gage is given up");
    form.cmdCancelGage.userClick();
}

std::optional<std::string> DialogAnswers::answerTypeId(const ui::InputBoxRequest& request) {
    // With no --tstype, the text the box proposes is given back unchanged, however often it asks.
    if (!options_.tsType) return request.defaultText;  // the proposed identifier
    // A second question is taken to mean that the first answer was rejected; giving the same
    // answer again could repeat without end.
    if (++typeIdAsked_ == 1) return *options_.tsType;
    if (!refusal_) refusal_ = "--tstype: \"" + *options_.tsType + "\" is not a whole number in the 32-bit range";
    return std::string();  // an empty answer ends the run
}

}  // namespace durv::cli
