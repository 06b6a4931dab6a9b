// The installed browser factory.
#include "toolkit/browser.h"

#include "gis/error.h"

namespace durv::ui {

using durv::HostError;
namespace err = durv::err;

namespace {
BrowserFactory& factory() {
    static BrowserFactory f;
    return f;
}
}  // namespace

void setBrowserFactory(BrowserFactory f) { factory() = std::move(f); }

std::unique_ptr<IWebBrowser> newWebBrowser() {
    if (!factory()) throw HostError(err::ObjectNotSet, "No web browser component is installed.");
    return factory()();
}

}  // namespace durv::ui
