// The gage's series asked of the service's metadata, through the installed browser.
#include "command/gage_offer.h"

#include <chrono>
#include <thread>

#include "gis/error.h"
#include "retrieval/gage_series.h"
#include "retrieval/page_fetch.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {

// The page arrives through the program's event loop, which the toolkit runs on each yield.
bool yieldUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    // The clock is read only after the condition fails, so a page already there counts even with a
    // timeout of zero.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ui::DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

std::optional<GageOffer> askGageOffer(const std::string& root, const std::string& siteNumber,
                                      const SeriesChoice& series) {
    try {
        PageFetcher fetcher(yieldUntil);
        const std::string location = "USGS-" + siteNumber;
        std::string url = gageSeriesUrl(root, "USGS", siteNumber);
        GageOffer offer;
        // The service answers in pages, each naming the next; an empty address ends the chain. The
        // limit of 100 stops a chain that never ends, and the offer then holds what those pages
        // told.
        for (int pages = 0; !url.empty() && pages < 100; ++pages) {
            const GageSeriesPage page = readGageSeriesPage(fetcher.fetch(url), url, location);
            for (const OfferedSeries& s : page.series) {
                offer.listed = true;
                // Both codes must match. The loop reads on after a match, so if the series is
                // listed twice the dates of the last one stand.
                if (s.parameterCode == series.parameterCode && s.statisticCode == series.statisticCode) {
                    offer.has = true;
                    offer.begin = s.begin;
                    offer.end = s.end;
                }
            }
            url = page.next;
        }
        return offer;
    } catch (const HostError&) {
        // A failure on any page drops the whole offer: half a listing could make a series on an
        // unread page look missing.
        return std::nullopt;
    }
}

}  // namespace durv
