// The hydrograph window, drawn with Qt Charts.
#include "desktop/hydrograph_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSvgGenerator>
#include <QTextStream>
#include <QTime>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "desktop/window_places.h"

namespace durv::desktop {

namespace {

// Ten colours that stay apart from each other on white, in four line styles.
const QColor kLineColors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                              QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                              QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
                              QColor(0x17, 0xbe, 0xcf)};
const Qt::PenStyle kLineStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};

constexpr double kDayMsecs = 24.0 * 3600 * 1000;
// The columns lines are thinned to before the chart is laid out: its first layout passes
// work out every line's shape several times over, which for a few hundred gages of a
// century each would take seconds; the lines are drawn again for the plot's width once it
// is known. The fewest columns after that, and how far the plot's width may move from the
// columns drawn before the lines are drawn again.
constexpr int kColumnsBeforeLayout = 32;
constexpr int kLeastColumns = 200;
constexpr int kColumnSlack = 16;
// More days to a pixel column than this and a line is a band from each column's low to its
// high, where a dash pattern shows nothing and costs much (seconds for a few hundred gages):
// such lines are drawn as solid hairlines, their gages told apart by colour.
constexpr double kDenseDaysPerColumn = 4;

int columnsFor(const QRectF& plotArea) {
    return plotArea.width() < 1 ? kColumnsBeforeLayout : std::max(kLeastColumns, static_cast<int>(plotArea.width()));
}

double toMsecs(double day) { return day * kDayMsecs + kDayMsecs / 2; }
double toDay(double msecs) { return std::floor(msecs / kDayMsecs); }

QPen linePen(std::size_t i) {
    QPen pen(kLineColors[i % std::size(kLineColors)], 1.2);
    pen.setStyle(kLineStyles[(i / std::size(kLineColors)) % std::size(kLineStyles)]);
    return pen;
}

// The time of day of a reading, UTC.
QTime readingTime(const SeriesPoint& p) { return QTime(0, 0).addSecs(p.second); }

QIcon swatch(const QPen& pen) {
    QPixmap pixmap(24, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QPen p = pen;
    p.setWidthF(2);
    painter.setPen(p);
    painter.drawLine(0, 6, 24, 6);
    return QIcon(pixmap);
}

// A chart view whose right click shows the whole record again, through the window.
class HydrographView : public QChartView {
public:
    HydrographView(QChart* chart, QWidget* parent, std::function<void()> reset)
        : QChartView(chart, parent), reset_(std::move(reset)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) {
            reset_();
            e->accept();
            return;
        }
        QChartView::mouseReleaseEvent(e);
    }

private:
    std::function<void()> reset_;
};

}  // namespace

