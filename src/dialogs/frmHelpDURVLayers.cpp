// The help window of the gage layer dialog.
#include "dialogs/frmHelpDURVLayers.h"

namespace durv {

namespace {
// Shows the help for choosing the gage layer and its fields: loading the window puts the assembled
// text into its label, and OK unloads the window.
constexpr const char* kParagraphBreak = "\r\n\r\n";
}

frmHelpDURVLayers::frmHelpDURVLayers() : ui::Form("frmHelpDURVLayers", "Help:  DURV Data Retrieval", 4668, 5400) {
    // The text has line breaks only between paragraphs and before the closing line, so the label
    // must wrap the long paragraphs itself.
    lblHelp.setWordWrap(true);
    cmdOK.onClick = [this] { unload(); };
}

void frmHelpDURVLayers::onLoad() { lblHelp.setCaption(helpText()); }

std::string frmHelpDURVLayers::helpText() {
    std::string text;
    text += "This tool retrieves data from the USGS Durvanet (DURV).";
    // The space between two pieces stands sometimes at the end of the first and sometimes at the
    // start of the second, so check both neighbours when changing one.
    text += "  Once data is retrieved, the tool builds a time series table from the data. ";
    text += kParagraphBreak;
    text += "Input the layer that contains USGS stream gages in the first combo box.  Input";
    text += " the field in the gage layer that contains USGS stream gage ID numbers in the second combo";
    text += " box.  Numbers from this field are used to retrieve data for the appropriate gages from the ";
    text += "DURV web site.  If a number does not correspond to a USGS gage, that number is skipped.";
    text += "  Enter the FeatureID field in the third combo box.  This is the ID that will appear in the ";
    text += "time series table that is produced.  The next form that appears will ask for a period of record to "
            "retrieve.  Input a ";
    text += "start date, end date, and then press OK.";
    text += kParagraphBreak;
    text += "When the tool is finished, the table will be added to the map document.";
    text += kParagraphBreak;
    text += "Written for the DURV project, December 2026.";
    // One line end, not kParagraphBreak, keeps the two closing lines together without a blank
    // line.
    text += "\r\n";
    text += "To reach the maintainers, see the project's README.";
    return text;
}

}  // namespace durv
