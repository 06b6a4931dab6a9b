// The tests' own small forms: a first window with a label, a text box with change and key
// press handlers, a list, buttons and an embedded area below the client area; a second
// window, shown from the first, that can unload the first one.
#pragma once

#include <string>
#include <vector>

#include "toolkit/form.h"

namespace durv::test {

// What the forms' handlers did, like a run state that outlives the forms.
struct Outcome {
    bool cancel = true;
    std::string name;
    std::string kind;
    int loads = 0;
    int unloads = 0;
    int okClicks = 0;
    int cancelClicks = 0;
    int changes = 0;
    std::vector<int> keys;
    std::vector<std::string> picks;
    bool nextHandlerFinished = false;
};
Outcome& outcome();

class frmToolkitTest : public ui::Form {
public:
    frmToolkitTest();

    ui::Label& lblTitle = add<ui::Label>("lblTitle", "Gage and name", ui::Rect{240, 120, 4200, 300});
    ui::TextBox& txtName = add<ui::TextBox>("txtName", "Potomac", ui::Rect{240, 600, 2535, 315}, 0);
    ui::ComboBox& cboKind = add<ui::ComboBox>("cboKind", ui::Rect{240, 1080, 2535, 315}, 1);
    ui::Label& lblNote = add<ui::Label>("lblNote", "Pick a kind, then OK; or Next for the second window.",
                                        ui::Rect{240, 1560, 2535, 735});
    ui::CommandButton& cmdOK = add<ui::CommandButton>("cmdOK", "OK", ui::Rect{3000, 600, 1455, 375}, 2);
    ui::CommandButton& cmdNext = add<ui::CommandButton>("cmdNext", "Next...", ui::Rect{3000, 1080, 1455, 375}, 3);
    ui::CommandButton& cmdCancel = add<ui::CommandButton>("cmdCancel", "Cancel", ui::Rect{3000, 1560, 1455, 375}, 4);
    // Below the client area on purpose, like the download window's browser.
    ui::EmbeddedArea& webArea = add<ui::EmbeddedArea>("webArea", ui::Rect{960, 3600, 855, 495});

protected:
    void onLoad() override;
    void onUnload() override;

private:
    void ok();
};

class frmToolkitSecond : public ui::Form {
public:
    frmToolkitSecond();

    ui::Label& lblInfo =
        add<ui::Label>("lblInfo", "The first window can be unloaded from here.", ui::Rect{240, 120, 3135, 495});
    ui::CommandButton& cmdUnloadFirst =
        add<ui::CommandButton>("cmdUnloadFirst", "Unload First", ui::Rect{240, 840, 1455, 375}, 0);
    ui::CommandButton& cmdClose = add<ui::CommandButton>("cmdClose", "Close", ui::Rect{1920, 840, 1455, 375}, 1);
};

// A form whose button fails with a HostError its handler does not catch.
class frmToolkitFailing : public ui::Form {
public:
    frmToolkitFailing();
    ui::CommandButton& cmdFail = add<ui::CommandButton>("cmdFail", "Fail", ui::Rect{240, 240, 1215, 375});
};

}  // namespace durv::test
