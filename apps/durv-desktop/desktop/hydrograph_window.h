// The hydrograph of a time series table: daily discharge (TSValue) over the date
// (TSDateTime), one line per gage (FeatureID) named in the legend by the gage layer, with a
// linear or logarithmic discharge axis. The line breaks over days without a value; a click
// on a legend entry hides or shows that gage's line.
#pragma once

#include <QWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/hydrograph_data.h"

class QCheckBox;
class QChart;
class QChartView;
class QLineSeries;

namespace durv::desktop {

class HydrographWindow : public QWidget {
    Q_OBJECT
public:
    HydrographWindow(const QString& tableName, std::vector<GageSeries> series,
                     std::map<std::int32_t, std::string> names, QWidget* parent = nullptr);

    void setLogScale(bool on);
    bool logScale() const;
    QChart* chart() const;
    QCheckBox* logScaleBox() const { return logBox_; }
    // The legend texts, in series order.
    QStringList legendLabels() const;
    // Hides or shows the line of one gage, as a click on its legend entry does.
    void setGageShown(std::int32_t featureId, bool shown);

private:
    void rebuild();
    // Shows or hides the lines of the gage at that index, and greys its legend entry.
    void showGage(std::size_t index, bool shown);

    std::vector<GageSeries> series_;
    std::map<std::int32_t, std::string> names_;
    QString title_;
    QChartView* view_ = nullptr;
    QCheckBox* logBox_ = nullptr;
    std::set<std::int32_t> hidden_;  // the gages whose lines the user hid
    // The chart's lines of each gage, by index in series_: one per run of days with values,
    // the first one named in the legend.
    std::vector<std::vector<QLineSeries*>> lines_;
};

}  // namespace durv::desktop