HydrographWindow::HydrographWindow(const QString& tableName, std::vector<GageSeries> series,
                                   std::map<std::int32_t, std::string> names, SeriesChoice kind, QWidget* parent)
    : QWidget(parent, Qt::Window),
      series_(std::move(series)),
      kind_(std::move(kind)),
      tableName_(tableName),
      names_(std::move(names)) {
    setObjectName("hydrographWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Hydrograph of %1").arg(tableName));

    view_ = new HydrographView(new QChart, this, [this] { resetZoom(); });
    view_->setObjectName("hydrographChart");
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setRubberBand(QChartView::HorizontalRubberBand);

    empty_ = new QLabel(this);
    empty_->setObjectName("hydrographEmpty");
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignCenter);

    list_ = new QListWidget(this);
    list_->setObjectName("gageList");
    list_->setMinimumWidth(220);
    list_->setMaximumWidth(340);
    // A long gage name ends in "…" rather than behind a scroll bar; its tooltip has it whole.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideRight);
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        setGageShown(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(tr("Check &All"), this, [this] { setAllGagesShown(true); });
        menu.addAction(tr("Check &None"), this, [this] { setAllGagesShown(false); });
        menu.addSeparator();
        const bool some = !list_->selectedItems().isEmpty();
        menu.addAction(tr("&Check Selected"), this, [this] { setSelectedGagesShown(true); })->setEnabled(some);
        menu.addAction(tr("&Uncheck Selected"), this, [this] { setSelectedGagesShown(false); })->setEnabled(some);
        menu.exec(list_->viewport()->mapToGlobal(at));
    });
    // Space turns every selected gage as the current one turns (Ctrl+A, Space: all of them).
    list_->installEventFilter(this);

    // The series of a table that holds several, above the gage list (shown then only).
    seriesBox_ = new QComboBox(this);
    seriesBox_->setObjectName("seriesChoice");
    seriesBox_->setMaximumWidth(340);
    seriesBox_->setToolTip(tr("The series of the table to draw"));
    seriesBox_->hide();
    connect(seriesBox_, &QComboBox::activated, this, [this](int index) { showSeries(static_cast<std::size_t>(index)); });

    logBox_ = new QCheckBox(this);
    logBox_->setObjectName("logScale");
    connect(logBox_, &QCheckBox::toggled, this, &HydrographWindow::rebuild);
    auto* reset = resetButton_ = new QPushButton(tr("&Reset Zoom"), this);
    reset->setObjectName("resetZoom");
    connect(reset, &QPushButton::clicked, this, &HydrographWindow::resetZoom);
    auto* exportButton = exportButton_ = new QPushButton(tr("&Export..."), this);
    exportButton->setObjectName("exportHydrograph");
    exportButton->setToolTip(tr("Save the chart as PNG or SVG, or the shown gages' values as CSV."));
    connect(exportButton, &QPushButton::clicked, this, &HydrographWindow::askExport);
    auto* hint = new QLabel(tr("Drag to zoom into a period; right click to zoom out."), this);
    hint->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(logBox_);
    bar->addWidget(reset);
    bar->addWidget(exportButton);
    bar->addStretch(1);
    bar->addWidget(hint);
    auto* chartAndList = new QHBoxLayout;
    chartAndList->addWidget(view_, 1);
    chartAndList->addWidget(empty_, 1);
    auto* choiceAndList = new QVBoxLayout;
    choiceAndList->addWidget(seriesBox_);
    choiceAndList->addWidget(list_, 1);
    chartAndList->addLayout(choiceAndList);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(chartAndList, 1);
    layout->addLayout(bar);

    applySeries();
    placeWindow(*this, "hydrograph", {1100, 560}, parentWidget());
}

void HydrographWindow::setSeriesChoices(std::vector<TableSeries> choices, std::size_t current,
                                        std::function<std::vector<GageSeries>(std::int32_t typeId)> load) {
    choices_ = std::move(choices);
    load_ = std::move(load);
    const QSignalBlocker quiet(seriesBox_);
    seriesBox_->clear();
    for (const auto& choice : choices_)
        seriesBox_->addItem(tr("%1 (%2)").arg(QString::fromStdString(choice.kind.variable),
                                             QString::fromStdString(choice.kind.units)));
    seriesBox_->setCurrentIndex(static_cast<int>(current));
    seriesBox_->setVisible(choices_.size() > 1);
}

void HydrographWindow::showSeries(std::size_t index) {
    if (index >= choices_.size() || !load_) return;
    {
        const QSignalBlocker quiet(seriesBox_);
        seriesBox_->setCurrentIndex(static_cast<int>(index));
    }
    kind_ = choices_[index].kind;
    QString failure;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);  // millions of rows take a moment
        try {
            series_ = load_(choices_[index].typeId);
        } catch (const HostError& e) {
            series_.clear();
            failure = QString::fromStdString(e.description());
        }
        QApplication::restoreOverrideCursor();
    }
    hidden_.clear();
    applySeries();
    if (!failure.isEmpty()) empty_->setText(tr("The %1 of %2 could not be read: %3")
                                                .arg(QString::fromStdString(kind_.words()), tableName_, failure));
}

