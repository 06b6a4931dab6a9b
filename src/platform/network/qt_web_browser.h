// The embedded browser of the download window on Qt Network: GET with redirects followed
// within http and https, stop, the ready state and progress notifications; select-all and
// copy put the page's lines, each ended by CR LF, on the in-process clipboard; the status,
// Retry-After and the kind of a network failure for the callers that try again. All browsers
// share one QNetworkAccessManager, so connections to the service stay open between gages.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>
#include <QNetworkReply>
#include <QTimer>

#include "toolkit/browser.h"

class QNetworkAccessManager;

namespace durv::platform::network {

// Limits a run left alone needs. A page beyond either is given up like Cancel Current Gage:
// the browser reports a failure and captures nothing.
struct WebLimits {
    std::int64_t maxPageBytes = std::int64_t{256} << 20;
    // From navigation to the complete page; none: the page may take as long as it takes.
    std::optional<std::chrono::milliseconds> timeout;
};

// One page as the browser fetched it, for a program that shows its requests (durv --verbose).
struct RequestLogEntry {
    std::string url;
    int status = 0;            // the HTTP status; 0 when no answer came
    std::int64_t bytes = 0;    // the page's bytes as received (after decoding)
    std::chrono::milliseconds elapsed{0};
    std::string failure;       // why the page was given up; empty when it completed
    // What the answer said of the service's request quota (X-RateLimit-Remaining and
    // X-RateLimit-Limit), when it said.
    std::optional<std::int64_t> quotaRemaining, quotaLimit;
};

// Called with every page that completed or failed; empty: none. Process-wide, like the
// browser factory. Returns the log set before.
using RequestLog = std::function<void(const RequestLogEntry&)>;
RequestLog setRequestLog(RequestLog log);

class QtWebBrowser final : public ui::IWebBrowser {
public:
    QtWebBrowser(QNetworkAccessManager& network, WebLimits limits);
    ~QtWebBrowser() override;

    void navigate(const std::string& url) override;
    // Abandons the page under way; nothing more is notified for it.
    void stop() override;
    int readyState() const override { return readyState_; }
    void execWB(int command, int option) override;
    void setRequestHeader(const std::string& name, const std::string& value) override;
    int httpStatus() const override { return httpStatus_; }
    std::string errorPageSender() const override { return errorPageSender_; }
    std::string retryAfter() const override { return retryAfter_; }
    ui::NavigateFailure failure() const override { return failure_; }
    std::string responseHeader(const std::string& name) const override;
    void holdCompressedPage(bool hold) override;

private:
    struct ReplyDeleter {
        void operator()(QNetworkReply* reply) const;
    };

    void onMetaData();
    void onReadyRead();
    void onFinished();
    void completePage();  // decodes the body that has all arrived and completes (or fails)
    void fail(const QString& description, ui::NavigateFailure kind = ui::NavigateFailure::Other);
    void abandon();
    void logRequest(const std::string& failure);
    // Tells the request watch that the request under way has its answer (or none).
    void settle(int status);

    QPointer<QNetworkAccessManager> network_;
    WebLimits limits_;
    // Owns every connection to the page under way: dropping it disconnects them all.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply_;
    QTimer timeout_;
    // The page as it arrived, in the pieces Qt handed over: joined only once, into the copied
    // text, so that a large page is held about once.
    std::vector<QByteArray> body_;
    std::int64_t bodyBytes_ = 0;
    // Shared with the clipboard by the copy command.
    std::shared_ptr<const std::string> pageText_;
    std::map<QByteArray, QByteArray> headers_;
    bool holdCompressed_ = false;  // see holdCompressedPage()
    bool heldComplete_ = false;    // a compressed page has all arrived and waits for the hold to end
    bool answered_ = false;  // the answer's headers have arrived
    int httpStatus_ = 0;
    std::string errorPageSender_;  // see errorPageSender()
    std::string retryAfter_;
    QList<QNetworkReply::RawHeaderPair> answerHeaders_;  // of the page last completed
    std::string watchedUrl_;
    bool watched_ = false;  // the request watch was told this request went out, not yet settled
    ui::NavigateFailure failure_ = ui::NavigateFailure::Other;
    std::string url_;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point finished_{};  // when the transfer ended (a held page waits after it)
    bool selected_ = false;
    int readyState_ = ui::READYSTATE_UNINITIALIZED;
};

// Installs the Qt browser as the toolkit's browser factory, and the Qt timer for the waits
// between tries. Needs a QCoreApplication, which owns the shared QNetworkAccessManager; call
// again to change the limits.
void installQtWebBrowser(WebLimits limits = {});

// Requests go through proxies by curl's rules (http_proxy, https_proxy, all_proxy, no_proxy;
// see proxy_rules.h). A proxy set here ("http://proxy.example:3128", as a program's settings
// keep it) stands for the first three; empty: the environment decides.
void setConfiguredProxy(std::string proxy);

}  // namespace durv::platform::network
