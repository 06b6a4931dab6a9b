// Validation and resolution of the data service's base address.
#include "retrieval/service_setting.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "gis/error.h"

namespace durv {

// Takes a typed service address apart, checks each piece and rebuilds it in one form, and holds
// the process-wide address, interface and API key. normalServiceBaseAddress does the parsing.
// setServiceBaseAddress stores its result, while resolveServiceBaseAddress picks among three
// sources and only returns it, so storing is left to the caller. A refused address, interface name
// or key ends in a HostError with err::InvalidArgument; seriesRefusal returns its reason as text
// instead.
const char* const kServiceNotSetMessage =
    "No data service is set. Give its base address with --service URL on the command line "
    "(for example --service http://127.0.0.1:8080; for the features interface its API root, such as "
    "https://host/ogcapi/v0), in the environment variable DURV_SERVICE, "
    "or in the desktop's Settings menu.";

namespace {

// Written only by setServiceBaseAddress, so it is either empty or has been through
// normalServiceBaseAddress.
std::string g_serviceBaseAddress;
ServiceInterface g_serviceInterface = ServiceInterface::Rdb;
std::string g_serviceApiKey;

// Throws in every case, which the parser relies on: the code after a failed check goes on as if
// the check had passed. pathTaken changes only the closing hint, so that a features address is
// answered with a form that shows a path.
[[noreturn]] void invalid(std::string_view address, const std::string& why, bool pathTaken = false) {
    throw HostError(err::InvalidArgument,
                    "The data service address \"" + std::string(address) + "\" is not valid: " + why +
                        (pathTaken ? ". Give it as http://host[:port] or https://host[:port], with the features "
                                     "interface's API root path if it has one (https://host/ogcapi/v0)."
                                   : ". Give it as http://host[:port] or https://host[:port]."));
}

// Characters of a path segment (RFC 3986 pchar, "%" for percent-encoded octets).
bool isPathChar(unsigned char c) {
    // "/" is in the set because the caller hands over the whole path, not one segment. The
    // unsigned char parameter keeps bytes above 0x7F from arriving as negative values, which
    // std::isalnum does not allow.
    return std::isalnum(c) || std::strchr("-._~!$&'()*+,;=:@%/", c) != nullptr;
}

bool isHostNameChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; }
bool isIpv6Char(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

bool validHostName(std::string_view host) {
    // The empty test must come first, since front() and back() are undefined on an empty view.
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos)
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) { return isHostNameChar(c); });
}

bool validPort(std::string_view port) {
    // Five digits at most keeps std::stoi within int: 99999 is the largest value it can meet, and
    // the range test below then refuses it.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
    const int value = std::stoi(std::string(port));
    return value >= 1 && value <= 65535;
}

}  // namespace

std::string normalServiceBaseAddress(std::string_view address, ServiceInterface interface) {
    const bool pathTaken = interface == ServiceInterface::Features;
    const auto sep = address.find("://");
    if (sep == std::string_view::npos) invalid(address, "it has no scheme");
    std::string scheme(address.substr(0, sep));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") invalid(address, "the scheme must be http or https");

    std::string_view authority = address.substr(sep + 3);
    if (authority.find_first_of("?#") != std::string_view::npos)
        invalid(address, pathTaken ? "it must not have a query" : "it must not have a path or query", pathTaken);
    std::string_view path;
    if (const auto slash = authority.find('/'); slash != std::string_view::npos) {
        path = authority.substr(slash);
        authority = authority.substr(0, slash);
    }
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (!path.empty() && !pathTaken)
        invalid(address, "it must not have a path or query (a path is for the features interface's API root)");
    // Refuses empty, "." and ".." segments. The two ends_with tests are needed because "/../" and
    // "/./" match only when another slash follows; a dot inside a longer segment, as in "/v0.1",
    // passes.
    if (path.find("//") != std::string_view::npos || path.find("/./") != std::string_view::npos ||
        path.find("/../") != std::string_view::npos || path.ends_with("/..") || path.ends_with("/.") ||
        !std::all_of(path.begin(), path.end(), [](unsigned char c) { return isPathChar(c); }))
        invalid(address, "its path is not a plain path of the API root", pathTaken);
    // Looked for before the port is split off: in "user:pw@host" the colon would otherwise make
    // "pw@host" the port and the message would blame the port. The path is already cut away, so an
    // "@" there is not affected.
    if (authority.find('@') != std::string_view::npos) invalid(address, "it must not carry a user name or password", pathTaken);

    std::string_view host = authority;
    std::string_view port;
    // A bracketed host needs its own branch because the colons inside it do not start a port.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        // close == 1 is "[]", an address with nothing in it. Only the characters are checked, not
        // the grouping of the address.
        if (close == std::string_view::npos || close == 1 ||
            !std::all_of(host.begin() + 1, host.begin() + static_cast<std::ptrdiff_t>(close),
                         [](unsigned char c) { return isIpv6Char(c); }))
            invalid(address, "the host is not a valid IPv6 address");
        std::string_view rest = host.substr(close + 1);
        // The brackets stay part of the host, so the rebuilt address still separates it from the
        // port: "[::1]:8080" gives host "[::1]" and port "8080".
        host = host.substr(0, close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') invalid(address, "the host is not valid");
            port = rest.substr(1);
            if (!validPort(port)) invalid(address, "the port must be a number from 1 to 65535");
        }
    } else {
        // The first colon splits host and port. "host:" leaves an empty port and is refused, as is
        // an IPv6 address without brackets: "::1" would give the port ":1".
        const auto colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            if (!validPort(port)) invalid(address, "the port must be a number from 1 to 65535");
        }
        if (!validHostName(host)) invalid(address, host.empty() ? "it has no host" : "the host is not valid");
    }

    std::string normal = scheme + "://";
    normal += host;
    if (!port.empty()) {
        normal += ':';
        normal += port;
    }
    normal += path;
    return normal;
}

