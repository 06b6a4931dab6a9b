// Which proxy a request goes through, by the environment variables curl and most command-line
// tools honour: http_proxy (lower case only, as curl: HTTP_PROXY can be set by a web server's
// CGI request), https_proxy or HTTPS_PROXY, all_proxy or ALL_PROXY for any scheme without its
// own, and no_proxy or NO_PROXY for the hosts reached directly. A proxy set in a program's
// settings takes the place of the first three.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace durv::platform::network {

struct ProxyAddress {
    enum class Kind { Http, Socks5 };
    Kind kind = Kind::Http;
    std::string host;
    int port = 1080;  // curl's default when the variable names none
    std::string user, password;
};

struct ProxyEnvironment {
    std::string http, https, all, noProxy;
    // The variables of the process (getenv).
    static ProxyEnvironment fromProcess();
    // The variables as `lookup` gives them (empty when unset).
    static ProxyEnvironment from(const std::function<std::string(const char*)>& lookup);
};

// "[scheme://][user[:password]@]host[:port][/]" as curl takes it: no scheme or http:// is an
// HTTP proxy, socks5:// and socks5h:// a SOCKS 5 proxy. None for an empty text. Throws
// std::invalid_argument for another scheme or a text without a host.
std::optional<ProxyAddress> parseProxyAddress(const std::string& text);

// Whether no_proxy sends the host directly: "*" for all hosts, else a list separated by commas
// or blanks of host names (that name and its subdomains; a leading dot is ignored), IP
// addresses and IPv4 ranges ("10.0.0.0/8"); a port after a name is ignored. Case-insensitive.
bool bypassesProxy(const std::string& noProxy, const std::string& host);

// The proxy for a request to `scheme`://`host`, or none for a direct connection. `configured`
// (a program's setting) stands for http_proxy, https_proxy and all_proxy when not empty.
// Throws std::invalid_argument for a proxy text that parseProxyAddress refuses.
std::optional<ProxyAddress> proxyFor(const ProxyEnvironment& environment, const std::string& configured,
                                     const std::string& scheme, const std::string& host);

}  // namespace durv::platform::network
