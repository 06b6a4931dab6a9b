// The period and target table dialog: the period of record as start and end dates, and the
// personal geodatabase and time series table to write, chosen with the catalog browse
// dialog. Its OK leaves the input record in the run state; its Cancel only hides it, so the
// next run finds the dates the user typed.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "toolkit/form.h"

namespace durv {

// The titles of the dialog's messages about the dates.
inline constexpr const char* kStartDateInvalidTitle = "Start Date Invalid";
inline constexpr const char* kEndDateInvalidTitle = "End Date Invalid";
inline constexpr const char* kDateErrorTitle = "Date Error!";

class frmDURVinputs : public ui::Form {
public:
    frmDURVinputs();

protected:
    void onLoad() override;

private:
    void UpdateOKEnabled();
    // The folder part of a location path: everything before the last "/"; a path without
    // one is returned whole.
    static std::string GetFolderPath(const std::string& path);
    // The file part of a location path: everything after the last "/"; a path without one
    // fails with error 5.
    static std::string GetFileName(const std::string& path);

    // The target table: whether it exists with its four fields known, and their positions
    // (feature ID, type, timestamp, value; all 0 for a new table), from their standard names
    // or as the user maps them in the field dialog. None when that dialog is cancelled or closed.
    struct TargetTable {
        bool exists = false;
        std::array<int, 4> positions{};
    };
    static std::optional<TargetTable> targetTable(const std::string& folder, const std::string& databaseName,
                                                  const std::string& tableName);

    void dateBoxKeyPress(int keyAscii);
    void cmdOKClick();
    // The OK steps; a failure ends them where it happens.
    void runOK();
    void cmdCancelClick();

    std::array<ui::TextBox*, 6> dateBoxes() { return {&txtBMonth, &txtBDay, &txtBYear, &txtEMonth, &txtEDay, &txtEYear}; }

public:
    // The controls, public as a form's controls are: scripts and tests reach them by member,
    // so that a renamed control does not compile rather than fail at run time.
    ui::Label& Label1 = add<ui::Label>("Label1", "Enter Period of Record to Retrieve", ui::Rect{840, 120, 2535, 735});
    ui::Label& Label2 =
        add<ui::Label>("Label2", "(Dates must be in month/day/year numerical format)", ui::Rect{240, 960, 3735, 255});
    ui::Label& Label3 = add<ui::Label>("Label3", "Start Date", ui::Rect{600, 1560, 1095, 375});
    ui::Label& Label4 = add<ui::Label>("Label4", "End Date", ui::Rect{2760, 1560, 975, 375});
    ui::TextBox& txtBMonth = add<ui::TextBox>("txtBMonth", "08", ui::Rect{120, 1920, 375, 285});
    ui::Label& Label5_0 = add<ui::Label>("Label5(0)", "/", ui::Rect{600, 1950, 135, 255});
    ui::TextBox& txtBDay = add<ui::TextBox>("txtBDay", "01", ui::Rect{720, 1920, 375, 285});
    ui::Label& Label5_1 = add<ui::Label>("Label5(1)", "/", ui::Rect{1200, 1950, 135, 255});
    ui::TextBox& txtBYear = add<ui::TextBox>("txtBYear", "1998", ui::Rect{1320, 1920, 495, 285});
    ui::TextBox& txtEMonth = add<ui::TextBox>("txtEMonth", "12", ui::Rect{2400, 1920, 375, 285});
    ui::Label& Label5_2 = add<ui::Label>("Label5(2)", "/", ui::Rect{2880, 1950, 135, 255});
    ui::TextBox& txtEDay = add<ui::TextBox>("txtEDay", "31", ui::Rect{3000, 1920, 375, 285});
    ui::Label& Label5_3 = add<ui::Label>("Label5(3)", "/", ui::Rect{3480, 1950, 135, 255});
    ui::TextBox& txtEYear = add<ui::TextBox>("txtEYear", "2001", ui::Rect{3600, 1920, 495, 285});
    ui::CommandButton& cmdOK = add<ui::CommandButton>("cmdOK", "OK", ui::Rect{1320, 2400, 615, 495});
    ui::CommandButton& cmdCancel = add<ui::CommandButton>("cmdCancel", "Cancel", ui::Rect{2160, 2400, 735, 495});
};

}  // namespace durv