void HydrographWindow::applySeries() {
    instants_ = std::any_of(series_.begin(), series_.end(), [](const GageSeries& g) {
        return std::any_of(g.points.begin(), g.points.end(), [](const SeriesPoint& p) { return p.second != 0; });
    });
    const QString words = QString::fromStdString(kind_.parameterWords());
    // Readings at times of day are no daily values, whatever series the record names.
    title_ = (instants_ || kind_.collection == SeriesCollection::Continuous ? tr("Instantaneous %1, %2")
                                                                             : tr("Daily %1, %2"))
                 .arg(words, tableName_);
    empty_->setText(tr("The table %1 has no %2 values to draw.").arg(tableName_, words));
    logBox_->setText(tr("&Logarithmic %1 axis").arg(words));

    // The record's first and last day, and the list of gages.
    list_->clear();
    firstDay_ = std::numeric_limits<double>::max();
    lastDay_ = std::numeric_limits<double>::lowest();
    const QSignalBlocker quiet(list_);
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const auto& gage = series_[i];
        if (!gage.points.empty()) {
            firstDay_ = std::min(firstDay_, epochTime(gage.points.front()));
            lastDay_ = std::max(lastDay_, epochTime(gage.points.back()));
        }
        auto* item = new QListWidgetItem(swatch(linePen(i)), QString::fromStdString(legendLabel(gage.featureId, names_)), list_);
        item->setData(Qt::UserRole, gage.featureId);
        item->setToolTip(item->text());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    const bool hasValues = firstDay_ <= lastDay_;
    if (!hasValues) firstDay_ = lastDay_ = 0;
    fromDay_ = firstDay_;
    toDay_ = lastDay_;
    view_->setVisible(hasValues);
    list_->setVisible(hasValues);
    empty_->setVisible(!hasValues);
    logBox_->setEnabled(hasValues);
    resetButton_->setEnabled(hasValues);
    exportButton_->setEnabled(hasValues);
    rebuild();
}

QChart* HydrographWindow::chart() const { return chart_; }

bool HydrographWindow::logScale() const { return logBox_->isChecked(); }

void HydrographWindow::setLogScale(bool on) {
    logBox_->setChecked(on);  // redraws when it changes
}

void HydrographWindow::rebuild() {
    // A fresh chart each time: switching a QChart's axes in place leaves the old labels drawn.
    auto* chart = new QChart;
    chart->setTitle(title_);
    chart->legend()->hide();  // the gage list is the legend

    time_ = new QDateTimeAxis;
    time_->setFormat("MMM yyyy");
    time_->setTitleText(tr("Date"));
    time_->setTickCount(8);
    if (logScale()) {
        auto* axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat("%g");
        axis->setMinorTickCount(8);
        discharge_ = axis;
    } else {
        auto* axis = new QValueAxis;
        axis->setLabelFormat("%.0f");
        discharge_ = axis;
    }
    discharge_->setTitleText(
        tr("%1 (%2)").arg(QString::fromStdString(kind_.parameterName), QString::fromStdString(kind_.units)));
    chart->addAxis(time_, Qt::AlignBottom);
    chart->addAxis(discharge_, Qt::AlignLeft);
    chart_ = chart;
    lines_.assign(series_.size(), {});
    // Lines thinned for one width are drawn again for the plot's width once it is laid out
    // or resized.
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        if (redrawing_ || redrawPending_ || std::abs(columnsFor(area) - drawnColumns_) < kColumnSlack) return;
        redrawPending_ = true;
        QTimer::singleShot(0, this, [this] {
            redrawPending_ = false;
            redraw();
        });
    });
    // The lines go in before the view shows the chart: axes that a shown chart gets lines
    // for only later are not laid out again.
    redraw();
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
    // A zoom (the rubber band) changes the time axis: the record limits it, and the lines and
    // the discharge axis follow it once the zoom is over.
    connect(time_, &QDateTimeAxis::rangeChanged, this, [this](const QDateTime& from, const QDateTime& to) {
        if (redrawing_) return;
        // Zoomed in to a few days of readings, the axis shows the time of day (UTC).
        const qint64 days = from.daysTo(to);
        time_->setFormat(days < 4 ? "d MMM hh:mm" : days < 240 ? "d MMM yy" : "MMM yyyy");
        const double a = dayOf(static_cast<double>(from.toMSecsSinceEpoch()));
        const double b = dayOf(static_cast<double>(to.toMSecsSinceEpoch()));
        QTimer::singleShot(0, this, [this, a, b] { showPeriod(a, b); });
    });
}