// Checks by the features rules because they accept a path as well as a bare host. The assignment
// comes after the check, so a refused address leaves the stored one as it was.
void setServiceBaseAddress(std::string_view address) {
    g_serviceBaseAddress = address.empty() ? std::string() : normalServiceBaseAddress(address, ServiceInterface::Features);
}

const std::string& serviceBaseAddress() { return g_serviceBaseAddress; }

// The match is exact and case-sensitive: "RDB" is refused.
ServiceInterface parseServiceInterface(std::string_view name) {
    if (name == "rdb") return ServiceInterface::Rdb;
    if (name == "features") return ServiceInterface::Features;
    throw HostError(err::InvalidArgument,
                    "The interface \"" + std::string(name) + "\" is not known: give rdb or features.");
}

const char* serviceInterfaceName(ServiceInterface value) {
    return value == ServiceInterface::Features ? "features" : "rdb";
}

// The reason is a clause without a capital or full stop, for the caller to build into its message.
// A continuous series is named by its collection, the others by their statistic code.
std::optional<std::string> seriesRefusal(ServiceInterface interface, const SeriesChoice& series) {
    if (interface != ServiceInterface::Rdb || series.isDefault()) return std::nullopt;
    if (series.collection == SeriesCollection::Continuous)
        return "the rdb interface serves the daily mean discharge only, not the continuous record of " +
               series.parameterWords() + " (parameter " + series.parameterCode + ", collection continuous)";
    return "the rdb interface serves the daily mean discharge only, not the " + series.words() + " (parameter " +
           series.parameterCode + ", statistic " + series.statisticCode + ")";
}

void setServiceInterface(ServiceInterface value) { g_serviceInterface = value; }
ServiceInterface serviceInterface() { return g_serviceInterface; }

void setServiceApiKey(std::string_view key) {
    // It goes into a request header: a line break or control character would add headers.
    const bool visible = std::all_of(key.begin(), key.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
    // An empty key passes, since all_of is true for an empty range, and so clears the stored key.
    if (!visible)
        throw HostError(err::InvalidArgument,
                        "The API key is not valid: it must be one word of visible ASCII characters, without blanks.");
    g_serviceApiKey = key;
}

const std::string& serviceApiKey() { return g_serviceApiKey; }

std::string resolveServiceBaseAddress(std::string_view commandLine, std::string_view environment,
                                      std::string_view saved, ServiceInterface interface) {
    // The order of the entries is the order of precedence.
    const std::pair<std::string_view, const char*> sources[] = {
        {commandLine, "--service"}, {environment, kServiceEnvironmentVariable}, {saved, "the saved setting"}};
    for (const auto& [value, source] : sources) {
        if (value.empty()) continue;
        try {
            return normalServiceBaseAddress(value, interface);
        } catch (const HostError& e) {
            // Keeps the error number and puts the source in front, as in "--service: The data
            // service address ...", so the user knows which of the three to correct.
            throw HostError(e.number(), std::string(source) + ": " + e.description());
        }
    }
    return {};
}

}  // namespace durv
