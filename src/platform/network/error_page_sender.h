// Who sent an error page that came through an HTTP proxy: the proxy itself, the service (the
// proxy forwarded its answer), or either, when the answer does not tell. Answers carry the
// proxy's marks when a proxy made them: Proxy-Status (RFC 9209) with an error, or Squid's
// X-Squid-Error; a Proxy-Status that records the status received from the next hop says the
// page was forwarded. Via does not tell: a proxy adds it to the answers it forwards, and some
// proxies to their own error pages too.
#pragma once

#include <functional>
#include <string>

#include "platform/network/proxy_rules.h"

namespace durv::platform::network {

// "the proxy HOST:PORT" (with the proxy's error, "(its error: connection_refused)", when it
// names one), "the service or the proxy HOST:PORT", or empty for the service. `header` gives
// an answer's header by name (empty when absent). Never the proxy's user or password.
std::string errorPageSender(const ProxyAddress& proxy, const std::function<std::string(const char*)>& header);

}  // namespace durv::platform::network
