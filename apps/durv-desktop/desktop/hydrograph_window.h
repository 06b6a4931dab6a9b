// The hydrograph of a time series table: daily discharge over the date, one line per gage
// named by the gage layer in a scrollable list whose check boxes show or hide each line, with
// a linear or logarithmic discharge axis. Lines get ten colours in four line styles, so that
// forty gages stay apart. The line breaks over days without a value; a long record is drawn
// thinned to each pixel column's lowest and highest value (in solid lines where that is a band). Dragging zooms into a period, the
// discharge axis follows the visible period, Reset Zoom (or a right click) shows the whole
// record again, and zooming out stops at the record. A point's tooltip tells gage, date (and time of day
// in a table of instants) and value. The chart is exported as PNG or SVG and the visible gages' values as CSV. A table
// without values says so instead of drawing an empty chart. A table that holds several series
// (its record of runs names them, each with its type ID) is drawn one series at a time, chosen
// above the gage list; the axis, title, tooltips and CSV follow the chosen series.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/hydrograph_data.h"
#include "retrieval/series_choice.h"

class QAbstractAxis;
class QCheckBox;
class QComboBox;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QListWidget;
class QPushButton;

namespace durv::desktop {

class HydrographWindow : public QWidget {
    Q_OBJECT
public:
    // `kind` names the values' variable and units on the axis, in the title, the tooltips and
    // the exported columns.
    HydrographWindow(const QString& tableName, std::vector<GageSeries> series,
                     std::map<std::int32_t, std::string> names, SeriesChoice kind = {}, QWidget* parent = nullptr);

    // A table that holds several series (told apart by their type IDs): a choice above the
    // gage list, and one series drawn at a time; `load` reads the gages of a type ID. The
    // window was made with the gages and words of the series at `current`.
    void setSeriesChoices(std::vector<TableSeries> choices, std::size_t current,
                          std::function<std::vector<GageSeries>(std::int32_t typeId)> load);
    // Draws another of the choices (an index into them), as choosing it above the list does.
    void showSeries(std::size_t index);
    QComboBox* seriesChoice() const { return seriesBox_; }
    const SeriesChoice& kind() const { return kind_; }

    void setLogScale(bool on);
    bool logScale() const;
    QChart* chart() const;
    QCheckBox* logScaleBox() const { return logBox_; }
    QListWidget* gageList() const { return list_; }
    QLabel* emptyNote() const { return empty_; }
    // The gage list's texts, in series order.
    QStringList legendLabels() const;
    // Hides or shows the line of one gage, as its check box in the list does.
    void setGageShown(std::int32_t featureId, bool shown);
    // Shows or hides every gage's line (Check All, Check None), or those selected in the list
    // (the list's context menu; Space on a selection turns all of it as its current gage turns).
    void setAllGagesShown(bool shown);
    void setSelectedGagesShown(bool shown);
    // Shows the days between these dates (days since the epoch), kept within the record.
    void showPeriod(double fromDay, double toDay);
    void resetZoom();
    // The shown period and the discharge axis's range.
    std::pair<double, double> shownPeriod() const { return {fromDay_, toDay_}; }
    std::pair<double, double> dischargeRange() const;
    // The text of the tooltip at a chart point (msecs since the epoch, value) of a gage.
    QString tooltipText(std::size_t gage, QPointF point) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
public:

    // Exports; false (with nothing written) when the file cannot be written.
    bool exportImage(const QString& path);  // .png (or any raster format Qt writes) or .svg
    bool exportCsv(const QString& path);    // the visible gages' values in the shown period

private:
    // The gage list, the record's period, the words of the series and the chart, for series_
    // and kind_ as they are now.
    void applySeries();
    void rebuild();
    // Draws the visible period again: the lines' points and the discharge axis.
    void redraw();
    void askExport();

    std::vector<GageSeries> series_;
    SeriesChoice kind_;
    QString tableName_;
    std::vector<TableSeries> choices_;
    std::function<std::vector<GageSeries>(std::int32_t)> load_;
    QComboBox* seriesBox_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    std::map<std::int32_t, std::string> names_;
    QString title_;
    QChartView* view_ = nullptr;
    QChart* chart_ = nullptr;  // the view's
    QCheckBox* logBox_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QDateTimeAxis* time_ = nullptr;
    QAbstractAxis* discharge_ = nullptr;
    std::set<std::int32_t> hidden_;  // the gages whose lines the user hid
    // The chart's lines of each gage, by index in series_: one per run of days with values.
    std::vector<std::vector<QLineSeries*>> lines_;
    double firstDay_ = 0, lastDay_ = 0;  // the record
    // A table of instants (readings at times of day) is drawn at its times; days at their noon.
    bool instants_ = false;
    double msecsOf(double day) const;
    double dayOf(double msecs) const;
    double fromDay_ = 0, toDay_ = 0;     // shown
    bool redrawing_ = false;
    bool redrawPending_ = false;
    int drawnColumns_ = 0;  // the pixel columns the lines were thinned to
};

}  // namespace durv::desktop
