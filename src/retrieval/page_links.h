// The addresses a features page links to: a link's href resolved against the page's own
// address as RFC 3986 (section 5) resolves a URI reference, and the origin of an address,
// which decides whether the API key may go with a request.
#pragma once

#include <string>
#include <string_view>

namespace durv {

// The absolute http or https URL an href of a page names: absolute ("https://…"), a
// network-path ("//host/…"), rooted at the host ("/…"), a query on the page's own path
// ("?…"), or relative to the page's folder ("items?…", "../daily/items?…"), resolved against
// `pageUrl` with its dot segments removed and any fragment dropped. The empty text when the
// href is empty, holds a control character or blank, or resolves to anything but an http or
// https URL of a host.
std::string resolvePageLink(std::string_view pageUrl, std::string_view href);

// "scheme://host[:port]" of an http or https URL, in lower case; empty for anything else.
std::string urlOrigin(std::string_view url);

}  // namespace durv
