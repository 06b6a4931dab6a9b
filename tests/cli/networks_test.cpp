// `durv run` on the networks users sit behind: through a forwarding proxy of the test service
// on loopback as http_proxy names it (and not when no_proxy names the service), and https
// with certificate verification, where an untrusted certificate gives up the gage with the
// reason and nothing is fetched over http instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/run_program.h"
#include "platform/network/qt_web_browser.h"
#include "run_fixture.h"
#include "support/child_process.h"
#include "support/loopback_port.h"
#include "support/foreign_geopackage.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Sets environment variables for the test and gives the old values back.
class ScopedEnvironment {
public:
    void set(const char* name, const std::string& value) {
        remember(name);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    void remember(const char* name) {
        for (const auto& entry : saved_)
            if (entry.first == name) return;
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class Networks : public RunTest, protected InProcessDurv {
protected:
    Networks() {
        writePage(pages(), "01646500", 3);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}});
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY"})
            environment.set(name, "");
    }
    cli::RunOutcome run() { return runDurv(options); }
    ScopedEnvironment environment;
};

TEST_F(Networks, RequestsGoThroughTheProxyThatHttpProxyNamesUnlessNoProxyNamesTheService) {
    TestService proxy(pages(), {"--forward"});
    environment.set("http_proxy", proxy.baseUrl());
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 3);
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_THAT(proxy.requests()[0], ::testing::StartsWith(service->baseUrl() + "/durv/discharge?site_no=01646500&"));
    EXPECT_THAT(requestedSites(), ElementsAre("01646500"));  // forwarded to the service

    environment.set("no_proxy", "localhost,127.0.0.1");
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(requestedSites().size(), 2u);
}

// A program's own proxy setting (the desktop's Settings keep one) stands for the variables.
TEST_F(Networks, AConfiguredProxyIsUsedInsteadOfTheVariables) {
    TestService proxy(pages(), {"--forward"});
    environment.set("http_proxy", "http://127.0.0.1:1");  // nothing listens there
    platform::network::setConfiguredProxy(proxy.baseUrl());
    const auto outcome = run();
    platform::network::setConfiguredProxy("");
    ASSERT_EQ(outcome, cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST_F(Networks, AProxyThatCannotBeUsedFailsTheGageInsteadOfBeingBypassed) {
    environment.set("http_proxy", "ftp://127.0.0.1:21");
    EXPECT_EQ(run(), cli::RunOutcome::Warning);
    EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: failed, the page was not downloaded (The proxy cannot be "
                                     "used: the proxy \"ftp://127.0.0.1:21\" has the scheme ftp"));
    EXPECT_THAT(requestedSites(), IsEmpty());
}

// Who answered with an error page through a proxy: the proxy's own page when it says so
// (Proxy-Status with an error), the service's when the proxy says it relayed it
// (received-status), and either when nothing tells; the proxy's password never shows.
TEST_F(Networks, AnErrorPageThroughAProxyNamesTheProxyWhenItIsTheProxys) {
    struct Case {
        const char* name;
        bool proxyStatus;
        bool serviceGone;
        ServiceFault fault;
        const char* sender;  // "{proxy}" stands for the proxy's host and port
        const char* status;
    };
    const Case cases[] = {
        {"own page, marked", true, true, ServiceFault::None, "the proxy {proxy} (its error: connection_refused)",
         "502 Bad Gateway"},
        {"own page, unmarked", false, true, ServiceFault::None, "the service or the proxy {proxy}", "502 Bad Gateway"},
        {"relayed, marked", true, false, ServiceFault::Status502, "the service", "502 Bad Gateway"},
        {"relayed, unmarked", false, false, ServiceFault::Status503, "the service or the proxy {proxy}",
         "503 Service Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--forward"};
        if (c.proxyStatus) arguments.push_back("--proxy-status");
        TestService proxy(pages(), arguments);
        const std::string hostPort = proxy.baseUrl().substr(std::string("http://").size());
        environment.set("http_proxy", "http://durv:s3cret@" + hostPort);
        service->setFault(c.fault);
        options.service = c.serviceGone ? "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) : service->baseUrl();
        options.retries = 0;
        err.str("");
        EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
        std::string sender = c.sender;
        if (const auto at = sender.find("{proxy}"); at != std::string::npos) sender.replace(at, 7, hostPort);
        EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: failed, " + sender + " answered with an error page (HTTP " +
                                         c.status + ")"));
        EXPECT_THAT(err.str(), Not(HasSubstr("s3cret")));
        EXPECT_EQ(proxy.requests().size(), 1u);
    }
}

// The same through a real proxy, tinyproxy (Debian's tinyproxy-bin), when it is installed: its
// own page (500, unable to connect) and a relayed one carry no mark that tells them apart.
TEST_F(Networks, AnErrorPageThroughTinyproxyNamesTheServiceOrTheProxy) {
    if (!std::filesystem::exists("/usr/bin/tinyproxy")) GTEST_SKIP() << "tinyproxy is not installed";
    std::unique_ptr<ChildProcess> tinyproxy;
    int port = 0;
    for (int attempt = 0; attempt < 3 && !tinyproxy; ++attempt) {
        port = freeLoopbackPort();
        std::ofstream(tmp.file("tinyproxy.conf")) << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\n"
                                                  << "MaxClients 10\nLogLevel Error\n";
        tinyproxy = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", tmp.file("tinyproxy.conf")});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!acceptsOnLoopback(port) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!acceptsOnLoopback(port)) tinyproxy.reset();  // the port was taken meanwhile
    }
    ASSERT_TRUE(tinyproxy) << "tinyproxy did not start";
    const std::string hostPort = "127.0.0.1:" + std::to_string(port);
    environment.set("http_proxy", "http://" + hostPort);
    options.retries = 0;

    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();  // a page relayed
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 3);

    options.service = "http://127.0.0.1:" + std::to_string(freeLoopbackPort());
    err.str("");
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: failed, the service or the proxy " + hostPort +
                                     " answered with an error page (HTTP 500 Internal Server Error)"));
}

TEST_F(Networks, AnUntrustedCertificateGivesUpTheGageWithTheReasonAndNeverFallsBackToHttp) {
    const ToolResult made =
        runTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", tmp.file("key.pem"), "-out", tmp.file("cert.pem"), "-subj", "/CN=127.0.0.1", "-days", "2"});
    ASSERT_EQ(made.status, 0) << made.output;
    TestService secure(pages(), {"--tls", tmp.file("cert.pem"), tmp.file("key.pem")});
    ASSERT_THAT(secure.baseUrl(), ::testing::StartsWith("https://"));
    options.service = secure.baseUrl();
    EXPECT_EQ(run(), cli::RunOutcome::Warning);
    EXPECT_THAT(err.str(), ::testing::ContainsRegex("gage 1/1 01646500: failed, the page was not downloaded \\(.*(SSL|"
                                                    "certificate).*\\)"));
    EXPECT_THAT(requestedSites(), IsEmpty());  // nothing over plain http
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
}

}  // namespace
}  // namespace durv::test
