// The pool of pages fetched ahead, and the browser that takes them over.
#include "toolkit/page_prefetch.h"

#include <algorithm>
#include <map>

namespace durv::ui {

namespace {

PagePrefetch*& openPool() {
    static PagePrefetch* pool = nullptr;
    return pool;
}

void silence(IWebBrowser& browser) {
    browser.onProgressChange = nullptr;
    browser.onNavigateError = nullptr;
    browser.onRequestSent = nullptr;
}

// The download window's browser while a pool is open: it takes over the pool's transfer of
// its address and passes on what that transfer has notified so far, then everything after.
class AdoptingBrowser final : public IWebBrowser {
public:
    ~AdoptingBrowser() override {
        if (real_) silence(*real_);
    }

    void navigate(const std::string& url) override {
        if (real_) {
            silence(*real_);
            real_->stop();
            real_.reset();
        }
        std::optional<PagePrefetch::Entry> taken;
        if (PagePrefetch* pool = PagePrefetch::current()) taken = pool->take(url);
        if (taken && taken->browser) {
            real_ = std::move(taken->browser);
            listen();
            // Once the window waits, as a fresh transfer's notifications would come: the
            // window shows, then completes at once when the page is there already.
            std::weak_ptr<bool> alive = alive_;
            callLater([this, alive, heard = taken->heard] {
                if (alive.expired()) return;
                replay(*heard);
                // A compressed page held by the pool is decompressed now that it is wanted.
                if (!alive.expired() && real_) real_->holdCompressedPage(false);
            });
            return;
        }
        real_ = newPlainWebBrowser();
        for (const auto& [name, value] : headers_) real_->setRequestHeader(name, value);
        listen();
        real_->navigate(url);
        // The pool's next requests go out after this one, which its gate then counts.
        if (PagePrefetch* pool = PagePrefetch::current()) pool->resume();
    }

    void stop() override {
        if (real_) real_->stop();
    }
    int readyState() const override { return real_ ? real_->readyState() : READYSTATE_UNINITIALIZED; }
    void execWB(int command, int option) override {
        if (real_) real_->execWB(command, option);
    }
    // For the transfers it starts itself; a page taken over went out with the pool's headers.
    void setRequestHeader(const std::string& name, const std::string& value) override {
        if (value.empty())
            headers_.erase(name);
        else
            headers_[name] = value;
    }
    int httpStatus() const override { return real_ ? real_->httpStatus() : 0; }
    std::string errorPageSender() const override { return real_ ? real_->errorPageSender() : std::string(); }
    std::string retryAfter() const override { return real_ ? real_->retryAfter() : std::string(); }
    NavigateFailure failure() const override { return real_ ? real_->failure() : NavigateFailure::Other; }
    std::string responseHeader(const std::string& name) const override {
        return real_ ? real_->responseHeader(name) : std::string();
    }

private:
    void listen() {
        real_->onProgressChange = [this](std::int64_t p, std::int64_t m) {
            if (onProgressChange) onProgressChange(p, m);
        };
        real_->onNavigateError = [this](const std::string& why) {
            if (onNavigateError) onNavigateError(why);
        };
        real_->onRequestSent = [this] {
            if (onRequestSent) onRequestSent();
        };
    }

    // Last: the window may close on it.
    void replay(const PagePrefetch::Heard& heard) {
        if (heard.sent && onRequestSent) onRequestSent();
        if (heard.failure) {
            if (onNavigateError) onNavigateError(*heard.failure);
        } else if (heard.maximum > 0 && onProgressChange) {
            onProgressChange(heard.progress, heard.maximum);
        }
    }

    std::unique_ptr<IWebBrowser> real_;
    std::map<std::string, std::string> headers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the deferred replay
};

}  // namespace

PagePrefetch::PagePrefetch(std::size_t depth) : depth_(depth), previous_(openPool()) { openPool() = this; }

PagePrefetch::~PagePrefetch() {
    cancelAll();
    openPool() = previous_;
}

PagePrefetch* PagePrefetch::current() { return openPool(); }

std::unique_ptr<IWebBrowser> PagePrefetch::newAdoptingBrowser() { return std::make_unique<AdoptingBrowser>(); }

void PagePrefetch::setRequestHeader(const std::string& name, const std::string& value) {
    if (value.empty())
        headers_.erase(name);
    else
        headers_[name] = value;
}

bool PagePrefetch::hasStarted(const std::string& url) const {
    // The first one named for it is the one a window takes over.
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.url == url; });
    return it != entries_.end() && it->browser;
}

void PagePrefetch::prefetch(const std::string& url) {
    if (entries_.size() >= depth_) return;
    entries_.push_back({url, nullptr, std::make_shared<Heard>()});
    startNext();
}

void PagePrefetch::cancelAll() {
    for (Entry& e : entries_)
        if (e.browser) silence(*e.browser);
    entries_.clear();  // each browser ends its transfer
}

std::optional<PagePrefetch::Entry> PagePrefetch::take(const std::string& url) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.url == url; });
    if (it == entries_.end()) return std::nullopt;
    // Pages named before it were never visited; they are not needed any more.
    for (auto stale = entries_.begin(); stale != it; ++stale)
        if (stale->browser) silence(*stale->browser);
    Entry taken = std::move(*it);
    entries_.erase(entries_.begin(), it + 1);
    if (taken.browser) {
        silence(*taken.browser);
        startNext();
    }
    // A page whose request has not gone out yet is sent by the window that took it first;
    // the pool goes on once it has (resume()).
    return taken;
}

// One request at a time goes out: the next starts once the one before it has been sent (or
// has answered or failed), so the service receives them in the order they were named.
void PagePrefetch::startNext() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.browser) {
            const Heard& h = *e.heard;
            if (!h.sent && !h.failure && h.maximum == 0) return;  // still going out
            continue;
        }
        if (gate_ && !gate_()) return;
        start(e);
        return;
    }
}

void PagePrefetch::start(Entry& entry) {
    entry.browser = newPlainWebBrowser();
    IWebBrowser& b = *entry.browser;
    // Held compressed until a window takes it over: a page ahead costs a twentieth of itself.
    b.holdCompressedPage(true);
    for (const auto& [name, value] : headers_) b.setRequestHeader(name, value);
    const std::shared_ptr<Heard> heard = entry.heard;
    b.onRequestSent = [this, heard] {
        heard->sent = true;
        startNext();
    };
    b.onProgressChange = [this, heard](std::int64_t p, std::int64_t m) {
        heard->sent = true;
        heard->progress = p;
        heard->maximum = m;
        startNext();
    };
    b.onNavigateError = [this, heard](const std::string& why) {
        heard->failure = why;
        startNext();
    };
    b.navigate(entry.url);
}

}  // namespace durv::ui
