// Reference resolution of the features pages' links.
#include "retrieval/page_links.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace durv {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 0x7F could give.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The five parts of a URI reference (RFC 3986, appendix B); an absent part is nullopt.
struct Reference {
    std::optional<std::string> scheme, authority, query;
    std::string path;
};

Reference split(std::string_view text) {
    Reference r;
    text = text.substr(0, text.find('#'));
    const auto colon = text.find(':');
    const auto firstDelimiter = text.find_first_of("/?");
    // A colon ends a scheme only when it comes before any "/" or "?": in "items?t=10:30" it
    // belongs to the query and the reference stays relative. The test colon > 0 also guarantees
    // that text[0] exists.
    if (colon != std::string_view::npos && colon > 0 && (firstDelimiter == std::string_view::npos || colon < firstDelimiter) &&
        std::isalpha(static_cast<unsigned char>(text[0])) &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](unsigned char c) {
            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
        })) {
        r.scheme = lower(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        const auto end = text.find_first_of("/?");
        r.authority = std::string(text.substr(0, end));
        // The npos case needs its own branch, because substr with a start past the end throws.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    const auto question = text.find('?');
    r.path = std::string(text.substr(0, question));
    // A "?" with nothing after it gives an empty query, not an absent one, so resolvePageLink
    // still writes the "?".
    if (question != std::string_view::npos) r.query = std::string(text.substr(question + 1));
    return r;
}

// RFC 3986, 5.2.4.
std::string removeDotSegments(std::string input) {
    // Segments move from the front of input to output, and a ".." takes the last one back:
    // "/a/b/../c" builds "/a/b", drops to "/a", then ends as "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.rfind("../", 0) == 0) input.erase(0, 3);
        else if (input.rfind("./", 0) == 0) input.erase(0, 2);
        else if (input.rfind("/./", 0) == 0) input.erase(0, 2);
        else if (input == "/.") input = "/";
        else if (input.rfind("/../", 0) == 0 || input == "/..") {
            input = input == "/.." ? "/" : input.substr(3);
            const auto last = output.rfind('/');
            // With more ".." than segments the output is already empty and stays so; the path
            // cannot climb above the root.
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") input.clear();
        else {
            // The search skips a leading slash so that it travels with its segment. Found at
            // position 0, it would move nothing and the loop would not end.
            const auto next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

// RFC 3986, 5.2.3.
std::string merge(const Reference& base, const std::string& path) {
    if (base.authority && base.path.empty()) return "/" + path;
    const auto slash = base.path.rfind('/');
    // Keeps the base up to and including its last slash: "/daily/items" with "more" gives
    // "/daily/more".
    return (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + path;
}

bool isLineSafe(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

}  // namespace

std::string urlOrigin(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos) return {};
    const std::string scheme = lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return {};
    const auto end = url.find_first_of("/?#", sep + 3);
    const std::string_view authority = url.substr(sep + 3, end == std::string_view::npos ? url.npos : end - sep - 3);
    // An authority with a user part ("user@host") has no origin, which also makes resolvePageLink
    // refuse such a link.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
    return scheme + "://" + lower(authority);
}

std::string resolvePageLink(std::string_view pageUrl, std::string_view href) {
    if (href.empty() || !isLineSafe(href)) return {};
    const Reference base = split(pageUrl);
    const Reference ref = split(href);
    Reference target;
    if (ref.scheme) {
        target = ref;
        target.path = removeDotSegments(ref.path);
    } else {
        target.scheme = base.scheme;
        if (ref.authority) {
            target.authority = ref.authority;
            target.path = removeDotSegments(ref.path);
            target.query = ref.query;
        } else {
            target.authority = base.authority;
            // No path means the href is only a query or a fragment: "?offset=10" replaces the
            // page's query, while "#top" keeps it and gives the page's own address.
            if (ref.path.empty()) {
                target.path = base.path;
                target.query = ref.query ? ref.query : base.query;
            } else {
                target.path = removeDotSegments(ref.path.front() == '/' ? ref.path : merge(base, ref.path));
                target.query = ref.query;
            }
        }
    }
    if (!target.scheme || (*target.scheme != "http" && *target.scheme != "https") || !target.authority ||
        target.authority->empty())
        return {};
    std::string url = *target.scheme + "://" + *target.authority + (target.path.empty() ? "/" : target.path);
    if (target.query) url += "?" + *target.query;
    // Runs the finished URL through urlOrigin, so that a non-empty result always has an origin to
    // compare.
    return urlOrigin(url).empty() ? std::string() : url;
}

}  // namespace durv
