// The period and target table dialog.
#include "dialogs/frmDURVinputs.h"

#include "dialogs/dialog_errors.h"
#include "dialogs/frmDURVFields.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/typed_numbers.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "gis/value_parse.h"
#include "runstate/modGlobals.h"
#include "timeseries/modMorvane.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {
constexpr int kEnterKey = 13;
const char* flagText(bool flag) { return flag ? "True" : "False"; }
}  // namespace

frmDURVinputs::frmDURVinputs() : ui::Form("frmDURVinputs", "DURV Inputs", 4344, 3192) {
    Label1.setBold(true);
    Label1.setPointSize(12);
    Label1.setWordWrap(true);
    Label3.setBold(true);
    Label4.setBold(true);
    for (ui::TextBox* box : dateBoxes()) {
        box->onChange = [this] { UpdateOKEnabled(); };
        box->onKeyPress = [this](int keyAscii) { dateBoxKeyPress(keyAscii); };
    }
    cmdOK.onClick = [this] { cmdOKClick(); };
    cmdCancel.onClick = [this] { cmdCancelClick(); };
}

void frmDURVinputs::onLoad() {
    int tabIndex = 1;
    for (ui::TextBox* box : dateBoxes()) box->setTabIndex(tabIndex++);
    cmdOK.setTabIndex(7);
    cmdCancel.setTabIndex(8);
    // The gage layer dialog hid itself before showing this one; its choices are in the run state.
    ui::unloadForm<frmDURVLayers>();
}

void frmDURVinputs::UpdateOKEnabled() {
    bool allPositive = true;
    for (ui::TextBox* box : dateBoxes()) {
        if (!IsValueOfType(box->text(), "integer")) {
            cmdOK.setEnabled(false);
            return;
        }
        auto number = parseNumber(box->text());
        if (!number || *number <= 0) allPositive = false;
    }
    // A zero or negative part leaves OK as it was: OK's date check reports it.
    if (allPositive) cmdOK.setEnabled(true);
}