void HydrographWindow::showPeriod(double fromDay, double toDay) {
    fromDay = std::max(fromDay, firstDay_);
    toDay = std::min(toDay, lastDay_);
    if (toDay < fromDay) std::tie(fromDay, toDay) = std::pair(firstDay_, lastDay_);
    if (fromDay == fromDay_ && toDay == toDay_ && !lines_.empty() && !lines_.front().empty()) return;
    fromDay_ = fromDay;
    toDay_ = toDay;
    redraw();
}

void HydrographWindow::resetZoom() {
    fromDay_ = toDay_ = std::numeric_limits<double>::quiet_NaN();
    showPeriod(firstDay_, lastDay_);
}

void HydrographWindow::redraw() {
    redrawing_ = true;
    QChart* chart = chart_;
    const bool onLogAxis = logScale();
    const int columns = columnsFor(chart->plotArea());
    drawnColumns_ = columns;
    const bool dense = toDay_ - fromDay_ + 1 > kDenseDaysPerColumn * columns;
    // The points first, for the axes' ranges.
    std::vector<std::vector<QList<QPointF>>> runs(series_.size());
    double lo = std::numeric_limits<double>::max(), hi = 0;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const bool shown = !hidden_.count(series_[i].featureId);
        for (const auto& run : drawnRuns(series_[i].points, fromDay_, toDay_, columns, onLogAxis)) {
            QList<QPointF>& points = runs[i].emplace_back();
            points.reserve(static_cast<qsizetype>(run.size()));
            for (const auto& [day, value] : run) {
                points.append(QPointF(msecsOf(day), value));
                if (shown && day >= fromDay_ && day <= toDay_) lo = std::min(lo, value), hi = std::max(hi, value);
            }
        }
    }
    for (auto& lines : lines_) {
        for (auto* line : lines) {
            chart->removeSeries(line);
            delete line;
        }
        lines.clear();
    }
    const auto setRanges = [&] {
        time_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecsOf(fromDay_)), Qt::UTC),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecsOf(toDay_)), Qt::UTC));
        time_->setFormat(toDay_ - fromDay_ < 240 ? "d MMM yy" : "MMM yyyy");
        // The discharge axis fits the visible gages in the shown period.
        if (lo > hi) return;
        if (auto* log = qobject_cast<QLogValueAxis*>(discharge_)) {
            log->setRange(std::pow(10.0, std::floor(std::log10(lo))), std::pow(10.0, std::ceil(std::log10(hi))));
        } else if (auto* linear = qobject_cast<QValueAxis*>(discharge_)) {
            // Nice numbers worked out on an axis of no chart, starting from the same tick count
            // each time, then set on the shown axis only where they differ: a shown axis
            // whose tick count goes back and forth keeps drawing the labels of the first.
            QValueAxis nice;
            nice.setTickCount(7);
            nice.setRange(0, hi > 0 ? hi : 1);
            nice.applyNiceNumbers();
            linear->setRange(nice.min(), nice.max());
            linear->setTickCount(nice.tickCount());
        }
    };
    // The lines join the chart and its axes empty, the axes are set, and then each line gets
    // its points in one step: every change of an axis works out the shape of every line on it
    // again, which costs nothing while they are empty.
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const auto& gage = series_[i];
        QPen pen = linePen(i);
        if (dense) {
            pen.setStyle(Qt::SolidLine);
            pen.setWidth(1);
            pen.setCosmetic(true);  // a hairline, drawn by the painter's fast path
        }
        const QString label = QString::fromStdString(legendLabel(gage.featureId, names_));
        for (const auto& points : runs[i]) {
            auto* line = new QLineSeries;
            line->setName(label);
            line->setPen(pen);
            if (points.size() == 1) {  // a day between gaps, drawn as a dot
                line->setPointsVisible(true);
                line->setMarkerSize(3);
            }
            line->setVisible(!hidden_.count(gage.featureId));
            chart->addSeries(line);
            line->attachAxis(time_);
            line->attachAxis(discharge_);
            connect(line, &QLineSeries::hovered, this, [this, i](const QPointF& at, bool state) {
                if (state)
                    QToolTip::showText(QCursor::pos(), tooltipText(i, at), view_);
                else
                    QToolTip::hideText();
            });
            lines_[i].push_back(line);
        }
    }
    setRanges();
    const auto dischargeSet = dischargeRange();
    const auto timeSet = std::pair(time_->min(), time_->max());
    for (std::size_t i = 0; i < series_.size(); ++i)
        for (std::size_t k = 0; k < runs[i].size(); ++k) lines_[i][k]->replace(runs[i][k]);
    // As set, unless the points moved them (setting them again when they did not would lay
    // the axes out again, and every line with them).
    if (const auto set = std::pair(time_->min(), time_->max()); dischargeRange() != dischargeSet || set != timeSet)
        setRanges();
    redrawing_ = false;
}

