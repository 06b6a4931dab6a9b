// Proxy selection by curl's rules: which variable counts for which scheme, the no_proxy list,
// and the proxy addresses as curl takes them.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "platform/network/proxy_rules.h"

namespace durv::platform::network {
namespace {

ProxyEnvironment environment(std::map<std::string, std::string> variables) {
    return ProxyEnvironment::from([&](const char* name) {
        const auto it = variables.find(name);
        return it == variables.end() ? std::string() : it->second;
    });
}

struct ProxyCase {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* configured;
    const char* url;   // scheme://host
    const char* want;  // "host:port", or "" for a direct connection
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ProxyChoice : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyChoice, FollowsCurl) {
    const auto& c = GetParam();
    const std::string url = c.url;
    const auto split = url.find("://");
    const auto proxy =
        proxyFor(environment(c.variables), c.configured, url.substr(0, split), url.substr(split + 3));
    EXPECT_EQ(proxy ? proxy->host + ":" + std::to_string(proxy->port) : "", c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyChoice,
    ::testing::Values(
        ProxyCase{"None", {}, "", "http://service", ""},
        ProxyCase{"HttpProxyForHttp", {{"http_proxy", "http://proxy:3128"}}, "", "http://service", "proxy:3128"},
        ProxyCase{"HttpProxyNotForHttps", {{"http_proxy", "http://proxy:3128"}}, "", "https://service", ""},
        ProxyCase{"HttpsProxyForHttps", {{"https_proxy", "proxy:8443"}}, "", "https://service", "proxy:8443"},
        ProxyCase{"UpperHttpsProxy", {{"HTTPS_PROXY", "proxy:8443"}}, "", "https://service", "proxy:8443"},
        ProxyCase{"UpperHttpProxyIgnored", {{"HTTP_PROXY", "http://proxy:3128"}}, "", "http://service", ""},
        ProxyCase{"AllProxyForBoth", {{"ALL_PROXY", "proxy:9"}}, "", "https://service", "proxy:9"},
        ProxyCase{"OwnBeforeAll", {{"all_proxy", "a:1"}, {"http_proxy", "h:2"}}, "", "http://service", "h:2"},
        ProxyCase{"DefaultPort1080", {{"http_proxy", "proxy"}}, "", "http://service", "proxy:1080"},
        ProxyCase{"CredentialsAndPath", {{"http_proxy", "http://u%40x:p@proxy:8080/"}}, "", "http://service",
                  "proxy:8080"},
        ProxyCase{"Ipv6Proxy", {{"http_proxy", "http://[::1]:3128"}}, "", "http://service", "::1:3128"},
        ProxyCase{"NoProxyStar", {{"http_proxy", "p:1"}, {"no_proxy", "*"}}, "", "http://service", ""},
        ProxyCase{"NoProxyDomain", {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, "", "http://a.Example.com", ""},
        ProxyCase{"NoProxyLeadingDot", {{"http_proxy", "p:1"}, {"no_proxy", ".example.com"}}, "", "http://example.com",
                  ""},
        ProxyCase{"NoProxyNotASuffixOfAName", {{"http_proxy", "p:1"}, {"no_proxy", "ample.com"}}, "",
                  "http://example.com", "p:1"},
        ProxyCase{"NoProxyListWithBlanksAndPort", {{"http_proxy", "p:1"}, {"NO_PROXY", "other, 127.0.0.1:8080"}}, "",
                  "http://127.0.0.1", ""},
        ProxyCase{"NoProxyRange", {{"http_proxy", "p:1"}, {"no_proxy", "10.0.0.0/8"}}, "", "http://10.2.3.4", ""},
        ProxyCase{"NoProxyRangeOutside", {{"http_proxy", "p:1"}, {"no_proxy", "10.0.0.0/8"}}, "", "http://11.2.3.4",
                  "p:1"},
        ProxyCase{"NoProxyIpv6", {{"http_proxy", "p:1"}, {"no_proxy", "::1"}}, "", "http://[::1]", ""},
        ProxyCase{"ConfiguredStandsForTheVariables", {{"http_proxy", "p:1"}}, "http://set:3128", "https://service",
                  "set:3128"},
        ProxyCase{"ConfiguredKeepsNoProxy", {{"no_proxy", "service"}}, "http://set:3128", "http://service", ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ProxyAddress, ParsesCurlsForms) {
    const auto socks = parseProxyAddress("socks5h://user:secret@gate.example:1081");
    ASSERT_TRUE(socks);
    EXPECT_EQ(socks->kind, ProxyAddress::Kind::Socks5);
    EXPECT_EQ(socks->host, "gate.example");
    EXPECT_EQ(socks->port, 1081);
    EXPECT_EQ(socks->user, "user");
    EXPECT_EQ(socks->password, "secret");
    EXPECT_EQ(parseProxyAddress("http://u%40agency:p%3Aw@proxy:8080")->user, "u@agency");
    EXPECT_EQ(parseProxyAddress("http://u%40agency:p%3Aw@proxy:8080")->password, "p:w");
    EXPECT_FALSE(parseProxyAddress("  "));
    EXPECT_EQ(parseProxyAddress("10.0.0.1:3128")->host, "10.0.0.1");
    EXPECT_EQ(parseProxyAddress("http://[::1]:3128")->host, "::1");
    EXPECT_EQ(parseProxyAddress("proxy-1.agency_net.example")->host, "proxy-1.agency_net.example");
    for (const char* bad : {"ftp://proxy:21", "http://:3128", "proxy:99999", "proxy:port", "2", "3128", "10.1.1:80",
                            "prox y:80", "proxy..example", "http://proxy,example:80"})
        EXPECT_THROW(parseProxyAddress(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace durv::platform::network
