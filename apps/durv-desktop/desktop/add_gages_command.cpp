// The desktop's "Add Gages from the Data Service…".
#include "desktop/add_gages_command.h"

#include <ogr_spatialref.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/layer_systems.h"
#include "desktop/main_window.h"
#include "desktop/map_canvas.h"
#include "desktop/map_documents.h"
#include "desktop/prompts.h"
#include "gis/error.h"
#include "platform/gdal/gage_layer_writer.h"
#include "platform/gdal/map_model.h"
#include "retrieval/gage_finder.h"
#include "retrieval/service_setting.h"

namespace durv::desktop {

namespace {

// Turns the map's current view into a degree box, asks the user what to look for, fetches the
// matching gages page by page and writes them as a layer that is then shown in the map. OnClick
// drives it all in that order and stops with a message, or silently on a cancel, at the first step
// that cannot go on. The dialog only holds the answers; OnClick reads them from its controls after
// it closes. Fetching runs on the window's own thread, with events handled while it waits, so the
// progress dialog can be cancelled.
const QString kTitle = QStringLiteral("Add Gages from the Data Service");

// The site types on offer, as --site-type names them.
const char* const kSiteTypes[] = {"Stream", "Lake", "Spring", "Well", "Estuary", "Any"};

// Lets the window's events run while a page is fetched (the progress dialog's Cancel among
// them), until the condition holds or the time passes.
bool waitWithEvents(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so a page that is already there counts as arrived
    // even with a timeout of zero.
    while (!condition()) {
        if (clock.elapsed() >= timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The query's form of a day, whatever the dialog displays: 8/1/1998 in the date box becomes
// 1998-08-01.
std::string isoDay(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// Expects west, south, east, north, the order viewInWgs84 returns. The four decimals are for
// display only; the query gets the unrounded box.
QString boxText(const std::array<double, 4>& b) {
    return QStringLiteral("%1, %2 to %3, %4 (WGS 84 degrees)")
        .arg(b[0], 0, 'f', 4)
        .arg(b[1], 0, 'f', 4)
        .arg(b[2], 0, 'f', 4)
        .arg(b[3], 0, 'f', 4);
}

}  // namespace

AddGagesDialog::AddGagesDialog(QWidget* parent, Prompts& prompts, const std::array<double, 4>& box)
    : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("AddGagesDialog"));
    setWindowTitle(kTitle);
    auto* form = new QFormLayout;
    lblArea = new QLabel(boxText(box), this);
    form->addRow(tr("Area (the map's view):"), lblArea);
    cboSiteType = new QComboBox(this);
    for (const char* type : kSiteTypes) cboSiteType->addItem(QString::fromLatin1(type));
    form->addRow(tr("Site type:"), cboSiteType);
    chkSeries = new QCheckBox(tr("Only gages with the daily series"), this);
    txtParameter = new QLineEdit(QStringLiteral("00060"), this);
    txtParameter->setToolTip(tr("The parameter code (00060: discharge)"));
    txtStatistic = new QLineEdit(QStringLiteral("00003"), this);
    txtStatistic->setToolTip(tr("The statistic code (00003: the daily mean)"));
    auto* series = new QHBoxLayout;
    series->addWidget(chkSeries);
    series->addWidget(txtParameter);
    series->addWidget(txtStatistic);
    form->addRow(tr("Series:"), series);
    chkPeriod = new QCheckBox(tr("with data from"), this);
    dtFrom = new QDateEdit(QDate(1998, 8, 1), this);
    dtTo = new QDateEdit(QDate(2001, 12, 31), this);
    for (auto* d : {dtFrom, dtTo}) {
        d->setDisplayFormat(QStringLiteral("M/d/yyyy"));
        d->setCalendarPopup(true);
    }
    auto* period = new QHBoxLayout;
    period->addWidget(chkPeriod);
    period->addWidget(dtFrom);
    period->addWidget(new QLabel(tr("to"), this));
    period->addWidget(dtTo);
    form->addRow(tr("Period:"), period);
    txtGeodatabase = new QLineEdit(this);
    txtGeodatabase->setToolTip(tr("The GeoPackage (.gpkg) or personal geodatabase (.mdb) the layer goes into; "
                                  "created when missing, else the layer in it is brought up to date"));
    cmdBrowse = new QPushButton(tr("Browse\u2026"), this);
    auto* where = new QHBoxLayout;
    where->addWidget(txtGeodatabase, 1);
    where->addWidget(cmdBrowse);
    form->addRow(tr("Geodatabase:"), where);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // enableControls switches this button, so it must be set before the first call below.
    cmdOK = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cmdBrowse, &QPushButton::clicked, this, &AddGagesDialog::browse);
    connect(chkSeries, &QCheckBox::toggled, this, &AddGagesDialog::enableControls);
    connect(chkPeriod, &QCheckBox::toggled, this, &AddGagesDialog::enableControls);
    // textChanged also fires for setText, so a path chosen through Browse updates OK just as a
    // typed one does.
    connect(txtGeodatabase, &QLineEdit::textChanged, this, &AddGagesDialog::enableControls);
    // The signals fire only on a change, so the starting state has to be set once by hand: series
    // and period off, and OK disabled until a path is given.
    enableControls();
}

void AddGagesDialog::browse() {
    const QString path =
        prompts_.saveFile(this, tr("Geodatabase for the Gage Layer"), txtGeodatabase->text(),
                          tr("GeoPackage (*.gpkg);;Personal Geodatabase (*.mdb)"));
    // An empty answer leaves the path that was there.
    if (!path.isEmpty()) txtGeodatabase->setText(path);
}

// Derives every enabled state afresh from the two check boxes and the path, so it can be called
// after any change and in any order.
void AddGagesDialog::enableControls() {
    const bool series = chkSeries->isChecked();
    txtParameter->setEnabled(series);
    txtStatistic->setEnabled(series);
    chkPeriod->setEnabled(series);
    // The dates need both boxes. Clearing the series box disables the period box but leaves its
    // tick, which is why OnClick looks at the period only inside the series branch.
    dtFrom->setEnabled(series && chkPeriod->isChecked());
    dtTo->setEnabled(series && chkPeriod->isChecked());
    const QString path = txtGeodatabase->text().trimmed().toLower();
    // The ending alone decides, with case and outer blanks ignored: " Gages.MDB " is accepted.
    // OnClick trims the text again before it uses the path.
    cmdOK->setEnabled(path.endsWith(QStringLiteral(".gpkg")) || path.endsWith(QStringLiteral(".mdb")));
}

AddGagesCommand::AddGagesCommand(MainWindow& window, Ask ask) : window_(window), ask_(std::move(ask)) {}

// Samples the view's outline, transforms the points and takes their smallest and largest
// coordinates, cut to the range of degrees. Without a map system the coordinates are taken as
// degrees already.
std::optional<std::array<double, 4>> AddGagesCommand::viewInWgs84() const {
    const QRectF view = window_.canvas()->visibleExtent().normalized();
    // A view without width or height has no area to ask about.
    if (view.isEmpty()) return std::nullopt;
    const SystemPtr system = window_.canvas()->mapSystem();
    // The view's edges, each at 21 points: a projected view is not a rectangle in degrees.
    std::vector<double> xs, ys;
    constexpr int kSteps = 20;
    // Each step adds one point on each of the four edges, 84 in all. The corners alone would miss
    // an edge that bulges: a parallel drawn as a curve can reach further north in its middle than
    // at its ends.
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        const double x = view.left() + t * view.width(), y = view.top() + t * view.height();
        for (const auto& [px, py] : {std::pair{x, view.top()}, std::pair{x, view.bottom()}, std::pair{view.left(), y},
                                     std::pair{view.right(), y}}) {
            xs.push_back(px);
            ys.push_back(py);
        }
    }
    if (system) {
        OGRSpatialReference wgs84;
        wgs84.importFromEPSG(4326);
        // EPSG:4326 puts latitude first by its own definition. This keeps longitude in x and
        // latitude in y, as the box below expects.
        wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (TransformPtr toWgs84 = transformBetween(system.get(), &wgs84)) {
            // Transform works in place and marks each point, so points outside the projection's
            // reach can be dropped singly. Kept, one infinite value would spoil the minimum or
            // maximum.
            std::vector<int> ok(xs.size(), 0);
            toWgs84->Transform(static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, ok.data());
            std::vector<double> gx, gy;
            for (std::size_t i = 0; i < xs.size(); ++i)
                if (ok[i] && std::isfinite(xs[i]) && std::isfinite(ys[i])) {
                    gx.push_back(xs[i]);
                    gy.push_back(ys[i]);
                }
            // minmax_element on an empty list gives the end iterator, which must not be read, so
            // no points means no box.
            if (gx.empty()) return std::nullopt;
            xs.swap(gx);
            ys.swap(gy);
        } else if (!isGeographic(system.get())) {
            return std::nullopt;
        }
    }
    const auto [xmin, xmax] = std::minmax_element(xs.begin(), xs.end());
    const auto [ymin, ymax] = std::minmax_element(ys.begin(), ys.end());
    std::array<double, 4> box{std::max(*xmin, -180.0), std::max(*ymin, -90.0), std::min(*xmax, 180.0),
                              std::min(*ymax, 90.0)};
    // The cut can turn the box inside out when the view lies wholly beyond the range: x from 190
    // to 200 becomes 190 to 180, which is no area.
    if (box[0] > box[2] || box[1] > box[3]) return std::nullopt;
    return box;
}

// The service address and the view are checked before the dialog opens, so the user does not
// answer questions that cannot lead to a request. Nothing is written until the search has ended
// with an acceptable number of gages.
void AddGagesCommand::OnClick() {
    Prompts& prompts = window_.prompts();
    QWidget* parent = &window_;
    const std::string root = serviceBaseAddress();
    if (root.empty()) return prompts.tell(parent, QString::fromUtf8(kServiceNotSetTitle), QString::fromUtf8(kServiceNotSetMessage));
    const auto box = viewInWgs84();
    if (!box)
        return prompts.tell(parent, kTitle,
                            QObject::tr("The map shows no area whose gages could be asked for: add a layer or zoom to the "
                               "area first (the view's coordinate system must be one that can be turned into WGS 84)."));
    AddGagesDialog dialog(parent, prompts, *box);
    const bool answered = ask_ ? ask_(dialog) : dialog.exec() == QDialog::Accepted;
    if (!answered) return;

    LocationQuery query;
    query.area.bbox = box;
    try {
        query.siteTypeCode = siteTypeCode(dialog.cboSiteType->currentText().toStdString());
    } catch (const HostError& e) {
        return prompts.tell(parent, kTitle, QString::fromStdString(e.description()));
    }
    // Fields left empty here put no condition on the series or its period.
    if (dialog.chkSeries->isChecked()) {
        query.parameterCode = dialog.txtParameter->text().trimmed().toStdString();
        query.statisticId = dialog.txtStatistic->text().trimmed().toStdString();
        if (dialog.chkPeriod->isChecked()) {
            query.from = isoDay(dialog.dtFrom->date());
            query.to = isoDay(dialog.dtTo->date());
        }
    }

    // The range 0 to 0 gives a bar without a percentage, since the number of pages is not known
    // beforehand. The dialog is declared before the fetcher and the finder because their callbacks
    // hold a reference to it.
    QProgressDialog progress(QObject::tr("Asking the data service for its gages\u2026"), QObject::tr("Cancel"), 0, 0, parent);
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    PageFetcher fetcher(waitWithEvents);
    fetcher.cancelled = [&progress] { return progress.wasCanceled(); };
    GageFinder finder(root, query, fetcher);
    finder.onProgress = [&progress](const FinderProgress& p) {
        progress.setLabelText(QObject::tr("%1: page %2, %3 gages").arg(QString::fromLatin1(p.collection)).arg(p.pages).arg(p.features));
    };
    FoundGages found;
    try {
        found = finder.find();
    } catch (const HostError& e) {
        // The user's own cancel needs no message; other failures are explained. Either way the
        // return comes before anything is written.
        if (e.number() != kFetchCancelled) prompts.tell(parent, kTitle, QString::fromStdString(e.description()));
        return;
    }
    // Closes the progress dialog before a message or the writing follows.
    progress.reset();
    if (found.tooMany)
        return prompts.tell(parent, kTitle,
                            QObject::tr("The view holds %1 or more monitoring locations, more than %2: zoom in to a smaller "
                               "area. Nothing was written.")
                                .arg(found.tooManyCount)
                                .arg(kLargeAreaLocations));

    platform::gdal::GageLayerTarget target;
    // Made absolute because the same string is compared below with the source path of the map's
    // layers; a relative path would not match, and the layer would be added a second time.
    target.path = QFileInfo(dialog.txtGeodatabase->text().trimmed()).absoluteFilePath().toStdString();
    target.withSeries = !query.parameterCode.empty();
    platform::gdal::GageLayerWrite written;
    try {
        written = platform::gdal::writeGageLayer(target, found.locations);
    } catch (const HostError& e) {
        return prompts.tell(parent, kTitle, QString::fromStdString(e.description()));
    }

    // Added once: a layer already in the map from the same file shows the new gages when the
    // map reads its source again.
    auto* app = dynamic_cast<platform::gdal::Application*>(app_.get());
    // With a host of another kind the cast gives null: the layer is written, but the map is left
    // alone.
    if (app) {
        auto map = app->mapDocument()->map();
        bool shown = false;
        for (int i = 0; i < map->layerCount(); ++i) {
            auto layer = map->layer(i);
            // Both name and file must agree, as a layer of the same name may come from another
            // geodatabase.
            if (layer->name() == target.layer && window_.session().entry(EntryKey(layer)) &&
                window_.session().entry(EntryKey(layer))->sourcePath() == target.path)
                shown = true;
        }
        try {
            if (!shown) addVectorLayer(*map, target.path, target.layer);
            // Runs whether or not the layer was added.
            app->document()->updateContents();
        } catch (const std::exception& e) {
            // The file is already complete at this point, so the message says that only the adding
            // failed.
            return prompts.tell(parent, kTitle, QObject::tr("The layer was written but could not be added to the map: %1").arg(e.what()));
        }
    }
    // The first three counts come from the writer; the last is the number of locations the finder
    // skipped.
    window_.statusBar()->showMessage(QObject::tr("Gage layer %1: %2 added, %3 updated, %4 kept (%5 left out)")
                                         .arg(QString::fromStdString(target.layer))
                                         .arg(written.added)
                                         .arg(written.updated)
                                         .arg(written.kept)
                                         .arg(found.skipped.total()),
                                     10000);
}

}  // namespace durv::desktop
