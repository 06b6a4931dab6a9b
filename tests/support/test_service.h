// The local test data service (tests/service/durv_service.py) as a test fixture: started on
// a free loopback port when constructed, stopped when destroyed. It answers the discharge
// requests from a folder of "<site_no>.rdb" pages, logs every request, and shows the faults
// of a real service on request.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace durv::test {

enum class ServiceFault {
    None,
    Status404,     // an error page with status 404 (HTML; JSON from the features interface)
    Status429,     // too many requests, with Retry-After (1 s unless given)
    Status500,
    Status502,
    Status503,
    Status504,
    Html,          // an HTML page with status 200 instead of rdb text
    Empty,         // status 200, empty body
    Truncate,      // the full length announced, half the body sent, connection closed
    Reset,         // the connection reset without an answer
    Stall,         // headers and the first line, then nothing until the fault is changed
    Chunked,       // the normal answer, chunked
    Gzip,          // the normal answer, gzip-encoded
    BrokenGzip,    // gzip-encoded with a corrupt stream
    Large,         // a valid rdb answer of largeSize bytes, chunked
    Endless,       // a valid rdb answer, chunked, that never ends
    GzipBomb,      // a small gzip-encoded answer that expands to largeSize bytes
    Redirect,      // 302 to another path on the service that answers normally
    RedirectFile,  // 302 to a file: URL
    RedirectHost,  // 302 to the same page on http://localhost:<port>: another host by name
    NextLoop,      // features interface: every page's next link points to the page itself
    NextEndless,   // features interface: next links to ever new cursors, the same features
    OtherUnit,     // features interface: the values in m^3/s
};

// How a fault applies beyond its kind.
struct FaultOptions {
    std::string site;                  // only this site's requests; empty: every site's
    std::int64_t largeSize = 300LL << 20;
    int times = -1;                    // the next `times` requests only, then none; -1: until changed
    std::string retryAfter;            // the Retry-After header ("date+N": an HTTP date N s ahead)
};

// How the features interface behaves as one server or another would (the defaults: as the
// real service). Its API is at "/" and at "/ogcapi/v0/" alike.
struct FeaturesServer {
    int largestLimit = 50000;            // a larger limit is a 400 that names limit
    std::string paging = "cursor";       // or "offset": the parameter next links page by
    std::string links = "absolute";      // or "path" ("/…"), "query" ("?…"), "items" ("items?…"),
                                         // "dotdot" ("../daily/items?…")
    std::string ignore;                  // filters not applied: "site,parameter,statistic,period"
    std::string hide;                    // properties not published, e.g. "monitoring_location_id"
    bool ownTime = true;                 // the service's own time parameter (else only datetime)
    bool skip = true;                    // skipGeometry and properties offered
    bool emptyPages = false;             // every other page empty, with a next link
    std::string numberMatched = "1";     // "0": none, "wrong": not the count
    bool lists = true;                   // monitoring_location_id takes a comma-separated list;
                                         // false: a list matches nothing (an empty answer)
    bool listsFirstOnly = false;         // of a list, only the first site is taken
};

// An answer of the service as a plain HTTP/1.1 client sees it (no decoding of any kind).
struct HttpAnswer {
    int status = 0;
    std::string head;  // status line and header lines, CR LF separated
    std::string body;  // everything after the head as received
};

class TestService {
public:
    // The fixture folder defaults to the tests' own pages (tests/service/fixtures).
    // `arguments` are more of the service's options: "--forward" makes it a forwarding proxy,
    // "--tls" CERT KEY an https service.
    explicit TestService(const std::filesystem::path& fixturesDir = defaultFixturesDir(),
                         std::vector<std::string> arguments = {});
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // "http://127.0.0.1:<port>" (https with --tls), without a closing "/".
    const std::string& baseUrl() const { return baseUrl_; }
    int port() const { return port_; }

    // The request targets received so far ("/durv/discharge?site_no=...",
    // "/collections/daily/items?..."), oldest first.
    std::vector<std::string> requests() const;
    // Waits until a request target holding `piece` has been received; false after `timeout`.
    bool waitForRequest(const std::string& piece, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // The number of TCP connections that carried discharge requests so far.
    int connections() const;
    // The large or endless answers the service is still sending (0 once every client that
    // gave one up has closed its connection), and how much body the last to end had sent.
    struct Streaming {
        int active = 0;
        std::int64_t lastSentBytes = 0;
    };
    Streaming streaming() const;

    // The fault applies to every discharge request, or only to one site's, until changed.
    void setFault(ServiceFault fault, const std::string& site = {}, std::int64_t largeSize = 300LL << 20);
    void setFault(ServiceFault fault, const FaultOptions& options);
    // The features interface's largest page and whether its pages carry numberMatched.
    void setPaging(int largestPage, bool numberMatched = true);
    // The features interface as another server would answer (FeaturesServer{} puts it back).
    void setFeaturesServer(const FeaturesServer& server);
    // The X-Api-Key header of each logged request, oldest first ("-" for none).
    std::vector<std::string> apiKeys() const;
    // Holds every discharge answer back this long before its first byte, as a distant
    // service does; requests under way at once wait side by side.
    void setDelay(std::chrono::milliseconds delay);
    // The most discharge requests that were under way at one time since the last reset.
    int inflightPeak() const;
    // The record changes as it does at the service over time: the provisional days up to
    // `approveUntil` ("YYYY-MM-DD", empty: none) come back approved with revised values, then
    // `addDays` provisional days follow the last one; for every site, or only `site`'s.
    void changeRecord(const std::string& approveUntil, int addDays, const std::string& site = {});
    // Back to the fixture pages as they are.
    void originalRecord();
    // A request budget of `limit` per API key and window of `windowSeconds`, as the real service
    // keeps; 0 turns it off. The answers' headers (X-RateLimit-*, Retry-After) count seconds.
    void setQuota(int limit, double windowSeconds = 3600);
    // Ends every key's window now, as if it had passed: the next request opens a new one.
    void openQuotaWindow();
    // The requests the quota counted and those it refused, over every key.
    struct QuotaCount {
        int counted = 0, refused = 0;
    };
    QuotaCount quotaCount() const;
    // The data requests answered and the bytes sent for them on the wire (status lines,
    // headers, bodies as sent: compressed when they were), since the last reset.
    struct Traffic {
        std::int64_t requests = 0, bytes = 0;
    };
    Traffic traffic() const;
    // Whether answers are gzip-compressed for a client that takes it (on, as at the real service).
    void setGzip(bool on);
    // Forgets the request log, the fault, the paging and features server, the delay, the quota and the in-flight peak (and
    // ends any stall); record changes stay.
    void reset();

    // One request on a connection of its own (not logged when it is a control request);
    // reads until the service closes the connection.
    HttpAnswer fetch(const std::string& method, const std::string& target, const std::string& body = {}) const;

    static std::filesystem::path defaultFixturesDir();

private:
    std::string control(const std::string& method, const std::string& path, const std::string& body = {}) const;

    pid_t pid_ = -1;
    int port_ = 0;
    std::string baseUrl_;
};

}  // namespace durv::test
