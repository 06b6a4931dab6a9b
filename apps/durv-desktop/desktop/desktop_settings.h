// What the desktop keeps between sessions (QSettings, organisation "DURV", application
// "durv-desktop"): the data service's base address, its interface and the user's API key, the
// time limit for one gage's page, the prefetch depth, the retries, the proxy, the folder last used for files,
// whether new time series tables keep the day's code, and the last database connection string
// (which never holds a password). The settings file is kept readable by its owner only, since it
// may hold the key (and a proxy's password).
#pragma once

#include <QString>
#include <QStringList>

namespace durv::desktop {

class DesktopSettings {
public:
    // The saved base address as the user typed it; empty when none was saved.
    static QString serviceAddress();
    // Saves the address in its normal form and makes it the process's address. An empty
    // text unsets both. Throws HostError (5) for an address that is not valid; nothing is
    // saved then.
    static void setServiceAddress(const QString& address);
    // "rdb" (also when none was saved) or "features".
    static QString serviceInterface();
    // Saves the interface and makes it the process's. Throws HostError (5) for another name.
    static void setServiceInterface(const QString& name);
    // The saved API key; empty when none was saved.
    static QString apiKey();
    // Saves the key (an empty text removes it) and makes it the process's, unless
    // DURV_API_KEY gives one. Throws HostError (5), without the key in its words, for a key
    // that cannot go in a header; nothing is saved then.
    static void setApiKey(const QString& key);
    // The longest wait for one gage's page, in seconds; 0: none (the default). Saving it
    // installs the browser with that limit for the next runs.
    static int pageTimeLimitSeconds();
    static void setPageTimeLimitSeconds(int seconds);
    // How many gages' pages a run requests ahead (default 4, as `durv run --prefetch`); 0
    // sends one request at a time. Saving it applies it to the next runs.
    static int prefetchDepth();
    static void setPrefetchDepth(int depth);
    // How often a page is asked for again after a busy answer or a failed connection (default
    // 3, as `durv run --retries`); 0 never. Saving it applies it to the next runs.
    static int retries();
    static void setRetries(int retries);
    // The saved proxy ("http://proxy.example:3128", as curl takes it); empty: the environment's
    // http_proxy, https_proxy and all_proxy decide.
    static QString proxy();
    // Saves the proxy and makes it the process's; an empty text unsets both. Throws HostError
    // (5) for a proxy that cannot be used; nothing is saved then.
    static void setProxy(const QString& proxy);
    // The map documents opened or saved lately, most recent first.
    static QStringList recentMaps();
    static void setRecentMaps(const QStringList& paths);
    // Whether a new time series table gets the TSCode field (default: no).
    static bool keepCodes();
    static void setKeepCodes(bool keep);
    static QString lastFolder();
    static void setLastFolder(const QString& folder);
    static QString lastDatabase();
    static void setLastDatabase(const QString& connection);
};

// The largest time limit for a page: a day, as `durv run --timeout` allows.
inline constexpr int kMaxPageTimeLimitSeconds = 86400;
// The most retries, as `durv run --retries` allows.
inline constexpr int kMostRetries = 100;

// Installs the download window's browser with the saved time limit, and the saved
// prefetch depth and retries.
void applyDownloadSettings();

// Sets the process's service address from the first of: the command line, the environment
// variable DURV_SERVICE, the saved setting; and its interface and API key from the saved
// settings (the key from DURV_API_KEY when that is set). Throws HostError (5) naming the
// source of an address or key that is given but not valid.
void applyServiceAddress(const QString& commandLine);

// Makes the saved proxy, if any, the process's.
void applyProxySetting();

}  // namespace durv::desktop
