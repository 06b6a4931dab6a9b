// Proxy selection as curl does it.
#include "platform/network/proxy_rules.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace durv::platform::network {

namespace {

// Decides whether a request goes straight to its host or through a proxy, and turns the proxy's
// text into an address. proxyFor ties the steps together: the no_proxy list is asked first, then
// one proxy text is chosen and parsed. hostPart serves both sides, splitting host from port in
// proxy texts and in no_proxy entries. No state is kept between calls, and an unusable proxy text
// surfaces as std::invalid_argument rather than as a direct connection.
std::string lower(std::string text) {
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Turns "p%40ss" into "p@ss". A percent sign without two hex digits after it, as in "50%" or "%4",
// stays as it is.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The host without brackets and port: "[::1]:8080" gives "::1", "proxy:3128" gives "proxy".
std::string hostPart(const std::string& authority, std::string* port = nullptr) {
    // Brackets mark an IPv6 address, whose own colons would otherwise be mistaken for the port's.
    // Without a closing bracket the text comes back whole, and isHostAddress then refuses it for
    // its "[".
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return authority;
        if (port && close + 1 < authority.size() && authority[close + 1] == ':') *port = authority.substr(close + 2);
        return authority.substr(1, close - 1);
    }
    // Only a single colon separates a port. "::1" has two, so it is returned whole and `port` is
    // left untouched.
    const auto colon = authority.find(':');
    if (colon != std::string::npos && authority.find(':', colon + 1) == std::string::npos) {
        if (port) *port = authority.substr(colon + 1);
        return authority.substr(0, colon);
    }
    return authority;  // a bare IPv6 address, or a host without port
}

// A host a proxy can be reached at: an IPv4 or IPv6 address, or a name of letters, digits,
// hyphens and underscores between dots that is not all digits (a bare number such as "2",
// typed into the wrong box, is no host).
bool isHostAddress(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1) return true;
    // `label` says the part since the last dot has a character, so "a..b" and ".a" fail while one
    // trailing dot passes. `named` needs one non-digit somewhere, so "10.0.0", which is no full
    // IPv4 address, is refused too.
    bool label = false, named = false;
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '.') {
            if (!label) return false;
            label = false;
        } else if (std::isalnum(u) || c == '-' || c == '_') {
            label = true;
            named = named || !std::isdigit(u);
        } else {
            return false;
        }
    }
    return named;
}

bool inIpv4Range(const std::string& host, const std::string& range) {
    const auto slash = range.find('/');
    if (slash == std::string::npos) return false;
    in_addr address{}, network{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1 || inet_pton(AF_INET, range.substr(0, slash).c_str(), &network) != 1)
        return false;
    const int bits = std::atoi(range.c_str() + slash + 1);
    if (bits < 0 || bits > 32) return false;
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (ntohl(address.s_addr) & mask) == (ntohl(network.s_addr) & mask);
}

}  // namespace

ProxyEnvironment ProxyEnvironment::from(const std::function<std::string(const char*)>& lookup) {
    // An empty lower-case variable counts as unset and gives way to the upper-case one.
    const auto either = [&](const char* low, const char* up) {
        std::string value = lookup(low);
        return value.empty() ? lookup(up) : value;
    };
    ProxyEnvironment e;
    e.http = lookup("http_proxy");
    e.https = either("https_proxy", "HTTPS_PROXY");
    e.all = either("all_proxy", "ALL_PROXY");
    e.noProxy = either("no_proxy", "NO_PROXY");
    return e;
}

ProxyEnvironment ProxyEnvironment::fromProcess() {
    return from([](const char* name) {
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
}

std::optional<ProxyAddress> parseProxyAddress(const std::string& text) {
    std::string rest = text;
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    if (rest.empty()) return std::nullopt;
    ProxyAddress proxy;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos) {
        const std::string name = lower(rest.substr(0, scheme));
        if (name == "socks5" || name == "socks5h") proxy.kind = ProxyAddress::Kind::Socks5;
        else if (name != "http")
            throw std::invalid_argument("the proxy \"" + text + "\" has the scheme " + name +
                                        "; http:// and socks5:// proxies are supported");
        // Skips the three characters of "://".
        rest = rest.substr(scheme + 3);
    }
    // The path is cut before the credentials are looked for, so an "@" behind the slash is not
    // taken for their end. A slash inside a password must therefore be written %2F.
    rest = rest.substr(0, rest.find('/'));
    // The last "@" ends the credentials: "me:p@ss@proxy:3128" gives the password "p@ss" and the
    // host "proxy".
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        const std::string credentials = rest.substr(0, at);
        // Split before decoding, so a %3A in the user name becomes a colon there and does not
        // start the password.
        const auto colon = credentials.find(':');
        proxy.user = percentDecoded(credentials.substr(0, colon));
        if (colon != std::string::npos) proxy.password = percentDecoded(credentials.substr(colon + 1));
        rest = rest.substr(at + 1);
    }
    std::string port;
    proxy.host = hostPart(rest, &port);
    if (proxy.host.empty()) throw std::invalid_argument("the proxy \"" + text + "\" names no host");
    if (!isHostAddress(proxy.host))
        throw std::invalid_argument("the proxy \"" + text + "\" is not an address: give host:port, http://host:port or "
                                    "socks5://host:port");
    // With no port, or nothing after the colon, the default in ProxyAddress stays.
    if (!port.empty()) {
        char* end = nullptr;
        const long number = std::strtol(port.c_str(), &end, 10);
        // strtol stops at the first character it cannot read, so "3128x" leaves `end` on the "x"
        // and is refused.
        if (*end != '\0' || number <= 0 || number > 65535)
            throw std::invalid_argument("the proxy \"" + text + "\" has no valid port");
        proxy.port = static_cast<int>(number);
    }
    return proxy;
}

bool bypassesProxy(const std::string& noProxy, const std::string& host) {
    std::string name = lower(host);
    // Entries lose their brackets in hostPart, so the host must lose its own for the two to
    // compare equal.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    while (!name.empty() && name.back() == '.') name.pop_back();
    std::string list = lower(noProxy);
    std::replace(list.begin(), list.end(), ',', ' ');
    std::size_t begin = 0;
    while ((begin = list.find_first_not_of(" \t", begin)) != std::string::npos) {
        // The last entry has no separator after it; min turns npos into the list's length.
        const std::size_t end = std::min(list.find_first_of(" \t", begin), list.size());
        std::string entry = list.substr(begin, end - begin);
        // Moved on before the checks, so that `continue` cannot leave the loop on the same entry.
        begin = end;
        if (entry == "*") return true;
        if (inIpv4Range(name, entry)) return true;
        entry = hostPart(entry);
        while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
        while (!entry.empty() && entry.back() == '.') entry.pop_back();
        if (entry.empty()) continue;
        if (name == entry) return true;
        if (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
            name[name.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

std::optional<ProxyAddress> proxyFor(const ProxyEnvironment& environment, const std::string& configured,
                                     const std::string& scheme, const std::string& host) {
    // Comes first, so no_proxy also overrides a configured proxy, and a malformed proxy text does
    // not throw for a host reached directly.
    if (bypassesProxy(environment.noProxy, host)) return std::nullopt;
    if (!configured.empty()) return parseProxyAddress(configured);
    const std::string& own = lower(scheme) == "https" ? environment.https : environment.http;
    // If both are empty, parseProxyAddress returns none and the connection is direct.
    return parseProxyAddress(own.empty() ? environment.all : own);
}

}  // namespace durv::platform::network