std::pair<double, double> HydrographWindow::dischargeRange() const {
    if (auto* log = qobject_cast<QLogValueAxis*>(discharge_)) return {log->min(), log->max()};
    if (auto* linear = qobject_cast<QValueAxis*>(discharge_)) return {linear->min(), linear->max()};
    return {0, 0};
}

double HydrographWindow::msecsOf(double day) const { return instants_ ? day * kDayMsecs : toMsecs(day); }
double HydrographWindow::dayOf(double msecs) const { return instants_ ? msecs / kDayMsecs : toDay(msecs); }

QString HydrographWindow::tooltipText(std::size_t gage, QPointF point) const {
    const double day = dayOf(point.x());
    // The nearest day the gage has a value for.
    const auto& points = series_.at(gage).points;
    auto at = std::lower_bound(points.begin(), points.end(), day,
                               [](const SeriesPoint& p, double d) { return epochTime(p) < d; });
    if (at == points.end() && at != points.begin()) --at;
    if (at == points.end()) return {};
    // A reading of a table of instants is the nearer of the two around the pointer.
    if (instants_ && at != points.begin() && epochTime(*at) - day > day - epochTime(*std::prev(at))) --at;
    const QDate date(at->day.year, at->day.month, at->day.day);
    const QString when = instants_ ? tr("%1 %2 UTC").arg(date.toString(Qt::ISODate), readingTime(*at).toString("HH:mm:ss"))
                                   : date.toString(Qt::ISODate);
    return tr("%1\n%2: %3 %4")
        .arg(QString::fromStdString(legendLabel(series_[gage].featureId, names_)), when)
        .arg(at->value, 0, 'g', 10)
        .arg(QString::fromStdString(kind_.units));
}

