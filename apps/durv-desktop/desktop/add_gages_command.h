// "Add Gages from the Data Service…" on the DURV menu and toolbar: the service's monitoring
// locations within the map's current view (its extent transformed to WGS 84), of a site type
// and, if asked, with a daily series in a period, written as the gage layer MonitoringPoint
// into a chosen GeoPackage or personal geodatabase and added to the map with nothing
// selected. "Get DURV Data" then preselects the layer and its fields by their names.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "command/icommand.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace durv::desktop {

class MainWindow;
class Prompts;

// The command's questions: the site type, the series and its period, the geodatabase.
class AddGagesDialog : public QDialog {
    Q_OBJECT
public:
    AddGagesDialog(QWidget* parent, Prompts& prompts, const std::array<double, 4>& box);

    // The controls, public so that tests answer them as a user does.
    QLabel* lblArea;
    QComboBox* cboSiteType;
    QCheckBox* chkSeries;
    QLineEdit* txtParameter;
    QLineEdit* txtStatistic;
    QCheckBox* chkPeriod;
    QDateEdit* dtFrom;
    QDateEdit* dtTo;
    QLineEdit* txtGeodatabase;
    QPushButton* cmdBrowse;
    QPushButton* cmdOK;

private:
    void browse();
    void enableControls();

    Prompts& prompts_;
};

class AddGagesCommand : public ICommand {
public:
    // Answers the dialog; false: cancelled. Without one the dialog is shown to the user.
    using Ask = std::function<bool(AddGagesDialog&)>;

    explicit AddGagesCommand(MainWindow& window, Ask ask = {});

    bool Enabled() const override { return true; }
    bool Checked() const override { return false; }
    std::string Name() const override { return "DURV_AddGages"; }
    std::string Caption() const override { return "Add Gages from the Data Service\u2026"; }
    std::string Tooltip() const override { return "Add the data service's gages in the current view as a gage layer"; }
    std::string Message() const override {
        return "Write the data service's monitoring locations within the map's current view into a geodatabase as "
               "the gage layer MonitoringPoint, and add it to the map";
    }
    std::string HelpFile() const override { return {}; }
    std::int32_t HelpContextID() const override { return 0; }
    BitmapHandle Bitmap() const override { return 0; }
    std::string Category() const override { return "DURV"; }
    void OnCreate(std::shared_ptr<IApplication> hook) override { app_ = std::move(hook); }
    void OnClick() override;

    // The map's current view in WGS 84 degrees (xmin, ymin, xmax, ymax); none when the map
    // shows nothing or its system cannot be turned into WGS 84.
    std::optional<std::array<double, 4>> viewInWgs84() const;

private:
    MainWindow& window_;
    Ask ask_;
    std::shared_ptr<IApplication> app_;
};

}  // namespace durv::desktop
