// The tests' own forms and their handlers.
#include "test_forms.h"

#include "gis/error.h"
#include "toolkit/toolkit.h"

namespace durv::test {

// Holds the handlers of the test forms, which record what they did in one static Outcome that
// stays readable after a form is gone. OK and Cancel end the first form's modal show by hiding it.
// Next opens the second form from inside a click handler, and that form can unload the first while
// the handler is still waiting.
Outcome& outcome() {
    static Outcome value;
    return value;
}

frmToolkitTest::frmToolkitTest() : ui::Form("frmToolkitTest", "Toolkit Test", 4800, 3360) {
    lblTitle.setBold(true);
    lblTitle.setPointSize(10);
    lblNote.setWordWrap(true);
    txtName.onChange = [this] {
        ++outcome().changes;
        cmdOK.setEnabled(!txtName.text().empty());
    };
    txtName.onKeyPress = [this](int keyAscii) {
        outcome().keys.push_back(keyAscii);
        // Enter calls ok() directly and not through the button, so the enabled check is repeated
        // here; with an empty name Enter is recorded but does nothing more.
        if (keyAscii == 13 && cmdOK.enabled()) ok();
    };
    cboKind.onClick = [this] { outcome().picks.push_back(cboKind.text()); };
    cmdOK.onClick = [this] { ok(); };
    cmdNext.onClick = [this] {
        ui::form<frmToolkitSecond>().showModal();
        // The second window may have unloaded this one: the handler still finishes on it.
        lblTitle.setCaption("Back from the second window");
        outcome().nextHandlerFinished = lblTitle.caption() == "Back from the second window";
    };
    cmdCancel.onClick = [this] {
        ++outcome().cancelClicks;
        outcome().cancel = true;
        hide();
    };
}

void frmToolkitTest::onLoad() {
    ++outcome().loads;
    // Without this a second load of the same instance would add to the list, giving six kinds in
    // place of three.
    cboKind.clear();
    for (const char* kind : {"Daily", "Monthly", "Annual"}) cboKind.addItem(kind);
    cboKind.setListIndex(0);
}

void frmToolkitTest::onUnload() { ++outcome().unloads; }

void frmToolkitTest::ok() {
    // Counts Enter in the name box as well as clicks on the button.
    ++outcome().okClicks;
    outcome().cancel = false;
    outcome().name = txtName.text();
    outcome().kind = cboKind.text();
    hide();
}

frmToolkitSecond::frmToolkitSecond() : ui::Form("frmToolkitSecond", "Second Window", 3600, 1500) {
    lblInfo.setWordWrap(true);
    cmdUnloadFirst.onClick = [this] {
        ui::unloadForm<frmToolkitTest>();
        ui::MsgBox("The first window is unloaded.", ui::Icon::Information, "Second Window");
        hide();
    };
    cmdClose.onClick = [this] { hide(); };
}

frmToolkitFailing::frmToolkitFailing() : ui::Form("frmToolkitFailing", "Failing", 1695, 855) {
    cmdFail.onClick = [] { throw HostError(err::ObjectNotSet, "Object variable not set"); };
}

}  // namespace durv::test