bool HydrographWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && list_->selectedItems().size() > 1) {
        const auto* current = list_->currentItem();
        setSelectedGagesShown(!current || current->checkState() != Qt::Checked);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HydrographWindow::setAllGagesShown(bool shown) {
    for (const auto& gage : series_) {
        if (shown)
            hidden_.erase(gage.featureId);
        else
            hidden_.insert(gage.featureId);
    }
    const QSignalBlocker block(list_);
    for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    redraw();  // once, for all of them
}

void HydrographWindow::setSelectedGagesShown(bool shown) {
    const QSignalBlocker block(list_);
    for (auto* item : list_->selectedItems()) {
        const std::int32_t id = item->data(Qt::UserRole).toInt();
        if (shown)
            hidden_.erase(id);
        else
            hidden_.insert(id);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    redraw();
}

void HydrographWindow::setGageShown(std::int32_t featureId, bool shown) {
    if (shown == !hidden_.count(featureId)) return;
    if (shown)
        hidden_.erase(featureId);
    else
        hidden_.insert(featureId);
    for (int i = 0; i < list_->count(); ++i)
        if (auto* item = list_->item(i); item->data(Qt::UserRole).toInt() == featureId) {
            const QSignalBlocker block(list_);
            item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        }
    redraw();  // the lines, and the discharge axis for the gages still shown
}

QStringList HydrographWindow::legendLabels() const {
    QStringList labels;
    for (int i = 0; i < list_->count(); ++i) labels << list_->item(i)->text();
    return labels;
}

bool HydrographWindow::exportImage(const QString& path) {
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(view_->size());
        svg.setViewBox(view_->rect());
        svg.setTitle(title_);
        QPainter painter;
        if (!painter.begin(&svg)) return false;
        view_->render(&painter);
        return painter.end() && QFile::exists(path);
    }
    // A picture has no list beside it: the shown gages' lines are named in a legend at its right.
    const QPixmap chart = view_->grab();
    std::vector<std::pair<QPen, QString>> shown;
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (!hidden_.count(series_[i].featureId))
            shown.emplace_back(linePen(i), QString::fromStdString(legendLabel(series_[i].featureId, names_)));
    const QFontMetrics metrics(font());
    const int line = metrics.height() + 4, swatchWidth = 28, margin = 10;
    int textWidth = 0;
    for (const auto& [pen, label] : shown) textWidth = std::max(textWidth, metrics.horizontalAdvance(label));
    const int legendWidth = shown.empty() ? 0 : 2 * margin + swatchWidth + 6 + textWidth;
    QImage picture(chart.width() + legendWidth,
                   std::max(chart.height(), 2 * margin + line * static_cast<int>(shown.size())), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, chart);
    painter.setFont(font());
    painter.setRenderHint(QPainter::Antialiasing);
    int y = margin;
    for (const auto& [pen, label] : shown) {
        QPen thick = pen;
        thick.setWidthF(std::max(2.0, pen.widthF()));
        painter.setPen(thick);
        const int x = chart.width() + margin;
        painter.drawLine(x, y + line / 2, x + swatchWidth, y + line / 2);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x + swatchWidth + 6, y, textWidth + 2, line), Qt::AlignLeft | Qt::AlignVCenter, label);
        y += line;
    }
    painter.end();
    return picture.save(path);
}

bool HydrographWindow::exportCsv(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&file);
    // One word for the value's column: "Discharge_cfs", "Gage_Height_ft".
    QString column = QString::fromStdString(kind_.parameterName + "_" + kind_.units);
    column.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    // The readings of a table of instants with their time: ISO 8601 in UTC, as the table stores them.
    out << "FeatureID,Gage," << (instants_ ? "Time" : "Date") << "," << column << "\n";
    for (const auto& gage : series_) {
        if (hidden_.count(gage.featureId)) continue;
        QString name = QString::fromStdString(legendLabel(gage.featureId, names_));
        name.replace('"', "\"\"");
        for (const auto& p : gage.points) {
            const double day = epochTime(p);
            if (day < fromDay_ || day > toDay_) continue;
            const QDate date(p.day.year, p.day.month, p.day.day);
            out << gage.featureId << ",\"" << name << "\","
                << (instants_ ? date.toString(Qt::ISODate) + "T" + readingTime(p).toString("HH:mm:ss") + "Z"
                              : date.toString(Qt::ISODate))
                << "," << QString::number(p.value, 'g', 15) << "\n";
        }
    }
    out.flush();
    return file.commit();
}

void HydrographWindow::askExport() {
    QString chosen;
    const QString path = QFileDialog::getSaveFileName(this, tr("Export Hydrograph"), {},
                                                      tr("PNG image (*.png);;SVG drawing (*.svg);;CSV values (*.csv)"), &chosen);
    if (path.isEmpty()) return;
    const bool ok = path.endsWith(".csv", Qt::CaseInsensitive) ? exportCsv(path) : exportImage(path);
    if (!ok) QToolTip::showText(QCursor::pos(), tr("%1 could not be written.").arg(path), this);
}

}  // namespace durv::desktop
