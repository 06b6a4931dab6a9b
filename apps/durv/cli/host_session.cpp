// The GDAL host of `durv run`.
#include "cli/host_session.h"

#include "cli/run_options.h"
#include "platform/console/console_progress.h"
#include "platform/gdal/install.h"
#include "platform/gdal/map_document.h"
#include "platform/gdal/map_model.h"
#include "platform/network/qt_web_browser.h"

namespace durv::cli {

namespace {

constexpr double kDefaultTimeoutSeconds = 120;
// The scripted user waits this much longer than the download's own limit.
constexpr std::chrono::seconds kDownloadMargin{10};

}  // namespace

// services_ is built before this body runs, so everything installed here lands in its scope. If
// the body throws, the members already built are destroyed and that scope ends with them.
HostSession::HostSession(const std::string& mapPath, std::optional<double> timeoutSeconds) {
    platform::gdal::installGdalHost();
    platform::console::installConsoleHost();
    platform::console::clearInterrupt();

    // Scaling to milliseconds before the integer cast keeps fractions of a second: 1.5 becomes
    // 1500 ms, and no value gives 120000 ms. downloadLimit_ is then 11500 ms or 130000 ms.
    const auto timeout = std::chrono::milliseconds(
        static_cast<std::int64_t>(timeoutSeconds.value_or(kDefaultTimeoutSeconds) * 1000));
    platform::network::installQtWebBrowser(platform::network::WebLimits{.timeout = timeout});
    downloadLimit_ = timeout + kDownloadMargin;

    try {
        document_ = platform::gdal::openMap(mapPath);
        app_ = std::make_shared<platform::gdal::Application>(document_);
    } catch (const HostError& e) {
        // Only HostError is turned into a --map usage error; an exception of another type leaves
        // the constructor unchanged.
        throw UsageError("--map: \"" + mapPath + "\" does not open as a map: " + e.description());
    }
}

HostSession::~HostSession() = default;

void HostSession::selectWhere(IFeatureLayer& layer, const std::string& where) {
    // The filter belongs to this host's own layer class and is not reached through IFeatureLayer,
    // hence the cast.
    auto* ours = dynamic_cast<platform::gdal::FeatureLayer*>(&layer);
    if (!ours) throw HostError(err::InvalidArgument, "the layer cannot be filtered");
    ours->selectWhere(where);
}

void HostSession::saveMap(const std::string& path) { platform::gdal::saveMapDocument(*document_, path); }

}  // namespace durv::cli
