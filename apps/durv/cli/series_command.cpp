// durv series: what each gage offers, the daily series the service's time-series-metadata
// collection lists for every gage a run would visit (parameter code and name, statistic,
// unit, first and last day).
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/gage_layer_probe.h"
#include "cli/listing_json.h"
#include "cli/terminal_text.h"
#include "cli/text_table.h"
#include "gis/error.h"
#include "platform/network/qt_web_browser.h"
#include "platform/scripted/event_wait.h"
#include "retrieval/gage_series.h"
#include "retrieval/page_fetch.h"
#include "retrieval/series_choice.h"
#include "retrieval/service_setting.h"
#include "services/services_scope.h"

namespace durv::cli {

namespace {

// The listing options shared with other commands, plus the one option this command adds.
struct SeriesOptions {
    ListingOptions listing;
    std::optional<std::string> service;
};

SeriesOptions readSeriesOptions(const options::Arguments& a) {
    return {readListingOptions(a), a.value("service")};
}

// The statistic's name of the known list, else its code.
std::string statisticName(const std::string& code) {
    // A code missing from the known list is not an error; the code itself then serves as the name.
    const KnownStatistic* s = findStatistic(code);
    return s ? s->alias : code;
}

// A failure and series can stand together: when a later page fails, the series of the pages before
// it are kept.
struct GageSeries {
    GageOfLayer gage;
    std::vector<OfferedSeries> series;
    std::string failure;  // why the service's list could not be had
};

// The service address is settled first, so a bad or absent one is reported before the map is
// opened. Then the gages are read from the layer, the service is asked about them one by one, and
// the result is printed once all are done.
int handleSeries(const SeriesOptions& options, std::ostream& out, std::ostream& err) {
    const ListingOptions& o = options.listing;
    std::string root;
    try {
        // The features interface's API root, which may have a path ("https://host/ogcapi/v0").
        const char* environment = std::getenv(kServiceEnvironmentVariable);
        root = resolveServiceBaseAddress(options.service.value_or(""), environment ? environment : "", "",
                                         ServiceInterface::Features);
    } catch (const HostError& e) {
        // An address that cannot be used is the user's to mend, so it is reported as a usage
        // error.
        throw UsageError(e.description());
    }
    if (root.empty()) throw UsageError(kServiceNotSetMessage);

    const OpenOptionsScope openOptions(o);
    HostSession host(o.source, std::nullopt);
    const auto view = probeGageLayerDialog(host, o);
    // Filled in by gagesOfLayer; the heading of the text output uses it to say whether the
    // selected features or every feature were listed.
    bool selected = false;
    const std::vector<GageOfLayer> gages = gagesOfLayer(host, o, view, selected);

    // Must come before the settings below, which are process-wide and are put back when this scope
    // ends.
    ServicesScope services;
    platform::network::installQtWebBrowser();
    setServiceBaseAddress(root);
    // An unset variable leaves the key alone. A refused key ends the command before any request,
    // with the variable's name in front of the message.
    if (const char* key = std::getenv(kApiKeyEnvironmentVariable)) {
        try {
            setServiceApiKey(key);
        } catch (const HostError& e) {
            throw UsageError(std::string(kApiKeyEnvironmentVariable) + ": " + e.description());
        }
    }
    PageFetcher fetcher(platform::scripted::processEventsUntil);
    std::vector<GageSeries> listed;
    int failed = 0;
    for (const GageOfLayer& gage : gages) {
        // Gages with a reason to be skipped are left out altogether: they appear in neither output
        // and do not count as failed.
        if (!gage.skipped.empty()) continue;
        GageSeries entry{gage, {}, {}};
        // The try is inside the loop over the gages, so a HostError costs only this gage and the
        // next ones are still asked.
        try {
            // The agency and the number are passed apart here, but joined for reading the page:
            // site 01646500 becomes "USGS-01646500".
            std::string url = gageSeriesUrl(root, "USGS", gage.site);
            // Follows the next links until a page has none. The limit of 100 pages ends the loop
            // even if the service keeps giving links.
            for (int pages = 0; !url.empty() && pages < 100; ++pages) {
                GageSeriesPage page = readGageSeriesPage(fetcher.fetch(url), url, "USGS-" + gage.site);
                entry.series.insert(entry.series.end(), page.series.begin(), page.series.end());
                url = page.next;
            }
        } catch (const HostError& e) {
            entry.failure = e.description();
            ++failed;
        }
        listed.push_back(std::move(entry));
    }

    if (o.json) {
        Json doc;
        doc["source"] = o.source;
        doc["layer"] = view.layer;
        doc["service"] = root;
        Json list = Json::array();
        for (const auto& g : listed) {
            Json j;
            j["siteNumber"] = g.gage.site;
            // The ID is held as text but written as a number; stoll throws if the text does not
            // begin with one.
            j["featureId"] = std::stoll(g.gage.id);
            j["failure"] = textOrNull(g.failure);
            Json series = Json::array();
            for (const auto& s : g.series)
                series.push_back({{"parameterCode", s.parameterCode}, {"parameterName", s.parameterName},
                                  {"statisticCode", s.statisticCode}, {"statistic", statisticName(s.statisticCode)},
                                  {"unit", s.unit}, {"begin", textOrNull(s.begin)}, {"end", textOrNull(s.end)}});
            j["series"] = series;
            list.push_back(j);
        }
        doc["gages"] = list;
        out << doc.dump(2) << "\n";
    } else {
        out << "Gage layer: " << view.layer << " (site number " << view.siteField << ", feature ID " << view.idField
            << (selected ? "; the selected features" : "; every feature") << "), service " << root << "\n";
        TextTable table({"SITE NUMBER", "FEATURE ID", "PARAMETER", "NAME", "STATISTIC", "UNIT", "BEGIN", "END"});
        for (const auto& g : listed) {
            // A failed gage gets a row of its own, so it cannot be mistaken for one without
            // series. Series read before the failure follow in the loop below.
            if (!g.failure.empty()) table.addRow({g.gage.site, g.gage.id, "-", "failed: " + escapeControls(g.failure)});
            if (g.failure.empty() && g.series.empty()) table.addRow({g.gage.site, g.gage.id, "-", "no daily series"});
            // Text from the service is escaped before it reaches the terminal. The statistic shows
            // code and name, so a code outside the known list, say 00099, appears as "00099
            // 00099".
            for (const auto& s : g.series)
                table.addRow({g.gage.site, g.gage.id, escapeControls(s.parameterCode), escapeControls(s.parameterName),
                              escapeControls(s.statisticCode + " " + statisticName(s.statisticCode)),
                              escapeControls(s.unit), escapeControls(s.begin), escapeControls(s.end)});
        }
        table.print(out);
    }
    // Goes to err, so JSON on out stays parseable.
    if (failed) err << "durv: the series of " << failed << " gage" << (failed == 1 ? "" : "s") << " could not be had\n";
    // One failed gage is enough for the warning status, although the listing has been printed in
    // full.
    return failed ? kExitWarning : kExitSuccess;
}

}  // namespace

// Adds --service to the shared gage layer options; readSeriesOptions fetches it by the same name,
// "service", so the two must change together.
CommandEntry seriesCommand() {
    options::OptionGroup group = withOpenOptions(gageLayerOptions());
    group.options.push_back({"service", "URL",
                             "the data service's OGC API - Features root, http or https, with its path if it has "
                             "one (https://host/ogcapi/v0); default: the environment variable DURV_SERVICE"});
    return CommandEntry::make(
        listingDeclaration("series", "list the daily series each gage of the layer offers at the service",
                           "Asks the service's time-series-metadata collection, for each gage a run would visit, "
                           "which daily series it has: parameter code and name, statistic, unit, and the first and "
                           "last day of its record. The codes are those the parameter and statistic options of durv run take. "
                           "Exit status 3 when the list of some gage could not be had.",
                           {mapArgument()}, group),
        readSeriesOptions, handleSeries);
}

}  // namespace durv::cli
