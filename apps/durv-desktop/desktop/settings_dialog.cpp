// The settings dialog.
#include "desktop/settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <iterator>

#include "desktop/desktop_settings.h"
#include "gis/error.h"
#include "platform/qtwidgets/dialog_hints.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/service_setting.h"

namespace durv::desktop {

// Builds the form from the stored settings and writes it back when OK is pressed. The constructor
// fills each box from DesktopSettings, except that the address and the interface come first from
// the values in force. Nothing is written while the user types: accept() reads the widgets, checks
// the address against the chosen interface and hands the values to DesktopSettings. A HostError on
// the way is shown in the problem label and leaves the dialog open, while Cancel closes it without
// writing.
SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("settingsDialog");
    setWindowTitle(tr("Settings"));
    platform::qtwidgets::setFixedDialogHints(*this);
    address_ = new QLineEdit(this);
    address_->setObjectName("serviceAddress");
    address_->setPlaceholderText("http://127.0.0.1:8080");
    address_->setMinimumWidth(320);
    address_->setToolTip(tr("The data service's base address: http or https, a host and an optional port;\n"
                            "for the features interface its API root, which may have a path (https://host/ogcapi/v0).\n"
                            "The command line's --service and DURV_SERVICE take precedence."));
    // The stored address is shown only when serviceBaseAddress() gives an empty one.
    const std::string current = serviceBaseAddress();
    address_->setText(current.empty() ? DesktopSettings::serviceAddress() : QString::fromStdString(current));

    interface_ = new QComboBox(this);
    interface_->setObjectName("serviceInterface");
    interface_->addItem(tr("rdb (tab-delimited)"), QStringLiteral("rdb"));
    interface_->addItem(tr("features (OGC API)"), QStringLiteral("features"));
    // The index depends on the order of the two addItem calls above: 0 is rdb, 1 is features. The
    // second argument of each item is the untranslated word that accept() parses and saves, so a
    // translated label never reaches the settings.
    interface_->setCurrentIndex(serviceInterface() == ServiceInterface::Features ? 1 : 0);
    interface_->setToolTip(tr("How the service is asked: rdb, its tab-delimited query form, or features,\n"
                              "its OGC API - Features collection of daily values. Both write the same rows."));

    apiKey_ = new QLineEdit(this);
    apiKey_->setObjectName("apiKey");
    // Only the display is masked; text() still returns the key as typed, which accept() needs.
    apiKey_->setEchoMode(QLineEdit::Password);
    apiKey_->setPlaceholderText(tr("none"));
    apiKey_->setText(DesktopSettings::apiKey());
    apiKey_->setToolTip(tr("Your API key for the service, sent in the X-Api-Key header to this address only.\n"
                           "DURV_API_KEY takes precedence."));

    timeLimit_ = new QSpinBox(this);
    timeLimit_->setObjectName("pageTimeLimit");
    // The range has to be set before the value: a new spin box runs from 0 to 99, and setValue
    // clamps to the range it finds, so a stored 120 would turn into 99.
    timeLimit_->setRange(0, kMaxPageTimeLimitSeconds);
    // The special text replaces the minimum, so 0 reads "None" instead of "0 s".
    timeLimit_->setSpecialValueText(tr("None"));
    timeLimit_->setSuffix(tr(" s"));
    timeLimit_->setValue(DesktopSettings::pageTimeLimitSeconds());
    timeLimit_->setToolTip(tr("The longest wait for one gage's page, in seconds; a slower gage is given up\n"
                              "and listed as not downloaded. None: wait as long as the page takes\n"
                              "(Cancel Current Gage ends the wait). Like durv run's --timeout."));
    proxy_ = new QLineEdit(this);
    proxy_->setObjectName("proxyAddress");
    proxy_->setPlaceholderText(tr("none: http_proxy, https_proxy, no_proxy decide"));
    proxy_->setText(DesktopSettings::proxy());
    proxy_->setToolTip(tr("The proxy the service is reached through: http://host:port or socks5://host:port,\n"
                          "user:password@ allowed. Empty: the http_proxy, https_proxy and no_proxy variables\n"
                          "decide, as they do for durv run."));

