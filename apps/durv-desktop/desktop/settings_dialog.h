// Settings: the data service's base address (an http or https address of a host, with an
// optional port), the interface it is asked through, the user's API key (typed hidden), the
// time limit for one gage's page, the retries, the pages fetched ahead and the proxy, if the environment's
// proxy variables are not to decide. OK saves them for later sessions; an address, key or
// proxy that is not valid is refused with the reason, and the dialog stays open.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace durv::desktop {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    QLineEdit* addressEdit() const { return address_; }
    QComboBox* interfaceList() const { return interface_; }
    QLineEdit* apiKeyEdit() const { return apiKey_; }
    QSpinBox* timeLimitBox() const { return timeLimit_; }
    QSpinBox* prefetchBox() const { return prefetch_; }
    QSpinBox* retriesBox() const { return retries_; }
    QLineEdit* proxyEdit() const { return proxy_; }
    QLabel* problemLabel() const { return problem_; }
    void accept() override;

private:
    QLineEdit* address_ = nullptr;
    QComboBox* interface_ = nullptr;
    QLineEdit* apiKey_ = nullptr;
    QSpinBox* timeLimit_ = nullptr;
    QSpinBox* prefetch_ = nullptr;
    QSpinBox* retries_ = nullptr;
    QLineEdit* proxy_ = nullptr;
    QLabel* problem_ = nullptr;
};

}  // namespace durv::desktop
