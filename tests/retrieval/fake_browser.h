// A browser of the tests' own for the download window: records what the window asks of it
// and lets the test drive the ready state and the notifications.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gis/error.h"
#include "toolkit/browser.h"
#include "toolkit/clipboard.h"

namespace durv::test {

class FakeBrowser : public ui::IWebBrowser {
public:
    // What every browser made by install() did, and the page it shows.
    struct Record {
        FakeBrowser* current = nullptr;  // the browser alive now
        std::vector<std::string> navigated;
        int stops = 0;
        std::vector<int> commands;
        std::vector<std::string> clipboardAtCopy;  // the clipboard's text just before each copy
        std::string page;
        bool failCommands = false;
    };

    explicit FakeBrowser(std::shared_ptr<Record> record) : record_(std::move(record)) { record_->current = this; }
    ~FakeBrowser() override {
        if (record_->current == this) record_->current = nullptr;
    }

    void navigate(const std::string& url) override {
        record_->navigated.push_back(url);
        state = ui::READYSTATE_LOADING;
    }
    void stop() override { ++record_->stops; }
    int readyState() const override { return state; }
    void execWB(int command, int) override {
        record_->commands.push_back(command);
        if (record_->failCommands) throw HostError(err::InvalidArgument, "command refused");
        if (command == ui::OLECMDID_SELECTALL) selected_ = true;
        if (command == ui::OLECMDID_COPY) {
            record_->clipboardAtCopy.push_back(ui::clipboard().text());
            if (selected_) ui::clipboard().setText(record_->page);
        }
    }

    // The page completes: ready state 4 and the last notification.
    void complete() {
        state = ui::READYSTATE_COMPLETE;
        notify(100, 100);
    }
    void notify(std::int64_t p, std::int64_t m) {
        if (onProgressChange) onProgressChange(p, m);
    }
    void failNavigation() {
        if (onNavigateError) onNavigateError("refused");
    }

    int state = ui::READYSTATE_UNINITIALIZED;

    // Installs a factory that makes fake browsers sharing one record.
    static std::shared_ptr<Record> install() {
        auto record = std::make_shared<Record>();
        ui::setBrowserFactory([record] { return std::make_unique<FakeBrowser>(record); });
        return record;
    }

private:
    std::shared_ptr<Record> record_;
    bool selected_ = false;
};

}  // namespace durv::test
