// The Qt Network browser.
#include "platform/network/qt_web_browser.h"

#include <algorithm>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <utility>

#include "gis/error.h"
#include "platform/network/content_decoding.h"
#include "platform/network/error_page_sender.h"
#include "platform/network/page_text.h"
#include "platform/network/page_text_spare.h"
#include "platform/network/proxy_rules.h"
#include "platform/network/qt_timer.h"
#include "toolkit/clipboard.h"

namespace durv::platform::network {

namespace {

constexpr int kMaxRedirects = 10;
// What Qt's network thread may read ahead of us. Without a bound it reads a fast endless page
// far faster than it is taken in, the backlog grows without end, and an abort reaches the
// connection only after it: the socket stays open and the next gages' requests wait behind it.
constexpr qint64 kReadAheadBytes = qint64{1} << 20;

bool isWebScheme(const QUrl& url) { return url.scheme() == "http" || url.scheme() == "https"; }

// An answer whose transfer completed with an HTTP error status is a page like any other (the
// browser shows the service's error page). Failures of the connection or the transfer are
// not: they carry Qt's network, proxy and protocol error codes.
bool isCompleteErrorPage(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 400) return false;
    switch (reply.error()) {
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolFailure:
            return false;
        default:
            return reply.error() >= QNetworkReply::ContentAccessDenied;
    }
}

std::string& configuredProxy() {
    static std::string proxy;
    return proxy;
}

// The proxy of a request by curl's rules, or none; throws std::invalid_argument for a proxy
// text that cannot be used.
std::optional<ProxyAddress> proxyOf(const QUrl& url) {
    return proxyFor(ProxyEnvironment::fromProcess(), configuredProxy(), url.scheme().toStdString(),
                    url.host().toStdString());
}

// Qt asks it for every connection; the rules are curl's, not Qt's own reading of the system.
class CurlRulesProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        try {
            const auto proxy = proxyOf(query.url());
            if (!proxy) return {QNetworkProxy(QNetworkProxy::NoProxy)};
            return {QNetworkProxy(proxy->kind == ProxyAddress::Kind::Socks5 ? QNetworkProxy::Socks5Proxy
                                                                            : QNetworkProxy::HttpProxy,
                                  QString::fromStdString(proxy->host), static_cast<quint16>(proxy->port),
                                  QString::fromStdString(proxy->user), QString::fromStdString(proxy->password))};
        } catch (const std::invalid_argument&) {
            // navigate() refuses such a request before it is sent.
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        }
    }
};

ui::NavigateFailure failureKind(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError: return ui::NavigateFailure::ConnectionRefused;
        case QNetworkReply::RemoteHostClosedError: return ui::NavigateFailure::ConnectionClosed;
        default: return ui::NavigateFailure::Other;
    }
}

bool isProxyError(QNetworkReply::NetworkError error) {
    return error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError;
}

// What failed, in words that name who failed: the proxy when it was the proxy, and why a
// redirect was not followed.
QString failureText(const QNetworkReply& reply, bool ownHeaders) {
    if (reply.error() == QNetworkReply::InsecureRedirectError) {
        const QString target = QString::fromUtf8(reply.rawHeader("Location"));
        if (ownHeaders)
            return "The service redirected to another address (" + target +
                   "), which is not followed while an API key is set: the key goes to the service's own address only.";
        return "The service redirected to a less safe address (" + target + ", from https to http), which is not followed.";
    }
    // Through a proxy, the connection is the proxy's: a refused or unknown host is the proxy.
    std::optional<ProxyAddress> proxy;
    try {
        proxy = proxyOf(reply.url());
    } catch (const std::invalid_argument&) {
    }
    const bool proxyConnection = proxy && (reply.error() == QNetworkReply::ConnectionRefusedError ||
                                           reply.error() == QNetworkReply::HostNotFoundError);
    if (isProxyError(reply.error()) || proxyConnection) {
        const std::string name = proxy ? "the proxy " + proxy->host + ":" + std::to_string(proxy->port) : "the proxy";
        return QString::fromStdString("The request failed at " + name + ", not at the service: ") + reply.errorString();
    }
    return reply.errorString();
}

