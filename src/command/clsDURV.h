// clsDURV: the "Get DURV Data" command that the GIS host puts on a toolbar. Its click is
// one retrieval run.
#pragma once

#include "command/icommand.h"
#include "command/run_observer.h"
#include "command/run_settings.h"

namespace durv {

class clsDURV : public ICommand {
public:
    bool Enabled() const override { return true; }
    bool Checked() const override { return false; }
    std::string Name() const override { return "DURV_GetDURVData"; }
    std::string Caption() const override { return "Get DURV Data"; }
    std::string Tooltip() const override { return "Get DURV data from the web"; }
    std::string Message() const override { return "Retrieve DURV data from the web and build time series tables"; }
    std::string HelpFile() const override { return {}; }
    std::int32_t HelpContextID() const override { return 0; }
    BitmapHandle Bitmap() const override { return 0; }
    std::string Category() const override { return "DURV"; }

    // Keeps the host application as pApp and hands it to the gage layer dialog.
    void OnCreate(std::shared_ptr<IApplication> hook) override;
    // One retrieval run.
    void OnClick() override;

    // A program that watches the runs (the command line); null: none.
    void setObserver(RunObserver* observer) { observer_ = observer; }
    // What the next clicks ask of their runs besides the dialogs (codes, updates).
    void setSettings(const RunSettings& settings) { settings_ = settings; }
    const RunSettings& settings() const { return settings_; }

protected:
    RunObserver* observer() const { return observer_; }
    // One retrieval run of `series` (chosen by the user) with the settings of the next clicks.
    void runChosenSeries(const SeriesChoice& series);

private:
    RunObserver* observer_ = nullptr;
    RunSettings settings_;
};

}  // namespace durv