    prefetch_ = new QSpinBox(this);
    prefetch_->setObjectName("prefetchDepth");
    prefetch_->setRange(0, static_cast<int>(kLargestPrefetchDepth));
    // A stored depth outside the range is clamped here, and OK then saves the clamped number.
    prefetch_->setValue(DesktopSettings::prefetchDepth());
    prefetch_->setToolTip(tr("How many of the next gages' pages are requested while one gage is written\n"
                             "(default 4). 0: one request at a time. Like durv run's --prefetch."));

    retries_ = new QSpinBox(this);
    retries_->setObjectName("retries");
    retries_->setRange(0, kMostRetries);
    retries_->setValue(DesktopSettings::retries());
    retries_->setToolTip(tr("How often a gage's page is asked for again after a busy answer (429, 502, 503,\n"
                            "504) or a failed connection, waiting longer each time or as the service asks\n"
                            "(default 3). 0: never. Like durv run's --retries."));

    auto* help = new QLabel(tr("The daily discharge data service: scheme, host and port, without a path.\n"
                               "rdb asks <address>/durv/discharge?site_no=...; features asks\n"
                               "<address>/collections/daily/items?... and follows its pages.\n"
                               "Proxy: http://host:port or socks5://host:port (user:password@ allowed);\n"
                               "the hosts no_proxy names are still reached directly."),
                            this);
    // Disabled only to draw the text greyed, as a hint below the form.
    help->setEnabled(false);
    problem_ = new QLabel(this);
    problem_->setObjectName("settingsProblem");
    problem_->setStyleSheet("color: #b00020");
    problem_->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the dialog stays compact until accept() has
    // a problem to show.
    problem_->hide();

    // Neither layout has a parent yet; adding it to the outer layout below hands over its
    // ownership.
    auto* form = new QFormLayout;
    auto* service = new QHBoxLayout;
    // The stretch of 1 gives spare width to the address box, while the interface list keeps its
    // natural size.
    service->addWidget(address_, 1);
    service->addWidget(interface_);
    // A row of a layout has no buddy of its own: the label names the address box for Alt+D.
    auto* serviceLabel = new QLabel(tr("&Data service:"), this);
    serviceLabel->setBuddy(address_);
    form->addRow(serviceLabel, service);
    form->addRow(tr("&API key:"), apiKey_);
    form->addRow(tr("&Time limit per gage:"), timeLimit_);
    form->addRow(tr("&Retries:"), retries_);
    form->addRow(tr("&Pages fetched ahead:"), prefetch_);
    form->addRow(tr("Pro&xy:"), proxy_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the override below, which may refuse to close; the inherited reject() closes at
    // once.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size its contents ask for, and grows when a problem is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    // Tab goes from top to bottom, as the rows are laid out, then to the buttons.
    QWidget* order[] = {address_, interface_, apiKey_, timeLimit_, retries_, prefetch_, proxy_,
                        buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel)};
    // Each call puts one widget directly after the one before it, so the pairs must be linked from
    // first to last: nine widgets take eight calls. Creation order would not do, since the
    // prefetch box is created before the retries box but stands below it.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// Saves the form and closes the dialog, or shows the reason for a refusal and stays open.
void SettingsDialog::accept() {
    try {
        // Both checked before anything is saved.
        const QString address = address_->text().trimmed();
        // The call is made for its exception alone and its result is dropped; the trimmed text is
        // what goes to the settings. An empty address skips the check, so the box can be cleared.
        if (!address.isEmpty())
            normalServiceBaseAddress(address.toStdString(),
                                     parseServiceInterface(interface_->currentData().toString().toStdString()));
        DesktopSettings::setApiKey(apiKey_->text());
        DesktopSettings::setServiceAddress(address);
        DesktopSettings::setServiceInterface(interface_->currentData().toString());
        DesktopSettings::setProxy(proxy_->text());
    } catch (const HostError& e) {
        problem_->setText(QString::fromStdString(e.description()));
        problem_->show();
        return;
    }
    // The spin boxes already keep these numbers in range, so they need no check. They stand after
    // the try block so that a refused text leaves them unsaved.
    DesktopSettings::setPageTimeLimitSeconds(timeLimit_->value());
    DesktopSettings::setPrefetchDepth(prefetch_->value());
    DesktopSettings::setRetries(retries_->value());
    // Only the base class closes the dialog with the accepted result, so it must be reached on
    // success alone.
    QDialog::accept();
}

}  // namespace durv::desktop
