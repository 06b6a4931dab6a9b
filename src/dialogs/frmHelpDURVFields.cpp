// The help window of the time series field dialog.
#include "dialogs/frmHelpDURVFields.h"

namespace durv {

// Builds a window that explains which time series field belongs in which of four combo boxes;
// loading puts the text into the word-wrapped label, and OK unloads the window.
frmHelpDURVFields::frmHelpDURVFields() : ui::Form("frmHelpDURVFields", "Help:  Choose Fields", 3792, 4608) {
    lblHelp.setWordWrap(true);
    cmdOK.onClick = [this] { unload(); };
}

void frmHelpDURVFields::onLoad() { lblHelp.setCaption(helpText()); }

std::string frmHelpDURVFields::helpText() {
    std::string text;
    // The pieces join with nothing between them, so each one but the last ends in the space that
    // separates it from the next.
    text += "This tool assumes that time series are associated with a feature.  Input the ";
    text += "field that contains IDs pointing to the features related to the time series data in the ";
    text += "first combo box.  Input the field that contains the type of time series data (rainfall, ";
    text += "runoff, etc.) that is being stored in the second combo box.  Input the field that ";
    text += "contains the timestamp in the third combo box.  Input the field that contains the ";
    text += "time series values in the fourth combo box.";
    return text;
}

}  // namespace durv
