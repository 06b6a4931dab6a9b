// The fixture of the dialog tests.
#include "dialog_fixture.h"

#include "command/modGlobals.h"
#include "dialogs/frmDURVinputs.h"
#include "platform/gdal/install.h"
#include "toolkit/form.h"

namespace durv::test {

DialogTest::DialogTest() {
    ui::FormRegistry::instance().clear();
    platform::installGdalHost();
    platform::installScriptedCatalogBrowse();
    platform::setCatalogBrowseAnswer({});
    pApp.reset();
    g_blnCancel = false;
    g_strLayers.clear();
    g_strGageFields.clear();
    g_strInputs.clear();
}

DialogTest::~DialogTest() {
    ui::FormRegistry::instance().clear();
    platform::setCatalogBrowseAnswer({});
    pApp.reset();
}

void DialogTest::answerBrowse(std::string location, std::string name) {
    platform::setCatalogBrowseAnswer([this, location, name](const platform::CatalogBrowseRequest& request) {
        browseRequests.push_back(request);
        return platform::CatalogBrowseAnswer{location, name};
    });
}

std::shared_ptr<IWorkspace> DialogTest::createGeodatabase(const std::string& name) {
    return newAccessWorkspaceFactory()->create(dir.path().string(), name);
}

void DialogTest::showInputsDialog() {
    g_blnCancel = true;
    ui::form<frmDURVinputs>().showModal();
}

int DialogTest::timesShown(const std::string& className) const {
    int count = 0;
    for (const auto& entry : ui.transcript())
        if (entry.kind == ui::TranscriptEntry::Kind::Form && entry.title.starts_with(className + ":")) ++count;
    return count;
}

}  // namespace durv::test
