// The form lifecycle and the shared instances.
#include "toolkit/form.h"

#include <stdexcept>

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

void Form::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (view_) view_->enabledChanged();
}

void Form::setView(std::unique_ptr<FormView> view) { view_ = std::move(view); }

void Form::load() {
    if (loaded_) return;
    auto keepAlive = weak_from_this().lock();  // the load handler may unload the form
    // Set before the handler runs, so a load() made from inside onLoad returns at once instead of
    // running the handler again.
    loaded_ = true;
    try {
        onLoad();
    } catch (...) {
        loaded_ = false;  // a form whose load failed is not loaded
        throw;
    }
}

void Form::showModal() {
    auto keepAlive = weak_from_this().lock();  // handlers may unload the form while it is shown
    if (shown_ || showPending_) throw std::logic_error("form " + className_ + " is shown already");
    showPending_ = true;
    try {
        load();
    } catch (...) {
        showPending_ = false;
        throw;
    }
    // hide() in the load handler clears showPending_ and leaves loaded_ set; unload() clears both.
    // Either way the window never appears.
    const bool show = loaded_ && showPending_;  // the load handler may have hidden or unloaded it
    showPending_ = false;
    if (!show) return;
    shown_ = true;
    // Resets shown_ even when runModal throws, so the form can be shown again. It refers to a
    // member, so keepAlive, declared earlier and therefore destroyed later, must outlast it.
    struct EndShow {
        bool& shown;
        ~EndShow() { shown = false; }
    } endShow{shown_};
    toolkit().runModal(*this);
}

void Form::hide() {
    showPending_ = false;
    if (!shown_) return;
    // Cleared before the toolkit is told, so a hide() made during that call finds nothing left to
    // do.
    shown_ = false;
    toolkit().formHidden(*this);
}

void Form::unload() {
    auto keepAlive = weak_from_this().lock();
    showPending_ = false;
    if (loaded_) {
        onUnload();
        loaded_ = false;
        if (shown_) {
            shown_ = false;
            toolkit().formHidden(*this);
        }
        view_.reset();
    }
    // Runs for a form that was never loaded too. The registry may hold the last other reference,
    // and keepAlive then delays destruction until this function returns.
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
            // The erase invalidates the iterator and may destroy the form, so the loop must end
            // here.
            forms_.erase(it);
            return;
        }
}

}  // namespace durv::ui
