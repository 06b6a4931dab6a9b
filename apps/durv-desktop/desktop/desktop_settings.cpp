// The desktop's saved settings.
#include "desktop/desktop_settings.h"

#include <QSettings>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "gis/error.h"
#include "platform/network/proxy_rules.h"
#include "platform/network/qt_web_browser.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/service_setting.h"

namespace durv::desktop {

namespace {
constexpr auto kServiceKey = "service/baseAddress";
constexpr auto kFolderKey = "files/lastFolder";
constexpr auto kRecentKey = "files/recentMaps";
constexpr auto kTimeLimitKey = "download/pageTimeLimitSeconds";
constexpr auto kPrefetchKey = "download/prefetchDepth";
constexpr auto kProxyKey = "network/proxy";
QSettings store() { return QSettings(QStringLiteral("DURV"), QStringLiteral("durv-desktop")); }
}  // namespace

QString DesktopSettings::serviceAddress() { return store().value(kServiceKey).toString(); }

void DesktopSettings::setServiceAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    const std::string normal = trimmed.isEmpty() ? std::string() : normalServiceBaseAddress(trimmed.toStdString());
    setServiceBaseAddress(normal);
    auto settings = store();
    if (normal.empty())
        settings.remove(kServiceKey);
    else
        settings.setValue(kServiceKey, QString::fromStdString(normal));
}

int DesktopSettings::pageTimeLimitSeconds() {
    return std::clamp(store().value(kTimeLimitKey, 0).toInt(), 0, kMaxPageTimeLimitSeconds);
}

void DesktopSettings::setPageTimeLimitSeconds(int seconds) {
    seconds = std::clamp(seconds, 0, kMaxPageTimeLimitSeconds);
    auto settings = store();
    if (seconds == 0)
        settings.remove(kTimeLimitKey);
    else
        settings.setValue(kTimeLimitKey, seconds);
    applyDownloadSettings();
}

int DesktopSettings::prefetchDepth() {
    const int largest = static_cast<int>(kLargestPrefetchDepth);
    return std::clamp(store().value(kPrefetchKey, static_cast<int>(kDefaultPrefetchDepth)).toInt(), 0, largest);
}

void DesktopSettings::setPrefetchDepth(int depth) {
    depth = std::clamp(depth, 0, static_cast<int>(kLargestPrefetchDepth));
    auto settings = store();
    if (depth == static_cast<int>(kDefaultPrefetchDepth))
        settings.remove(kPrefetchKey);
    else
        settings.setValue(kPrefetchKey, depth);
    applyDownloadSettings();
}

void applyDownloadSettings() {
    durv::setPrefetchDepth(static_cast<std::size_t>(DesktopSettings::prefetchDepth()));
    platform::WebLimits limits;
    if (const int seconds = DesktopSettings::pageTimeLimitSeconds(); seconds > 0)
        limits.timeout = std::chrono::seconds(seconds);
    platform::installQtWebBrowser(limits);
}

QString DesktopSettings::proxy() { return store().value(kProxyKey).toString(); }

void DesktopSettings::setProxy(const QString& proxy) {
    const std::string text = proxy.trimmed().toStdString();
    try {
        platform::parseProxyAddress(text);
    } catch (const std::invalid_argument& e) {
        throw HostError(err::InvalidArgument, std::string("The proxy cannot be used: ") + e.what() + ".");
    }
    platform::setConfiguredProxy(text);
    auto settings = store();
    if (text.empty())
        settings.remove(kProxyKey);
    else
        settings.setValue(kProxyKey, QString::fromStdString(text));
}

void applyProxySetting() { platform::setConfiguredProxy(DesktopSettings::proxy().trimmed().toStdString()); }

QStringList DesktopSettings::recentMaps() { return store().value(kRecentKey).toStringList(); }

void DesktopSettings::setRecentMaps(const QStringList& paths) { store().setValue(kRecentKey, paths); }

QString DesktopSettings::lastFolder() { return store().value(kFolderKey).toString(); }

void DesktopSettings::setLastFolder(const QString& folder) { store().setValue(kFolderKey, folder); }

void applyServiceAddress(const QString& commandLine) {
    const QByteArray environment = qgetenv(kServiceEnvironmentVariable);
    setServiceBaseAddress(resolveServiceBaseAddress(commandLine.toStdString(), environment.toStdString(),
                                                    DesktopSettings::serviceAddress().toStdString()));
}

}  // namespace durv::desktop
