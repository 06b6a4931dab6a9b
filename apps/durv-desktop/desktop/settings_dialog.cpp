// The settings dialog.
#include "desktop/settings_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "desktop/desktop_settings.h"
#include "gis/error.h"
#include "retrieval/service_setting.h"

namespace durv::desktop {

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("settingsDialog");
    setWindowTitle(tr("Settings"));
    address_ = new QLineEdit(this);
    address_->setObjectName("serviceAddress");
    address_->setPlaceholderText("http://127.0.0.1:8080");
    address_->setMinimumWidth(320);
    const std::string current = serviceBaseAddress();
    address_->setText(current.empty() ? DesktopSettings::serviceAddress() : QString::fromStdString(current));

    auto* help = new QLabel(tr("The daily discharge data service: scheme, host and port, without a path.\n"
                               "Requests go to <address>/durv/discharge?site_no=..."),
                            this);
    help->setEnabled(false);
    problem_ = new QLabel(this);
    problem_->setObjectName("settingsProblem");
    problem_->setStyleSheet("color: #b00020");
    problem_->setWordWrap(true);
    problem_->hide();

    auto* form = new QFormLayout;
    form->addRow(tr("Data service:"), address_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

void SettingsDialog::accept() {
    try {
        DesktopSettings::setServiceAddress(address_->text());
    } catch (const HostError& e) {
        problem_->setText(QString::fromStdString(e.description()));
        problem_->show();
        return;
    }
    QDialog::accept();
}

}  // namespace durv::desktop
