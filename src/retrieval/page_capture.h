// The page capture: fetches one gage's page through the download window and stores its text
// in the temporary page file, where the discharge file reader picks it up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "retrieval/continuous_pages.h"
#include "retrieval/features_discovery.h"
#include "retrieval/features_pages.h"
#include "retrieval/series_choice.h"
#include "retrieval/service_setting.h"

namespace durv {

// What the page capture tells besides its flag.
struct DownloadNotes {
    std::string failure;  // why the gage was given up, when it was
    int httpStatus = 0;   // the HTTP status of the page captured (0 when not known)
    std::string errorPageSender;  // who sent an error page when not surely the service; empty: the service
    bool notSaved = false;  // the page came, but the temporary page file could not be written
    bool webPage = false;   // the page came as a web page (HTML), which holds no data lines
    bool quotaUsedUp = false;  // not asked: the service's request quota is used up (failure says until when)
    bool refused = false;   // features pages came that held what was not asked for
    bool listRefused = false;  // of gages asked together: features came of a site not asked for
    std::int64_t outsidePeriod = 0;  // features of days outside the period, left out
    // With pagesInMemory, the features interface's pages captured (the file is not written).
    std::unique_ptr<FeaturesPages> pages;
    // With pagesInMemory, the continuous record's pages captured (the file is not written).
    std::unique_ptr<ContinuousPages> continuous;
};

// How the page is asked for beyond its URL: the interface, the period and the series URL
// asks for.
struct DownloadRequest {
    ServiceInterface interface = ServiceInterface::Rdb;
    std::string beginDate, endDate;
    SeriesChoice series;
    // A continuous series: the first page of each window of the period, in order (the URL
    // given with the request is the first of them), and the most readings it may hold.
    std::vector<std::string> windowUrls;
    std::int64_t maxRecords = 0;
    std::optional<int> largestLimit;  // features: the most a page may hold, when the server says
    // Features' daily values: the gages URL asks for together (none or one: the site alone).
    std::vector<std::string> sites = {};
    // The features interface's pages (and the continuous record's) go to `notes` as they are,
    // not through the page file.
    bool pagesInMemory = false;
};

// On return either the file holds the page text, or errorFlag is True (the gage was given up
// or the capture failed), or g_blnCancel is True; in the last two cases this call did not
// write the file. errorFlag is never set to False here. No failure is passed on; when the
// caller gives `notes`, they receive the reason in words when errorFlag is set, and the
// status of the page captured.
void DownloadGageData(const std::string& url, const std::string& tempPath, std::string siteNumber, bool& errorFlag,
                      DownloadNotes* notes = nullptr, const DownloadRequest& request = {});

// One document of the service (a features interface's landing page, its collections, its
// OpenAPI document) fetched through the download window, with the window's retries and
// cancel: its status and text whatever the status, or why none came.
FetchedDocument FetchServiceDocument(const std::string& url);

}  // namespace durv
