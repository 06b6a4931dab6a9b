// The hydrograph of a time series table: daily discharge (TSValue) over the date
// (TSDateTime), one line per gage (FeatureID) named in the legend by the gage layer, with a
// linear or logarithmic discharge axis; a click on a legend entry hides or shows that line.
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
class QLegendMarker;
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
    void showMarker(QLegendMarker& marker);

    std::vector<GageSeries> series_;
    std::map<std::int32_t, std::string> names_;
    QString title_;
    QChartView* view_ = nullptr;
    QCheckBox* logBox_ = nullptr;
    std::set<std::int32_t> hidden_;  // the gages whose lines the user hid
};

}  // namespace durv::desktop
