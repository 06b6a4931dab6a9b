// `durv run` on the networks users sit behind: through a forwarding proxy of the test service
// on loopback as http_proxy names it (and not when no_proxy names the service), and https
// with certificate verification, where an untrusted certificate gives up the gage with the
// reason and nothing is fetched over http instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli/run_program.h"
#include "platform/network/qt_web_browser.h"
#include "run_fixture.h"
#include "support/foreign_geopackage.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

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