std::string frmDURVinputs::GetFolderPath(const std::string& path) {
    if (path.empty()) return {};
    auto slash = path.rfind(kPathSeparator);
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string frmDURVinputs::GetFileName(const std::string& path) {
    if (path.empty()) return {};
    auto slash = path.rfind(kPathSeparator);
    if (slash == std::string::npos) throwInvalidArgument();
    return path.substr(slash + 1);
}

void frmDURVinputs::dateBoxKeyPress(int keyAscii) {
    if (keyAscii == kEnterKey && cmdOK.enabled()) cmdOKClick();
}

void frmDURVinputs::cmdOKClick() {
    try {
        runOK();
    } catch (const HostError&) {
        // The OK action ends without a message and the dialog stays open. The run must not
        // go on from here: a field dialog OK may have cleared the cancel flag already.
        g_blnCancel = true;
    }
}

void frmDURVinputs::runOK() {
    // Both dates must be real calendar dates.
    if (!IsValidDate(toInt16(txtBDay.text()), toInt16(txtBMonth.text()), toInt16(txtBYear.text()))) {
        ui::MsgBox("Please enter a valid start date", ui::Icon::None, kStartDateInvalidTitle);
        return;
    }
    if (!IsValidDate(toInt16(txtEDay.text()), toInt16(txtEMonth.text()), toInt16(txtEYear.text()))) {
        ui::MsgBox("Please enter a valid end date", ui::Icon::None, kEndDateInvalidTitle);
        return;
    }

    // Months and days as two digits, years as typed; a part typed with a blank, a sign or a
    // point goes as its number's digits, and one that is not a whole number is no date.
    const auto digitsOf = [](ui::TextBox& box, std::size_t width) {
        const std::string& text = box.text();
        const bool plainDigits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (plainDigits && text.size() >= width) return true;  // as typed
        const std::string digits = datePartDigits(text, width);
        if (!digits.empty()) box.setText(digits);
        return !digits.empty();
    };
    if (!digitsOf(txtBMonth, 2) || !digitsOf(txtBDay, 2) || !digitsOf(txtBYear, 1)) {
        ui::MsgBox("Please enter a valid start date", ui::Icon::None, kStartDateInvalidTitle);
        return;
    }
    if (!digitsOf(txtEMonth, 2) || !digitsOf(txtEDay, 2) || !digitsOf(txtEYear, 1)) {
        ui::MsgBox("Please enter a valid end date", ui::Icon::None, kEndDateInvalidTitle);
        return;
    }

    // The period must not run backwards; equal dates are accepted.
    if (CompareDates(toInt16(txtBMonth.text()), toInt16(txtBDay.text()), toInt16(txtBYear.text()),
                     toInt16(txtEMonth.text()), toInt16(txtEDay.text()), toInt16(txtEYear.text())) == 1) {
        ui::MsgBox("Start date must not occur after end date.", ui::Icon::Exclamation, kDateErrorTitle);
        return;
    }

    // The period part of the input record.
    std::vector<std::string> record(16);
    record[0] = txtBMonth.text();
    record[1] = txtBDay.text();
    record[2] = txtBYear.text();
    record[3] = txtEMonth.text();
    record[4] = txtEDay.text();
    record[5] = txtEYear.text();

    // The geodatabase and the table name; an empty name is a cancelled browse.
    auto browse = newCatalogBrowseDialog();
    browse->setAllowMultiSelect(false);
    browse->setButtonCaption("Save");
    browse->setTitle("Select TimeSeries Table");
    browse->setObjectFilter(kGxFilterTablesClsid);
    browse->doModalSave(nullptr);
    const std::string tableName = browse->name();
    if (tableName.empty()) return;

    // The location is the geodatabase file.
    const std::string location = browse->finalLocationFullPath();
    const std::string folder = GetFolderPath(location);
    const std::string fileName = GetFileName(location);
    const std::size_t extension = geodatabaseExtension().size();
    if (fileName.size() < extension) throwInvalidArgument();
    const std::string databaseName = fileName.substr(0, fileName.size() - extension);

    // The geodatabase exists when the folder holds a normal file of exactly that name.
    const std::string expectedFile = databaseName + geodatabaseExtension();
    const bool databaseExists = fileSystem().findFile(folder, expectedFile) == expectedFile;

    // The record so far; the field dialog reads the folder, database and table name.
    record[7] = folder;
    record[8] = databaseName;
    record[9] = flagText(databaseExists);
    record[10] = tableName;
    g_strInputs = record;

    const auto target = targetTable(folder, databaseName, tableName);
    if (!target) return;

    // The complete record.
    record[11] = flagText(target->exists);
    for (std::size_t i = 0; i < target->positions.size(); ++i) record[12 + i] = std::to_string(target->positions[i]);
    g_strInputs = record;

    // The chain is complete.
    g_blnCancel = false;
    browse.reset();
    ui::unloadForm<frmDURVFields>();  // which also drops its instance
    unload();
}

std::optional<frmDURVinputs::TargetTable> frmDURVinputs::targetTable(const std::string& folder,
                                                                     const std::string& databaseName,
                                                                     const std::string& tableName) {
    TargetTable target;
    if (!TableExists(folder, databaseName, tableName)) return target;
    target.exists = true;
    auto& [featureId, type, date, value] = target.positions;
    if (GetTSFields(folder, databaseName, tableName, featureId, type, date, value)) return target;

    // Fields by other names: the user maps them in the field dialog, which leaves their names in
    // the run state in the record's place.
    g_blnCancel = true;
    ui::unloadForm<frmDURVFields>();
    auto& fieldDialog = ui::form<frmDURVFields>();
    fieldDialog.load();
    fieldDialog.showModal();
    if (g_blnCancel) return std::nullopt;

    auto table = OpenMdbTable(folder, databaseName, tableName);
    if (!table) throwObjectNotSet();
    const Fields fields = table->fields();
    for (std::size_t i = 0; i < target.positions.size(); ++i)
        target.positions[i] = fields.findField(element(g_strInputs, i));
    return target;
}

void frmDURVinputs::cmdCancelClick() {
    g_blnCancel = true;
    hide();
}

}  // namespace durv
