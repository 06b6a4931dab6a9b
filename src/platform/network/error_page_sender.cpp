// Telling a proxy's error page from the service's by the marks proxies put on their answers.
#include "platform/network/error_page_sender.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace durv::platform::network {

namespace {

constexpr std::size_t kLongestErrorName = 64;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The parts of a text between separators, outside quoted strings.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && quoted) ++i;
        else if (text[i] == '"') quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.push_back(trimmed(text.substr(begin, i - begin)));
            begin = i + 1;
        }
    }
    parts.push_back(trimmed(text.substr(begin)));
    return parts;
}

// An error's name as it may be shown: the characters of a token, shortened; empty for none.
std::string shownName(std::string_view value) {
    std::string name;
    for (char c : value) {
        if (name.size() == kLongestErrorName) break;
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':') name += c;
    }
    return name;
}

struct Member {
    bool error = false;
    std::string errorName;
    bool receivedStatus = false;
};

// The members of a Proxy-Status field: one per intermediary, the one nearest the service first.
std::vector<Member> proxyStatusMembers(const std::string& field) {
    std::vector<Member> members;
    if (trimmed(field).empty()) return members;
    for (std::string_view member : splitOutsideQuotes(field, ',')) {
        Member m;
        const auto parameters = splitOutsideQuotes(member, ';');
        for (std::size_t i = 1; i < parameters.size(); ++i) {
            const std::string_view p = parameters[i];
            const auto equals = p.find('=');
            const std::string_view key = trimmed(p.substr(0, equals));
            const std::string_view value = equals == std::string_view::npos ? std::string_view() : trimmed(p.substr(equals + 1));
            if (key == "error") {
                m.error = true;
                m.errorName = shownName(value);
            } else if (key == "received-status") {
                m.receivedStatus = true;
            }
        }
        members.push_back(std::move(m));
    }
    return members;
}

}  // namespace

std::string errorPageSender(const ProxyAddress& proxy, const std::function<std::string(const char*)>& header) {
    const std::string name = "the proxy " + proxy.host + ":" + std::to_string(proxy.port);
    const auto members = proxyStatusMembers(header("Proxy-Status"));
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!members[i].error) continue;
        // The intermediary nearest the service that failed made the page; the last member is
        // the one nearest DURV.
        std::string sender = i + 1 == members.size() ? name : "a proxy behind " + name;
        if (!members[i].errorName.empty()) sender += " (its error: " + members[i].errorName + ")";
        return sender;
    }
    if (const std::string squid = header("X-Squid-Error"); !trimmed(squid).empty()) {
        const std::string errorName = shownName(squid.substr(0, squid.find(' ')));
        return errorName.empty() ? name : name + " (its error: " + errorName + ")";
    }
    if (!members.empty() && members.back().receivedStatus) return {};  // forwarded from the service
    return "the service or " + name;
}

}  // namespace durv::platform::network
