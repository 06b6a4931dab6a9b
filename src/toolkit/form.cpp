// The form lifecycle and the shared instances.
#include "toolkit/form.h"

#include "toolkit/toolkit.h"

namespace durv::ui {

Form::~Form() = default;

void Form::setCaption(std::string caption) {
    caption_ = std::move(caption);
    if (view_) view_->captionChanged();
}

Control* Form::find(const std::string& name) const {
    for (const auto& c : controls_)
        if (c->name() == name) return c.get();
    return nullptr;
}

void Form::setView(std::unique_ptr<FormView> view) { view_ = std::move(view); }

void Form::load() {
    if (loaded_) return;
    loaded_ = true;
    onLoad();
}

void Form::showModal() {
    auto keepAlive = weak_from_this().lock();
    load();
    if (!loaded_) return;  // the load handler unloaded the form
    shown_ = true;
    toolkit().runModal(*this);
    shown_ = false;
}

void Form::hide() {
    if (!shown_) return;
    shown_ = false;
    toolkit().formHidden(*this);
}

void Form::unload() {
    auto keepAlive = weak_from_this().lock();
    if (loaded_) {
        onUnload();
        loaded_ = false;
        if (shown_) {
            shown_ = false;
            toolkit().formHidden(*this);
        }
        toolkit().formUnloading(*this);
        view_.reset();
    }
    FormRegistry::instance().drop(*this);
}

void Form::userClose() { unload(); }

FormRegistry& FormRegistry::instance() {
    static FormRegistry registry;
    return registry;
}

void FormRegistry::drop(const Form& form) {
    for (auto it = forms_.begin(); it != forms_.end(); ++it)
        if (it->second.get() == &form) {
            forms_.erase(it);
            return;
        }
}

}  // namespace durv::ui
