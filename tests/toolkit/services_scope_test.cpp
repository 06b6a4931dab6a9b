// The scope of the process-wide services: what its owner installs goes at its end, what was
// there before comes back, and the forms and the clipboard do not outlive it.
#include <gtest/gtest.h>

#include "platform/files/local_file_system.h"
#include "platform/scripted/scripted_toolkit.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/service_setting.h"
#include "services/services_scope.h"
#include "test_forms.h"
#include "toolkit/browser.h"
#include "toolkit/clipboard.h"
#include "toolkit/form.h"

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
