// The scope of the process-wide services: what its owner installs goes at its end, what was
// there before comes back, and the forms and the clipboard do not outlive it.
#include <gtest/gtest.h>

#include "platform/files/local_file_system.h"
#include "platform/scripted/scripted_toolkit.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_quota.h"
#include "retrieval/service_setting.h"
#include "services/services_scope.h"
#include "test_forms.h"
#include "toolkit/browser.h"
#include "toolkit/clipboard.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

#include <string>
#include <vector>

namespace durv::test {
namespace {

TEST(ServicesScope, PutsBackTheServicesInstalledBeforeIt) {
    const ServicesScope outer;
    platform::scripted::ScriptedToolkit before;
    setFileSystem(&platform::files::localFileSystem());
    setServiceBaseAddress("http://127.0.0.1:8080");
    setPrefetchDepth(2);
    hostServices().mouseCursor = [] { return std::unique_ptr<IMouseCursor>(); };
    {
        const ServicesScope inner;
        EXPECT_EQ(ui::installedToolkit(), &before);  // a scope starts from what is there
        platform::scripted::ScriptedToolkit owned;
        setFileSystem(nullptr);
        setServiceBaseAddress("http://127.0.0.1:9090");
        setPrefetchDepth(7);
        hostServices().mouseCursor = nullptr;
        ui::setBrowserFactory([] { return std::unique_ptr<ui::IWebBrowser>(); });
        EXPECT_EQ(ui::installedToolkit(), &owned);
    }
    EXPECT_EQ(ui::installedToolkit(), &before);
    EXPECT_EQ(installedFileSystem(), &platform::files::localFileSystem());
    EXPECT_EQ(serviceBaseAddress(), "http://127.0.0.1:8080");
    EXPECT_EQ(prefetchDepth(), 2U);
    EXPECT_TRUE(hostServices().mouseCursor);
    EXPECT_FALSE(ui::browserFactory());
}

// The settings the programs set for a run come back as they were, however the run set them.
TEST(ServicesScope, PutsBackTheRunsSettings) {
    const ServicesScope outer;
    setServiceInterface(ServiceInterface::Features);
    setServiceApiKey("outer-key");
    RetrySettings three;
    three.retries = 3;
    setRetrySettings(three);
    setGeodatabaseExtension(".gpkg");
    setWaitForQuota(true);
    ui::setTimerFactory(nullptr);
    {
        const ServicesScope inner;
        setServiceInterface(ServiceInterface::Rdb);
        setServiceApiKey("");
        RetrySettings none;
        none.retries = 0;
        setRetrySettings(none);
        setGeodatabaseExtension(".mdb");
        setWaitForQuota(false);
        ui::setTimerFactory([] { return std::unique_ptr<ui::ITimer>(); });
    }
    EXPECT_EQ(serviceInterface(), ServiceInterface::Features);
    EXPECT_EQ(serviceApiKey(), "outer-key");
    EXPECT_EQ(retrySettings().retries, 3);
    EXPECT_EQ(geodatabaseExtension(), ".gpkg");
    EXPECT_TRUE(waitForQuota());
    EXPECT_FALSE(ui::timerFactory());
}

// A setting below the subsystems, put through set(): each value set before comes back, the
// newest first, so that two settings of one kind end as they started.
std::vector<std::string>& settingLog() {
    static std::vector<std::string> log;
    return log;
}
std::string& setting() {
    static std::string value = "program's";
    return value;
}
std::string setSetting(std::string value) {
    settingLog().push_back(value);
    return std::exchange(setting(), std::move(value));
}

TEST(ServicesScope, PutsBackWhatSetInstalledNewestFirst) {
    settingLog().clear();
    {
        ServicesScope scope;
        scope.set(setSetting, std::string("run's"));
        scope.set(setSetting, std::string("verbose run's"));
        EXPECT_EQ(setting(), "verbose run's");
    }
    EXPECT_EQ(setting(), "program's");
    EXPECT_EQ(settingLog(), (std::vector<std::string>{"run's", "verbose run's", "run's", "program's"}));
}

TEST(ServicesScope, FormsAndTheClipboardDoNotOutliveIt) {
    const ServicesScope outer;
    platform::scripted::ScriptedToolkit toolkit;
    {
        const ServicesScope inner;
        ui::form<frmToolkitTest>();
        ui::clipboard().setText("page");
        EXPECT_TRUE(ui::FormRegistry::instance().exists<frmToolkitTest>());
    }
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmToolkitTest>());
    EXPECT_EQ(ui::clipboard().text(), "");
}

}  // namespace
}  // namespace durv::test