// Who sent the error page of a request that went through an HTTP proxy (empty: the service).
// An https page comes through the proxy's tunnel, end to end from the service.
std::string senderOfErrorPage(const QNetworkReply& reply) {
    if (reply.url().scheme() != "http") return {};
    std::optional<ProxyAddress> proxy;
    try {
        proxy = proxyOf(reply.url());
    } catch (const std::invalid_argument&) {
    }
    if (!proxy || proxy->kind != ProxyAddress::Kind::Http) return {};
    return errorPageSender(*proxy, [&reply](const char* name) { return reply.rawHeader(name).toStdString(); });
}

std::function<void(const RequestLogEntry&)>& requestLog() {
    static std::function<void(const RequestLogEntry&)> log;
    return log;
}

std::optional<std::int64_t> headerNumber(const QNetworkReply& reply, const char* name) {
    bool ok = false;
    const qlonglong n = reply.rawHeader(name).trimmed().toLongLong(&ok);
    if (!ok || n < 0) return std::nullopt;
    return n;
}

QString limitText(std::int64_t bytes) {
    if (bytes % (1 << 20) == 0) return QString::number(bytes >> 20) + " MiB";
    return QString::number(bytes) + " bytes";
}

}  // namespace

RequestLog setRequestLog(RequestLog log) { return std::exchange(requestLog(), std::move(log)); }

void QtWebBrowser::logRequest(const std::string& failure) {
    if (!requestLog() || url_.empty()) return;
    RequestLogEntry entry;
    entry.url = url_;
    if (reply_) entry.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply_) {
        entry.quotaRemaining = headerNumber(*reply_, "X-RateLimit-Remaining");
        entry.quotaLimit = headerNumber(*reply_, "X-RateLimit-Limit");
    }
    entry.bytes = bodyBytes_;
    const auto end = finished_ != std::chrono::steady_clock::time_point{} ? finished_ : std::chrono::steady_clock::now();
    entry.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - started_);
    entry.failure = failure;
    url_.clear();  // one entry per page
    requestLog()(entry);
}

void QtWebBrowser::ReplyDeleter::operator()(QNetworkReply* reply) const {
    if (reply->isRunning()) reply->abort();
    reply->deleteLater();
}

QtWebBrowser::QtWebBrowser(QNetworkAccessManager& network, WebLimits limits)
    : network_(&network), limits_(limits) {
    timeout_.setSingleShot(true);
    QObject::connect(&timeout_, &QTimer::timeout, [this] {
        // Only a service that never answered may be asked again; a page that stalls midway would.
        fail(QString("The page did not complete within %1 seconds.")
                 .arg(static_cast<double>(limits_.timeout->count()) / 1000.0),
             answered_ ? ui::NavigateFailure::Other : ui::NavigateFailure::NoAnswer);
    });
}

QtWebBrowser::~QtWebBrowser() { abandon(); }

void QtWebBrowser::settle(int status) {
    if (!watched_) return;
    watched_ = false;
    const std::string url = std::move(watchedUrl_);
    const auto& watch = ui::requestWatch();
    if (!watch.settled) return;
    if (status == 0 || !reply_) return watch.settled(url, 0, [](const std::string&) { return std::string(); });
    QNetworkReply* reply = reply_.get();
    watch.settled(url, status, [reply](const std::string& name) {
        return reply->rawHeader(QByteArray::fromStdString(name)).trimmed().toStdString();
    });
}

std::string QtWebBrowser::responseHeader(const std::string& name) const {
    const QByteArray wanted = QByteArray::fromStdString(name);
    for (const auto& [key, value] : answerHeaders_)
        if (key.compare(wanted, Qt::CaseInsensitive) == 0) return value.trimmed().toStdString();
    return {};
}

void QtWebBrowser::abandon() {
    settle(0);  // a request that ends without an answer
    timeout_.stop();
    context_.reset();  // before the abort: it would notify
    reply_.reset();
    body_.clear();
    bodyBytes_ = 0;
    heldComplete_ = false;
}

