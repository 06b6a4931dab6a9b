// The desktop's saved settings.
#include "desktop/desktop_settings.h"

#include <QFile>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "gis/error.h"
#include "platform/files/fd.h"
#include "platform/network/proxy_rules.h"
#include "platform/network/qt_web_browser.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_setting.h"

namespace durv::desktop {

namespace {
// Reads and writes one QSettings store, opened anew by each call, and hands the values to
// process-wide services. The service, key and proxy setters check their text and set the process
// before saving, so a refused value throws with the store unchanged. The download setters save
// first and then call applyDownloadSettings, which reads its values back from the store. Getters
// of numbers clamp again, since the file may hold one outside the range.
constexpr auto kServiceKey = "service/baseAddress";
constexpr auto kFolderKey = "files/lastFolder";
constexpr auto kRecentKey = "files/recentMaps";
constexpr auto kTimeLimitKey = "download/pageTimeLimitSeconds";
constexpr auto kPrefetchKey = "download/prefetchDepth";
constexpr auto kRetriesKey = "download/retries";
constexpr auto kProxyKey = "network/proxy";
constexpr auto kInterfaceKey = "service/interface";
constexpr auto kApiKeyKey = "service/apiKey";
constexpr auto kKeepCodesKey = "run/keepCodes";
constexpr auto kDatabaseKey = "files/lastDatabase";
QSettings store() { return QSettings(QStringLiteral("DURV"), QStringLiteral("durv-desktop")); }

// The settings file, created empty for its owner alone before anything is written into it, so
// that the key is never in a file others can read; kept so after every write.
void keepOwnerOnly(const QSettings& settings) {
    const QByteArray path = QFile::encodeName(settings.fileName());
    if (path.isEmpty()) return;
    // O_CREAT without O_TRUNC leaves an existing file's contents alone. The mode 0600 counts only
    // when open creates the file, so the chmod covers one that was already there with wider
    // permissions.
    const platform::files::Fd created(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ::chmod(path.constData(), 0600);
}

// Writes one value (or removes it when it is empty) with the file owner-only before and after.
void write(const char* key, const QVariant& value) {
    auto settings = store();
    keepOwnerOnly(settings);
    // A null value or an empty string removes the key; 0 and false are stored as they are. A
    // setter that wants 0 to mean unset passes a null QVariant itself.
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        settings.remove(key);
    else
        settings.setValue(key, value);
    // Puts the value on disk now and not when settings is destroyed, so the second keepOwnerOnly
    // acts on the file as written.
    settings.sync();
    keepOwnerOnly(settings);
}

// A non-empty environment variable wins, and the saved key is then not checked at all. An error
// keeps its number and gains the name of the source that supplied the key.
void applyApiKey(const QString& saved) {
    const QByteArray environment = qgetenv(kApiKeyEnvironmentVariable);
    try {
        setServiceApiKey(environment.isEmpty() ? saved.toStdString() : environment.toStdString());
    } catch (const HostError& e) {
        throw HostError(e.number(), std::string(environment.isEmpty() ? "the saved setting" : kApiKeyEnvironmentVariable) +
                                        ": " + e.description());
    }
}
}  // namespace

QString DesktopSettings::serviceAddress() { return store().value(kServiceKey).toString(); }

void DesktopSettings::setServiceAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    // Checked for the chosen interface before (SettingsDialog); a path is the features root's.
    const std::string normal =
        trimmed.isEmpty() ? std::string() : normalServiceBaseAddress(trimmed.toStdString(), ServiceInterface::Features);
    setServiceBaseAddress(normal);
    write(kServiceKey, QString::fromStdString(normal));
}

QString DesktopSettings::serviceInterface() {
    const QString saved = store().value(kInterfaceKey).toString();
    return saved.isEmpty() ? QStringLiteral("rdb") : saved;
}

void DesktopSettings::setServiceInterface(const QString& name) {
    // The durv:: prefix is needed: inside this member the bare name would find the member itself.
    // An unknown name throws in the parse, before the write.
    durv::setServiceInterface(parseServiceInterface(name.toStdString()));
    write(kInterfaceKey, name);
}

QString DesktopSettings::apiKey() { return store().value(kApiKeyKey).toString(); }

void DesktopSettings::setApiKey(const QString& key) {
    const QString trimmed = key.trimmed();
    setServiceApiKey(trimmed.toStdString());  // checks it before anything is saved
    write(kApiKeyKey, trimmed);
    // The check above has made the typed key current; this call lets the environment variable take
    // over again when it is set.
    applyApiKey(trimmed);
}

int DesktopSettings::pageTimeLimitSeconds() {
    return std::clamp(store().value(kTimeLimitKey, 0).toInt(), 0, kMaxPageTimeLimitSeconds);
}

void DesktopSettings::setPageTimeLimitSeconds(int seconds) {
    // 100000 becomes 86400 and is stored; -5 becomes 0, which is passed as a null QVariant and
    // removes the key, so the getter falls back to its default of 0.
    seconds = std::clamp(seconds, 0, kMaxPageTimeLimitSeconds);
    write(kTimeLimitKey, seconds == 0 ? QVariant() : QVariant(seconds));
    applyDownloadSettings();
}

int DesktopSettings::prefetchDepth() {
    const int largest = static_cast<int>(kLargestPrefetchDepth);
    return std::clamp(store().value(kPrefetchKey, static_cast<int>(kDefaultPrefetchDepth)).toInt(), 0, largest);
}

void DesktopSettings::setPrefetchDepth(int depth) {
    depth = std::clamp(depth, 0, static_cast<int>(kLargestPrefetchDepth));
    // A depth equal to the default removes the key, so the setting follows the constant if that
    // changes.
    write(kPrefetchKey, depth == static_cast<int>(kDefaultPrefetchDepth) ? QVariant() : QVariant(depth));
    applyDownloadSettings();
}

int DesktopSettings::retries() {
    return std::clamp(store().value(kRetriesKey, RetrySettings{}.retries).toInt(), 0, kMostRetries);
}

void DesktopSettings::setRetries(int retries) {
    retries = std::clamp(retries, 0, kMostRetries);
    write(kRetriesKey, retries == RetrySettings{}.retries ? QVariant() : QVariant(retries));
    applyDownloadSettings();
}

void applyDownloadSettings() {
    durv::setPrefetchDepth(static_cast<std::size_t>(DesktopSettings::prefetchDepth()));
    RetrySettings retry = retrySettings();  // the waits as they are
    retry.retries = DesktopSettings::retries();
    setRetrySettings(std::move(retry));
    platform::network::WebLimits limits;
    // With 0 the timeout stays as WebLimits sets it by default; a timeout of zero seconds is not
    // passed on.
    if (const int seconds = DesktopSettings::pageTimeLimitSeconds(); seconds > 0)
        limits.timeout = std::chrono::seconds(seconds);
    platform::network::installQtWebBrowser(limits);
}

QString DesktopSettings::proxy() { return store().value(kProxyKey).toString(); }

void DesktopSettings::setProxy(const QString& proxy) {
    const std::string text = proxy.trimmed().toStdString();
    // The parse serves only as the check here, its result unused; its invalid_argument is turned
    // into the HostError that the other setters throw.
    try {
        platform::network::parseProxyAddress(text);
    } catch (const std::invalid_argument& e) {
        throw HostError(err::InvalidArgument, std::string("The proxy cannot be used: ") + e.what() + ".");
    }
    platform::network::setConfiguredProxy(text);
    write(kProxyKey, QString::fromStdString(text));
}

void applyProxySetting() { platform::network::setConfiguredProxy(DesktopSettings::proxy().trimmed().toStdString()); }

QStringList DesktopSettings::recentMaps() { return store().value(kRecentKey).toStringList(); }

void DesktopSettings::setRecentMaps(const QStringList& paths) { store().setValue(kRecentKey, paths); }

bool DesktopSettings::keepCodes() { return store().value(kKeepCodesKey, false).toBool(); }

void DesktopSettings::setKeepCodes(bool keep) { write(kKeepCodesKey, keep); }

QString DesktopSettings::lastFolder() { return store().value(kFolderKey).toString(); }

void DesktopSettings::setLastFolder(const QString& folder) { write(kFolderKey, folder); }

QString DesktopSettings::lastDatabase() { return store().value(kDatabaseKey).toString(); }

void DesktopSettings::setLastDatabase(const QString& connection) { write(kDatabaseKey, connection); }

void applyServiceAddress(const QString& commandLine) {
    const QByteArray environment = qgetenv(kServiceEnvironmentVariable);
    // The interface comes first because resolving the address below takes it as an argument. An
    // unknown saved name falls back to Rdb for this process, while the store keeps the name.
    try {
        setServiceInterface(parseServiceInterface(DesktopSettings::serviceInterface().toStdString()));
    } catch (const HostError&) {
        setServiceInterface(ServiceInterface::Rdb);  // a name this version does not know
    }
    setServiceBaseAddress(resolveServiceBaseAddress(commandLine.toStdString(), environment.toStdString(),
                                                    DesktopSettings::serviceAddress().toStdString(), serviceInterface()));
    applyApiKey(DesktopSettings::apiKey());
}

}  // namespace durv::desktop
