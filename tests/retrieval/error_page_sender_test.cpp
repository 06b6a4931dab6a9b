// Who sent an error page that came through a proxy, by the marks on its headers: a table of
// answers as proxies send them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/network/error_page_sender.h"

namespace durv::platform::network {
namespace {

TEST(ErrorPageSender, TellsTheProxysPageFromTheServicesByTheirMarks) {
    ProxyAddress proxy;
    proxy.host = "proxy.example";
    proxy.port = 3128;
    proxy.user = "durv";
    proxy.password = "s3cret";
    const struct {
        std::map<std::string, std::string> headers;
        std::string sender;
    } cases[] = {
        {{}, "the service or the proxy proxy.example:3128"},
        {{{"Via", "1.1 proxy.example (squid/5.7)"}}, "the service or the proxy proxy.example:3128"},
        {{{"Proxy-Status", "ExampleProxy; error=dns_timeout"}}, "the proxy proxy.example:3128 (its error: dns_timeout)"},
        {{{"Proxy-Status", "ExampleProxy; error=http_protocol_error; details=\"bad, very; bad\""}},
         "the proxy proxy.example:3128 (its error: http_protocol_error)"},
        {{{"Proxy-Status", "ExampleProxy; received-status=503"}}, ""},
        // Two intermediaries, the one nearest the service first: it failed, ours relayed.
        {{{"Proxy-Status", "Gateway; error=connection_timeout, ExampleProxy; received-status=504"}},
         "a proxy behind the proxy proxy.example:3128 (its error: connection_timeout)"},
        {{{"Proxy-Status", "ExampleProxy; error=\"<script>\""}}, "the proxy proxy.example:3128 (its error: script)"},
        {{{"X-Squid-Error", "ERR_CONNECT_FAIL 111"}}, "the proxy proxy.example:3128 (its error: ERR_CONNECT_FAIL)"},
        {{{"Proxy-Status", "ExampleProxy"}}, "the service or the proxy proxy.example:3128"},
        // Broken fields as a faulty intermediary might send them: never more than their words.
        {{{"Proxy-Status", "ExampleProxy; details=\"unterminated, error=x"}}, "the service or the proxy proxy.example:3128"},
        {{{"Proxy-Status", ",,; ;=;error"}}, "the proxy proxy.example:3128"},
        {{{"Proxy-Status", "P; details=\"a\\\"; error=e\\"}}, "the service or the proxy proxy.example:3128"},
        {{{"Proxy-Status", "P; error=" + std::string(500, 'x')}},
         "the proxy proxy.example:3128 (its error: " + std::string(64, 'x') + ")"},
    };
    for (const auto& c : cases) {
        const std::string sender = errorPageSender(proxy, [&](const char* name) {
            const auto it = c.headers.find(name);
            return it == c.headers.end() ? std::string() : it->second;
        });
        EXPECT_EQ(sender, c.sender) << (c.headers.empty() ? "(no marks)" : c.headers.begin()->second);
        EXPECT_EQ(sender.find("s3cret"), std::string::npos);
    }
}

}  // namespace
}  // namespace durv::platform::network
