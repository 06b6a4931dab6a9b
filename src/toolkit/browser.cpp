// The installed browser factory.
#include "toolkit/browser.h"

#include "gis/error.h"
#include "toolkit/page_prefetch.h"

namespace durv::ui {

using durv::HostError;
namespace err = durv::err;

namespace {
BrowserFactory& factory() {
    // Built on the first call, so a factory can be installed even while other files' static
    // objects are still being initialised.
    static BrowserFactory f;
    return f;
}
}  // namespace

namespace {
RequestWatch& installedWatch() {
    static RequestWatch watch;
    return watch;
}
}  // namespace

void setRequestWatch(RequestWatch watch) { installedWatch() = std::move(watch); }
// The reference is to the one shared object, so a later setRequestWatch changes what a holder of
// it sees.
const RequestWatch& requestWatch() { return installedWatch(); }

void setBrowserFactory(BrowserFactory f) { factory() = std::move(f); }

const BrowserFactory& browserFactory() { return factory(); }

namespace {
DeferredCaller& installedCaller() {
    static DeferredCaller caller;
    return caller;
}
}  // namespace

void setDeferredCaller(DeferredCaller caller) { installedCaller() = std::move(caller); }

const DeferredCaller& deferredCaller() { return installedCaller(); }

void callLater(std::function<void()> call) {
    // Without a caller, the call has finished before callLater returns, so whatever it touches
    // must be ready beforehand.
    if (installedCaller()) installedCaller()(std::move(call));
    else call();
}

std::unique_ptr<IWebBrowser> newPlainWebBrowser() {
    // An empty factory is reported as a HostError; calling it would throw std::bad_function_call
    // instead.
    if (!factory()) throw HostError(err::ObjectNotSet, "No web browser component is installed.");
    return factory()();
}

std::unique_ptr<IWebBrowser> newWebBrowser() {
    if (PagePrefetch::current()) return PagePrefetch::newAdoptingBrowser();
    return newPlainWebBrowser();
}

}  // namespace durv::ui
