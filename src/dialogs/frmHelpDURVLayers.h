// The help window of the gage layer dialog.
#pragma once

#include "toolkit/form.h"

namespace durv {

class frmHelpDURVLayers : public ui::Form {
public:
    frmHelpDURVLayers();

    // The text the window shows.
    static std::string helpText();

protected:
    void onLoad() override;

public:
    // The controls, public as a form's controls are: scripts and tests reach them by member.
    ui::Label& lblHelp = add<ui::Label>("lblHelp", "", ui::Rect{120, 0, 4335, 4695});
    ui::CommandButton& cmdOK = add<ui::CommandButton>("cmdOK", "OK", ui::Rect{1800, 4800, 735, 495}, 0);
};

}  // namespace durv
