// The hydrograph window, drawn with Qt Charts.
#include "desktop/hydrograph_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>

#include <QPen>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

namespace durv::desktop {

namespace {

// Ten colours that stay apart from each other on white (the chart theme repeats after five).
const QColor kLineColors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                              QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                              QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
                              QColor(0x17, 0xbe, 0xcf)};

constexpr qint64 kDayMsecs = 24 * 3600 * 1000;

qint64 msecs(const Date& d) {
    return QDateTime(QDate(d.year, d.month, d.day), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
}

}  // namespace

HydrographWindow::HydrographWindow(const QString& tableName, std::vector<GageSeries> series,
                                   std::map<std::int32_t, std::string> names, QWidget* parent)
    : QWidget(parent, Qt::Window), series_(std::move(series)), names_(std::move(names)) {
    setObjectName("hydrographWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Hydrograph of %1").arg(tableName));

    title_ = tr("Daily discharge, %1").arg(tableName);
    view_ = new QChartView(new QChart, this);
    view_->setObjectName("hydrographChart");
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRubberBand(QChartView::HorizontalRubberBand);

    logBox_ = new QCheckBox(tr("Logarithmic discharge axis"), this);
    logBox_->setObjectName("logScale");
    connect(logBox_, &QCheckBox::toggled, this, &HydrographWindow::rebuild);
    auto* hint = new QLabel(tr("Drag to zoom into a period; right click to zoom out; click a gage in the legend to hide or show it."), this);
    hint->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(logBox_);
    bar->addStretch(1);
    bar->addWidget(hint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(bar);
    rebuild();
    resize(1100, 560);
}

QChart* HydrographWindow::chart() const { return view_->chart(); }

bool HydrographWindow::logScale() const { return logBox_->isChecked(); }

void HydrographWindow::setLogScale(bool on) {
    logBox_->setChecked(on);  // redraws when it changes
}

void HydrographWindow::rebuild() {
    // A fresh chart each time: switching a QChart's axes in place leaves the old labels drawn.
    auto* chart = new QChart;
    chart->setTitle(title_);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);

    auto* time = new QDateTimeAxis;
    time->setFormat("MMM yyyy");
    // Zoomed into a few months, the ticks fall within a month: give them their day.
    connect(time, &QDateTimeAxis::rangeChanged, time, [time](const QDateTime& from, const QDateTime& to) {
        time->setFormat(from.daysTo(to) < 240 ? "d MMM yy" : "MMM yyyy");
    });
    time->setTitleText(tr("Date"));
    time->setTickCount(8);
    QAbstractAxis* discharge = nullptr;
    const bool onLogAxis = logScale();
    if (onLogAxis) {
        auto* axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat("%g");
        axis->setMinorTickCount(8);
        discharge = axis;
    } else {
        discharge = new QValueAxis;
    }
    discharge->setTitleText(tr("Discharge (cfs)"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(discharge, Qt::AlignLeft);

    double lo = std::numeric_limits<double>::max(), hi = 0;
    qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
    lines_.assign(series_.size(), {});
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const auto& gage = series_[i];
        const QPen pen(kLineColors[i % std::size(kLineColors)], 1.2);
        // The line breaks where days have no value (ice, equipment) instead of bridging them,
        // and on a log axis where the flow is zero.
        std::vector<QList<QPointF>> runs(1);
        qint64 previous = 0;
        for (const auto& p : gage.points) {
            const qint64 t = msecs(p.day);
            if (onLogAxis && p.value <= 0) {
                runs.emplace_back();
                continue;
            }
            if (!runs.back().isEmpty() && t - previous > kDayMsecs) runs.emplace_back();
            runs.back().append(QPointF(static_cast<double>(t), p.value));
            previous = t;
            lo = std::min(lo, p.value), hi = std::max(hi, p.value);
            first = std::min(first, t), last = std::max(last, t);
        }
        for (const auto& run : runs) {
            if (run.isEmpty() && !lines_[i].empty()) continue;  // the first stays, for the legend
            auto* line = new QLineSeries;
            line->setName(QString::fromStdString(legendLabel(gage.featureId, names_)));
            line->setPen(pen);
            line->replace(run);
            if (run.size() == 1) {  // a day between gaps, drawn as a dot
                line->setPointsVisible(true);
                line->setMarkerSize(3);
            }
            chart->addSeries(line);
            line->attachAxis(time);
            line->attachAxis(discharge);
            lines_[i].push_back(line);
        }
    }
    if (first <= last) {
        time->setRange(QDateTime::fromMSecsSinceEpoch(first, Qt::UTC), QDateTime::fromMSecsSinceEpoch(last, Qt::UTC));
        if (auto* log = qobject_cast<QLogValueAxis*>(discharge)) {
            log->setRange(std::pow(10.0, std::floor(std::log10(lo))), std::pow(10.0, std::ceil(std::log10(hi))));
        } else if (auto* linear = qobject_cast<QValueAxis*>(discharge)) {
            linear->setRange(0, hi);
            linear->applyNiceNumbers();
            linear->setLabelFormat("%.0f");
        }
    }
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
    // One legend entry per gage; a click on it hides or shows the gage's line.
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const std::int32_t featureId = series_[i].featureId;
        showGage(i, !hidden_.count(featureId));
        auto* marker = chart->legend()->markers(lines_[i].front()).front();
        connect(marker, &QLegendMarker::clicked, this, [this, marker, featureId] {
            setGageShown(featureId, !marker->series()->isVisible());
        });
    }
}

void HydrographWindow::setGageShown(std::int32_t featureId, bool shown) {
    if (shown)
        hidden_.erase(featureId);
    else
        hidden_.insert(featureId);
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (series_[i].featureId == featureId) showGage(i, shown);
}

void HydrographWindow::showGage(std::size_t index, bool shown) {
    auto* legend = view_->chart()->legend();
    for (auto* line : lines_[index]) {
        line->setVisible(shown);
        legend->markers(line).front()->setVisible(line == lines_[index].front());
    }
    // The gage's entry stays when its line is hidden, greyed, so that the line can come back.
    auto* marker = legend->markers(lines_[index].front()).front();
    QColor label = marker->labelBrush().color();
    label.setAlphaF(shown ? 1.0F : 0.4F);
    marker->setLabelBrush(label);
}

QStringList HydrographWindow::legendLabels() const {
    QStringList labels;
    for (const auto& lines : lines_) labels << lines.front()->name();
    return labels;
}

}  // namespace durv::desktop
