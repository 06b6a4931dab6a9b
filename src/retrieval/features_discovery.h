// What a run learns of an OGC API – Features server once, before the first gage: from its
// landing page, /conformance, the collection's document and queryables and the OpenAPI
// document the landing page links to, how to ask it for a gage's series (the period
// parameter, the page size, skipGeometry/properties, f=json), or why it cannot serve the run
// (no such collection; no filter by site).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "retrieval/discharge_url.h"
#include "retrieval/series_choice.h"

namespace durv {

// The features pages are asked for with this Accept header; the documents of discovery (landing
// page, conformance, collection, API document) with the other: a server may answer a page
// type it cannot give them with 400 (QGIS Server does).
inline constexpr const char* kFeaturesAccept = "application/geo+json, application/json";
inline constexpr const char* kDocumentAccept = "application/json";

// One document as fetched: its status and text, or why it was not fetched.
struct FetchedDocument {
    int status = 0;        // 0: none came
    std::string text;
    std::string failure;   // why nothing came, in words
    bool cancelled = false;  // the user ended the run while it was fetched
};
using DocumentFetcher = std::function<FetchedDocument(const std::string& url)>;

struct FeaturesDiscovery {
    FeaturesRequestForm form;
    std::vector<std::string> collections;  // what the root offers, when it was asked
    std::vector<std::string> findings;     // what was found, one line each, for --verbose
};

// Asks the server at `apiRoot` (no closing "/") what it offers. Throws HostError (5) with a
// message for the user when the root does not answer as an OGC API, has no collection for
// the series, or its queryables show that it cannot filter by site; nothing when the user
// ended the run while a document was fetched.
std::optional<FeaturesDiscovery> discoverFeaturesApi(const std::string& apiRoot, const SeriesChoice& series,
                                      const DocumentFetcher& fetch);

}  // namespace durv
