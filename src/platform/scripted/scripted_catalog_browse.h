// The headless catalog browse dialog. A modal save hands the request to a process-wide
// answer function, a stand-in for the user; the command line answers from its arguments,
// the tests from their script. Without an answer function a browse fails with ScriptError,
// so that nothing ever waits for a user who is not there.
//
//   installScriptedCatalogBrowse();
//   setCatalogBrowseAnswer([](const CatalogBrowseRequest&) {
//       return CatalogBrowseAnswer{"/data/Potomac.mdb", "DailyFlow"};
//   });
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gis/host.h"

namespace durv::platform::scripted {

// What the caller set up before the modal save.
struct CatalogBrowseRequest {
    std::string title;
    std::string buttonCaption;
    std::string objectFilter;
    bool allowMultiSelect = false;
};

// The user's answer: the personal geodatabase file the user ended in and the table name
// typed there. An empty name is a cancelled browse.
struct CatalogBrowseAnswer {
    std::string finalLocationFullPath;
    std::string name;

    static CatalogBrowseAnswer cancelled() { return {}; }
};

using CatalogBrowseAnswerFunction = std::function<CatalogBrowseAnswer(const CatalogBrowseRequest&)>;

// Replaces the answer function; an empty function removes it.
void setCatalogBrowseAnswer(CatalogBrowseAnswerFunction answer);

// A scripted catalog browse dialog answered by the current answer function.
std::unique_ptr<ICatalogBrowseDialog> newScriptedCatalogBrowseDialog();

// Makes the scripted dialog the host's catalog browse dialog (hostServices()).
void installScriptedCatalogBrowse();

}  // namespace durv::platform::scripted
