// The desktop's application object as the command sees it: the platform's application and
// document, with the main window as the owner of progress dialogs, and a document whose
// contents updates and view switches reach the table of contents on the screen.
#pragma once

#include <functional>
#include <memory>

#include "gis/host.h"

namespace durv::desktop {

class DesktopDocument : public IDocument {
public:
    DesktopDocument(std::shared_ptr<IDocument> inner, std::function<void()> contentsChanged)
        : inner_(std::move(inner)), contentsChanged_(std::move(contentsChanged)) {}

    std::shared_ptr<IMap> focusMap() override { return inner_->focusMap(); }
    int contentsViewCount() const override { return inner_->contentsViewCount(); }
    std::string contentsViewName(int index) const override { return inner_->contentsViewName(index); }
    int currentContentsView() const override { return inner_->currentContentsView(); }
    void setCurrentContentsView(int index) override {
        inner_->setCurrentContentsView(index);
        contentsChanged_();
    }
    void updateContents() override {
        inner_->updateContents();
        contentsChanged_();
    }
    const std::shared_ptr<IDocument>& inner() const { return inner_; }

private:
    std::shared_ptr<IDocument> inner_;
    std::function<void()> contentsChanged_;
};

// One object for the whole session, as the command keeps it from OnCreate on: opening or
// starting a map document replaces the platform application behind it.
class DesktopApplication : public IApplication {
public:
    DesktopApplication(WindowHandle mainWindow, std::function<void()> contentsChanged)
        : mainWindow_(mainWindow), contentsChanged_(std::move(contentsChanged)) {}

    void setInner(std::shared_ptr<IApplication> inner) {
        inner_ = std::move(inner);
        document_ = std::make_shared<DesktopDocument>(inner_->document(), contentsChanged_);
    }
    const std::shared_ptr<IApplication>& inner() const { return inner_; }

    std::shared_ptr<IDocument> document() override { return document_; }
    WindowHandle mainWindow() const override { return mainWindow_; }

private:
    WindowHandle mainWindow_;
    std::function<void()> contentsChanged_;
    std::shared_ptr<IApplication> inner_;
    std::shared_ptr<DesktopDocument> document_;
};

}  // namespace durv::desktop
