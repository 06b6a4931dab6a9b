// Discovery of an OGC API – Features server.
#include "retrieval/features_discovery.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "gis/error.h"
#include "retrieval/feature_checks.h"
#include "retrieval/page_links.h"

namespace durv {

namespace {

using nlohmann::json;

// The name must equal the one itemsUrl() in discharge_url.cpp writes into the query, as the checks
// here decide whether that filter will work.
constexpr const char* kSiteProperty = "monitoring_location_id";

// Thrown by document() so that a cancelled fetch leaves from any depth of the discovery;
// discoverFeaturesApi() turns it into nullopt.
struct Cancelled {};

// Not caught in discoverFeaturesApi(), so the message reaches its caller as a HostError.
[[noreturn]] void unusable(const std::string& why) { throw HostError(err::InvalidArgument, why); }

// A value that is no object, a missing member and a member that is not a string all give an empty
// text, so callers need one test for the three.
std::string textOf(const json& object, const char* name) {
    if (!object.is_object()) return {};
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Status 0 stands for a fetch without an HTTP answer; the fetcher's own failure text is then used
// if there is one.
std::string statusWords(const FetchedDocument& d) {
    if (d.status == 0) return d.failure.empty() ? "no answer" : d.failure;
    return "HTTP " + std::to_string(d.status);
}

// One discovery of one server. run() goes from the landing page to the conformance list, the
// collection, its queryables and the OpenAPI document, taking each address from the links of a
// document read before, or from a standard path where no link is given. The steps fill out_ as
// they go and share lastWords_, which tells how the latest fetch went. A server that cannot serve
// the collection by site ends the run by an exception.
class Discovery {
public:
    Discovery(std::string root, const SeriesChoice& series, const DocumentFetcher& fetch)
        : root_(std::move(root)), collection_(collectionName(series.collection)), fetch_(fetch) {}

    // Moves out_ away at its end, so an object is good for one call.
    FeaturesDiscovery run() {
        // The root as given, and with a closing "/": servers answer one or the other (QGIS
        // Server "…/wfs3" only); a root without a path is "/".
        const bool hasPath = root_.find('/', root_.find("://") + 3) != std::string::npos;
        std::string landingUrl = hasPath ? root_ : root_ + "/";
        json landing = document(landingUrl);
        if (hasPath && (!landing.is_object() || !landing.contains("links"))) {
            // document() overwrites lastWords_. If the second try fails too, the message should
            // tell what the address as given answered, so those words are put back.
            const std::string firstWords = lastWords_;
            landingUrl = root_ + "/";
            landing = document(landingUrl);
            if (!landing.is_object() || !landing.contains("links")) lastWords_ = firstWords;
        }
        if (!landing.is_object() || !landing.contains("links"))
            unusable("The data service at " + root_ + " did not answer with the landing page of an OGC API (" + lastWords_ +
                     "). Give the features interface's API root as the service address, for example "
                     "https://host/ogcapi/v0.");
        const std::string collectionsUrl = linkOf(landing, "data", landingUrl, root_ + "/collections");
        // Whether f=json is sent follows the server's own habit: its link to the collections
        // either carries it or does not. The empty fallback makes a missing link count as no.
        formatParameter_ = linkOf(landing, "data", landingUrl, "").find("f=json") != std::string::npos;
        // Adds a finding only; a server that declares nothing is not refused for it.
        conformance(linkOf(landing, "conformance", landingUrl, root_ + "/conformance"));

        // The collection's name goes before the query: "collections?f=json" becomes
        // "collections/<name>?f=json".
        const auto query = collectionsUrl.find('?');
        const std::string collectionUrl = collectionsUrl.substr(0, query) + "/" + collection_ +
                                          (query == std::string::npos ? std::string() : collectionsUrl.substr(query));
        const json collection = document(collectionUrl);
        // A null document gives an empty id and fails here too. noCollection() does not return, so
        // the steps below can rely on a collection object.
        if (!collection.is_object() || textOf(collection, "id") != collection_) noCollection(collectionsUrl);
        out_.form.itemsUrl = linkOf(collection, "items", collectionUrl,
                                    collectionUrl.substr(0, collectionUrl.find('?')) + "/items");
        // The query of an items link (f=json, mostly) is sent as the server wrote it.
        queryables(linkOf(collection, "http://www.opengis.net/def/rel/ogc/1.0/queryables", collectionUrl,
                          linkOf(collection, "queryables", collectionUrl,
                                 collectionUrl.substr(0, collectionUrl.find('?')) + "/queryables")));
        // Must come after queryables(): it reads queryablesKnown_ to decide whether the site
        // filter still has to be checked.
        openApi(linkOf(landing, "service-desc", landingUrl, ""));
        out_.form.formatParameter = formatParameter_;
        // Put in front, since the steps before have already added their findings while the items
        // address became known only later.
        out_.findings.insert(out_.findings.begin(), "features interface at " + root_ + ": collection " + collection_ +
                                                       ", items at " + out_.form.itemsUrl);
        return std::move(out_);
    }

private:
    // The document as JSON; null when it did not come or is not JSON (lastWords_ says why).
    json document(const std::string& url) {
        // Every fetch of the discovery passes here, so cancellation and lastWords_ are handled in
        // one place.
        const FetchedDocument d = fetch_(url);
        // Tested before the status, so that a cancelled fetch is not reported as a server that
        // failed.
        if (d.cancelled) throw Cancelled{};
        // Set on success as well. A caller that wants these words must use them before the next
        // fetch replaces them.
        lastWords_ = statusWords(d);
        if (d.status < 200 || d.status >= 300) return nullptr;
        // With exceptions turned off, text that is not JSON comes back as a discarded value, such
        // as an HTML page sent with status 200.
        json parsed = json::parse(d.text, nullptr, false);
        if (parsed.is_discarded()) {
            lastWords_ = "HTTP " + std::to_string(d.status) + ", not JSON";
            return nullptr;
        }
        return parsed;
    }

    // The href of the first link with `rel` (a JSON one first), resolved; else `fallback`.
    static std::string linkOf(const json& doc, const std::string& rel, const std::string& docUrl,
                              const std::string& fallback) {
        if (!doc.is_object() || !doc.contains("links") || !doc["links"].is_array()) return fallback;
        std::string found;
        for (const json& link : doc["links"]) {
            if (textOf(link, "rel") != rel) continue;
            const std::string type = textOf(link, "type");
            // The href may be relative, so it is resolved against the address of the document that
            // holds it; a link that resolves to nothing is passed over.
            const std::string href = resolvePageLink(docUrl, textOf(link, "href"));
            if (href.empty()) continue;
            // A JSON type, "application/geo+json" too, or no type at all ends the search. Of the
            // other types the first is remembered, so an HTML link listed before a JSON one does
            // not win.
            if (type.empty() || type.find("json") != std::string::npos) return href;
            if (found.empty()) found = href;
        }
        return found.empty() ? fallback : found;
    }

    void conformance(const std::string& url) {
        const json doc = document(url);
        std::vector<std::string> classes;
        if (doc.is_object() && doc.contains("conformsTo") && doc["conformsTo"].is_array())
            for (const json& c : doc["conformsTo"])
                if (c.is_string()) classes.push_back(c.get<std::string>());
        // The classes are long URIs, so a telling part of each is looked for instead of the whole.
        const auto has = [&](const char* part) {
            return std::any_of(classes.begin(), classes.end(), [&](const std::string& c) { return c.find(part) != std::string::npos; });
        };
        if (classes.empty())
            out_.findings.push_back("conformance: not declared (" + lastWords_ + ")");
        else
            out_.findings.push_back(std::string("conformance: ") + (has("ogcapi-features-1/1.0/conf/core") ? "Features core" : "no Features core") +
                                    (has("conf/geojson") ? ", GeoJSON" : "") + (has("conf/oas30") ? ", OpenAPI 3.0" : "") +
                                    (has("conf/queryables") ? ", queryables" : ""));
    }

    [[noreturn]] void noCollection(const std::string& collectionsUrl) {
        // Fetched just to make the message helpful. From here lastWords_ speaks of the list, no
        // longer of the collection that was missing.
        const json list = document(collectionsUrl);
        std::vector<std::string> ids;
        if (list.is_object() && list.contains("collections") && list["collections"].is_array())
            for (const json& c : list["collections"])
                if (const std::string id = textOf(c, "id"); !id.empty()) ids.push_back(pageWords(id, 80));
        std::string offers;
        // At most 30 names are shown, and the "…" below marks that there were more.
        for (std::size_t i = 0; i < ids.size() && i < 30; ++i) offers += (i ? ", " : "") + ids[i];
        if (ids.size() > 30) offers += ", …";
        unusable("The data service at " + root_ + " has no collection \"" + collection_ + "\"; " +
                 (ids.empty() ? "it lists no collections (" + lastWords_ + ")" : "it offers " + offers) +
                 ". Check the service address: it must be the API root of the water data service's features interface.");
    }

    void queryables(const std::string& url) {
        const json doc = document(url);
        if (!doc.is_object() || !doc.contains("properties") || !doc["properties"].is_object()) {
            // Not an error: openApi() may still find the site filter, and FeatureCheck refuses a
            // feature that names another site.
            out_.findings.push_back("queryables: not offered (" + lastWords_ + "); every feature's site is checked");
            return;
        }
        // Set once a list was read, which spares openApi() its own check for the site filter.
        queryablesKnown_ = true;
        std::string names;
        for (const auto& [name, schema] : doc["properties"].items()) names += (names.empty() ? "" : ", ") + pageWords(name, 60);
        out_.findings.push_back("queryables: " + names);
        if (!doc["properties"].contains(kSiteProperty)) cannotFilterBySite("its queryables do not list");
    }

    // `source` is the start of a clause that the property's name completes, as in "its queryables
    // do not list monitoring_location_id".
    [[noreturn]] void cannotFilterBySite(const std::string& source) {
        unusable("The data service at " + root_ + " cannot filter its collection \"" + collection_ + "\" by site: " +
                 source + " " + kSiteProperty + ", so every gage would download the whole collection. "
                 "Ask the service's keeper to publish " + kSiteProperty + ", or use the rdb interface.");
    }

    // The parameters of the items operation: name -> schema (with $ref to components resolved).
    std::map<std::string, json> itemsParameters(const json& api, const std::string& collection) {
        // An empty map stands for no usable document and for no items operation alike; openApi()
        // then keeps its defaults.
        std::map<std::string, json> out;
        if (!api.is_object() || !api.contains("paths") || !api["paths"].is_object()) return out;
        const json* operation = nullptr;
        for (const auto& [path, item] : api["paths"].items()) {
            // 19 is the length of "/collections/" (13) plus "/items" (6). The end of the path is
            // compared, so a prefix such as "/ogcapi/v0" does not matter.
            const bool ours = path.size() >= collection.size() + 19 &&
                              path.compare(path.size() - (collection.size() + 19), collection.size() + 19,
                                           "/collections/" + collection + "/items") == 0;
            // A templated path that serves all collections, like
            // "/collections/{collectionId}/items".
            const bool generic = path.size() >= 6 && path.compare(path.size() - 6, 6, "/items") == 0 &&
                                 path.find("/collections/{") != std::string::npos;
            // The collection's own path replaces a templated one found earlier, while a templated
            // one is taken only when nothing was found yet. The pointer is into `api`, which has
            // to outlive it.
            if ((ours || (generic && !operation)) && item.is_object() && item.contains("get")) operation = &item["get"];
            if (ours && operation) collectionPathFound_ = true;
            if (ours) break;
        }
        if (!operation || !operation->contains("parameters") || !(*operation)["parameters"].is_array()) return out;
        // A copy, because a reference is replaced by its target below and `api` is const.
        for (json p : (*operation)["parameters"]) {
            const std::string ref = textOf(p, "$ref");
            // References within the document are followed. One to elsewhere leaves an entry
            // without a name, which is dropped further down.
            if (ref.rfind("#/", 0) == 0) {
                const json* target = &api;
                std::size_t at = 2;
                // Walks one key at a time: "#/components/parameters/limit" starts after "#/" and
                // steps through "components", "parameters" and "limit". A key that is not there
                // makes target null and ends the walk.
                while (target && at <= ref.size()) {
                    const auto slash = ref.find('/', at);
                    const std::string key = ref.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
                    target = target->is_object() && target->contains(key) ? &(*target)[key] : nullptr;
                    if (slash == std::string::npos) break;
                    at = slash + 1;
                }
                if (!target) continue;
                p = *target;
            }
            const std::string name = textOf(p, "name");
            // Path and header parameters are left out. A missing schema becomes an empty object,
            // so that its members can be looked up without a test.
            if (!name.empty() && textOf(p, "in") == "query") out[name] = p.contains("schema") ? p["schema"] : json::object();
        }
        return out;
    }

    void openApi(const std::string& url) {
        FeaturesRequestForm& form = out_.form;
        form.periodParameter = "datetime";  // the standard's, unless the server says otherwise
        // Without a link nothing is fetched, and lastWords_ still belongs to an earlier document;
        // the finding below therefore says "not linked" in its place.
        const json api = url.empty() ? json(nullptr) : document(url);
        const auto parameters = itemsParameters(api, collection_);
        if (parameters.empty()) {
            out_.findings.push_back("OpenAPI document: " + (url.empty() ? std::string("not linked") : lastWords_ + ", no items parameters") +
                                    "; period by datetime, pages of " + std::to_string(form.limit));
            return;
        }
        // The standard's datetime where the server declares it. Else the service's own time,
        // which takes a period; a property filter named time (a date) takes one day only.
        if (const auto t = parameters.find("time"); t != parameters.end() && !parameters.count("datetime")) {
            // A schema without a format gives an empty text here and counts as the service's own
            // time; with "date" or "date-time" the period stays with datetime.
            const std::string format = textOf(t->second, "format");
            if (format != "date" && format != "date-time") form.periodParameter = "time";
        }
        // Without queryables, the collection's own items operation lists the properties it filters by.
        if (!queryablesKnown_ && collectionPathFound_ && !parameters.count(kSiteProperty)) cannotFilterBySite("its API document does not list");
        if (const auto l = parameters.find("limit"); l != parameters.end() && l->second.is_object()) {
            const auto m = l->second.find("maximum");
            // The maximum may be written as an integer or as 1e4, so it is read as a double; one
            // below 1 is ignored.
            if (m != l->second.end() && m->is_number() && m->get<double>() >= 1) {
                // Capped before the cast, because converting a double beyond the range of int is
                // undefined.
                form.largestLimit = static_cast<int>(std::min(m->get<double>(), 1e9));
                // Only ever lowers the page size: from 10000, a maximum of 1000 gives 1000, and
                // one of 50000 leaves 10000.
                form.limit = std::min(form.limit, *form.largestLimit);
            }
        }
        // These two are sent only where the server declares them, since a server may refuse a
        // parameter it does not know.
        form.skipGeometry = parameters.count("skipGeometry") > 0;
        form.properties = parameters.count("properties") > 0;
        out_.findings.push_back("OpenAPI document: period by " + form.periodParameter + "; pages of " +
                                std::to_string(form.limit) +
                                (form.largestLimit ? " (the server allows " + std::to_string(*form.largestLimit) + ")" : "") +
                                "; skipGeometry " + (form.skipGeometry ? "sent" : "not offered") + "; properties " +
                                (form.properties ? "sent" : "not offered"));
    }

    // Paths are joined to it with a leading "/", so it is expected without a closing one.
    std::string root_;
    std::string collection_;
    // Held by reference: the fetcher must live until run() returns.
    const DocumentFetcher& fetch_;
    FeaturesDiscovery out_;
    std::string lastWords_;
    bool formatParameter_ = false;
    bool queryablesKnown_ = false;
    bool collectionPathFound_ = false;  // the API document has the collection's own items operation
};

}  // namespace

// nullopt means that a fetch was cancelled and nothing else; an unusable server is told by the
// HostError that passes through.
std::optional<FeaturesDiscovery> discoverFeaturesApi(const std::string& apiRoot, const SeriesChoice& series,
                                                     const DocumentFetcher& fetch) {
    try {
        return Discovery(apiRoot, series, fetch).run();
    } catch (const Cancelled&) {
        return std::nullopt;
    }
}

}  // namespace durv
