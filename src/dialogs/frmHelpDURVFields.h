// The help window of the time series field dialog.
#pragma once

#include "toolkit/form.h"

namespace durv {

class frmHelpDURVFields : public ui::Form {
public:
    frmHelpDURVFields();

    // The text the window shows.
    static std::string helpText();

protected:
    void onLoad() override;

public:
    // The controls, public as a form's controls are: scripts and tests reach them by member.
    ui::Label& lblHelp = add<ui::Label>("lblHelp", "", ui::Rect{120, 0, 3615, 3975});
    ui::CommandButton& cmdOK = add<ui::CommandButton>("cmdOK", "OK", ui::Rect{1560, 4080, 615, 495}, 0);
};

}  // namespace durv