void QtWebBrowser::navigate(const std::string& url) {
    abandon();
    pageText_.reset();
    selected_ = false;
    answered_ = false;
    httpStatus_ = 0;
    errorPageSender_.clear();
    retryAfter_.clear();
    answerHeaders_.clear();
    failure_ = ui::NavigateFailure::Other;
    readyState_ = ui::READYSTATE_LOADING;
    context_ = std::make_unique<QObject>();
    url_ = url;
    started_ = std::chrono::steady_clock::now();
    finished_ = {};

    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid() || !isWebScheme(target) || !network_) {
        // Reported once the window waits, like every other failure of a page.
        const QString why = network_ ? "The address is not a web address: " + QString::fromStdString(url)
                                     : QString("The network service is no longer available.");
        QMetaObject::invokeMethod(context_.get(), [this, why] { fail(why); }, Qt::QueuedConnection);
        return;
    }

    try {
        proxyOf(target);
    } catch (const std::invalid_argument& e) {
        // Never around a proxy the user set: the request fails, saying why.
        const QString why = QString("The proxy cannot be used: ") + e.what() + ".";
        QMetaObject::invokeMethod(context_.get(), [this, why] { fail(why); }, Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(target);
    // Qt follows redirects to http and https only, and never from https down to http.
    // A header of the caller's own (an API key) never goes to another host: only redirects within
    // the same scheme, host and port are followed while one is set. Accept tells no secret.
    const bool ownHeader = std::any_of(headers_.begin(), headers_.end(),
                                       [](const auto& h) { return h.first.compare("Accept", Qt::CaseInsensitive) != 0; });
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, ownHeader ? QNetworkRequest::SameOriginRedirectPolicy
                                                                             : QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto& [name, value] : headers_) request.setRawHeader(name, value);
    // Compressed pages are asked for here and decompressed when they are complete
    // (content_decoding.h), not by Qt; the page size limit applies to the decompressed page.
    if (!request.hasRawHeader("Accept-Encoding")) request.setRawHeader("Accept-Encoding", kAcceptedEncodings);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    reply_.reset(network_->get(request));
    if (const auto& watch = ui::requestWatch(); watch.sent) {
        watched_ = true;
        watchedUrl_ = url;
        watch.sent(url);
    }
    QNetworkReply* reply = reply_.get();
    reply->setReadBufferSize(kReadAheadBytes);
    QObject* ctx = context_.get();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, ctx, [this] { onMetaData(); });
    QObject::connect(reply, &QNetworkReply::readyRead, ctx, [this] { onReadyRead(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, ctx, [this](qint64 received, qint64 total) {
        // Before the page is complete the ready state is "loading": the window only shows it.
        if (onProgressChange && total > 0 && received <= total) onProgressChange(received, total);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, ctx, [this] {
        if (onRequestSent) onRequestSent();
    });
    QObject::connect(reply, &QNetworkReply::finished, ctx, [this] { onFinished(); });
    if (limits_.timeout) timeout_.start(*limits_.timeout);
}

void QtWebBrowser::onMetaData() {
    answered_ = true;
    settle(reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // A compressed answer announces its compressed length; its page is checked as it arrives.
    if (length.isValid() && reply_->rawHeader("Content-Encoding").isEmpty() &&
        length.toLongLong() > limits_.maxPageBytes)
        fail("The page is larger than " + limitText(limits_.maxPageBytes) + ".");
}

void QtWebBrowser::onReadyRead() {
    if (bodyBytes_ + reply_->bytesAvailable() > limits_.maxPageBytes) {
        if (reply_->rawHeader("Content-Encoding").isEmpty())
            fail("The page is larger than " + limitText(limits_.maxPageBytes) + ".");
        else
            fail("The compressed page expanded beyond " + limitText(limits_.maxPageBytes) + ".");
        return;
    }
    QByteArray piece = reply_->readAll();
    if (piece.isEmpty()) return;
    bodyBytes_ += piece.size();
    body_.push_back(std::move(piece));
}

void QtWebBrowser::onFinished() {
    timeout_.stop();
    finished_ = std::chrono::steady_clock::now();
    if (reply_->error() != QNetworkReply::NoError && !isCompleteErrorPage(*reply_)) {
        fail(failureText(*reply_, !headers_.empty()), failureKind(reply_->error()));
        return;
    }
    httpStatus_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    errorPageSender_ = httpStatus_ >= 400 ? senderOfErrorPage(*reply_) : std::string();
    retryAfter_ = reply_->rawHeader("Retry-After").trimmed().toStdString();
    answerHeaders_ = reply_->rawHeaderPairs();
    settle(httpStatus_);  // an answer whose headers came with its end
    onReadyRead();
    if (!reply_) return;  // over the limit
    if (holdCompressed_ && !reply_->rawHeader("Content-Encoding").isEmpty()) {
        heldComplete_ = true;  // decompressed when the hold ends
        return;
    }
    completePage();
}

void QtWebBrowser::holdCompressedPage(bool hold) {
    holdCompressed_ = hold;
    if (hold || !heldComplete_) return;
    heldComplete_ = false;
    completePage();
}

void QtWebBrowser::completePage() {
    const QByteArray encoding = reply_->rawHeader("Content-Encoding");
    std::string decoded = encoding.isEmpty() ? std::string() : takeSparePageText();
    switch (decodeBody(encoding.toStdString(), body_, limits_.maxPageBytes,
                       2 + ui::kPageTextPadding, decoded)) {
        case Decoding::NotEncoded: {
            CopiedPageBuilder text;
            for (const QByteArray& piece : body_)
                text.measure(std::string_view(piece.constData(), static_cast<std::size_t>(piece.size())));
            for (QByteArray& piece : body_) {
                text.append(std::string_view(piece.constData(), static_cast<std::size_t>(piece.size())));
                piece = QByteArray();  // released as it is copied
            }
            pageText_ = std::make_shared<const std::string>(text.take());
            break;
        }
        case Decoding::Done:
            body_.clear();
            bodyBytes_ = static_cast<std::int64_t>(decoded.size());
            pageText_ = sharedPageText(copiedPageTextOf(std::move(decoded)));
            break;
        case Decoding::Damaged: return fail("The compressed page is damaged: it does not decompress.");
        case Decoding::TooLarge: return fail("The compressed page expanded beyond " + limitText(limits_.maxPageBytes) + ".");
    }
    logRequest({});
    const std::int64_t size = std::max<std::int64_t>(bodyBytes_, 1);  // an empty page still completes
    abandon();
    readyState_ = ui::READYSTATE_COMPLETE;
    if (onProgressChange) onProgressChange(size, size);  // last: the window may close on it
}

void QtWebBrowser::fail(const QString& description, ui::NavigateFailure kind) {
    logRequest(description.toStdString());
    abandon();
    failure_ = kind;
    readyState_ = ui::READYSTATE_UNINITIALIZED;
    pageText_.reset();
    if (onNavigateError) onNavigateError(description.toStdString());  // last: the window may close on it
}

void QtWebBrowser::stop() {
    abandon();
    if (readyState_ == ui::READYSTATE_LOADING) readyState_ = ui::READYSTATE_UNINITIALIZED;
}

void QtWebBrowser::setRequestHeader(const std::string& name, const std::string& value) {
    const QByteArray key = QByteArray::fromStdString(name);
    if (value.empty())
        headers_.erase(key);
    else
        headers_[key] = QByteArray::fromStdString(value);
}

void QtWebBrowser::execWB(int command, int /*option*/) {
    switch (command) {
        case ui::OLECMDID_SELECTALL:
            selected_ = readyState_ == ui::READYSTATE_COMPLETE;
            return;
        case ui::OLECMDID_COPY:
            if (selected_) ui::clipboard().setText(pageText_ ? pageText_ : std::make_shared<const std::string>());
            return;
        default:
            throw HostError(err::InvalidArgument, "The browser does not support command " + std::to_string(command) + ".");
    }
}

void installQtWebBrowser(WebLimits limits) {
    auto* app = QCoreApplication::instance();
    if (!app) throw HostError(err::ObjectNotSet, "The web browser needs the application object.");
    installQtTimer();  // the download window's waits between tries
    static QPointer<QNetworkAccessManager> network;
    if (!network) {
        network = new QNetworkAccessManager(app);  // owned by the application
        network->setProxyFactory(new CurlRulesProxyFactory);  // owned by the manager
    }
    ui::setDeferredCaller([app](std::function<void()> call) {
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    });
    ui::setBrowserFactory([limits, nam = network]() -> std::unique_ptr<ui::IWebBrowser> {
        if (!nam) throw HostError(err::ObjectNotSet, "The network service is no longer available.");
        return std::make_unique<QtWebBrowser>(*nam, limits);
    });
}

void setConfiguredProxy(std::string proxy) { configuredProxy() = std::move(proxy); }

}  // namespace durv::platform::network
