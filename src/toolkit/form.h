// Forms with the modal lifecycle of the desktop toolkit the system was written for:
// one shared instance per form class, created when first used; load runs the load handler
// once; a modal show loads when needed and returns when the form hides, unloads or is closed
// with its close box; unload runs the unload handler and drops the shared instance, so the
// next use makes a fresh one with the design-time texts. Instances are reference counted and
// a modal show keeps its form alive, so a handler may unload its own form (or a form whose
// handler is still running further up) and still finish on a live object.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "toolkit/control.h"

namespace durv::ui {

class FormView;  // a backend's window for a form

class Form : public std::enable_shared_from_this<Form> {
public:
    Form(std::string className, std::string caption, int clientWidthTwips, int clientHeightTwips)
        : className_(std::move(className)), caption_(std::move(caption)),
          clientWidth_(clientWidthTwips), clientHeight_(clientHeightTwips) {}
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& className() const { return className_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Controls, in the order they were added.
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    Control* find(const std::string& name) const;
    // The control of that name and kind; throws std::logic_error when there is none.
    template <class C>
    C& control(const std::string& name) const {
        auto* c = dynamic_cast<C*>(find(name));
        if (!c) throw std::logic_error("form " + className_ + " has no control " + name + " of that kind");
        return *c;
    }

    bool isLoaded() const { return loaded_; }
    bool isShown() const { return shown_; }

    // Runs the load handler unless the form is loaded already.
    void load();
    // Loads when needed, shows the form modally and returns when it is hidden, unloaded or
    // closed by the user. A form that its load handler hides or unloads is not shown at all.
    // Showing a form that is shown already is a programming error (std::logic_error).
    void showModal();
    // Ends the modal show; the form stays loaded and keeps its controls' state.
    void hide();
    // Runs the unload handler and drops the shared instance (see unloadForm).
    void unload();
    // The user closes the window with its close box: the form unloads without any button
    // handler running.
    void userClose();

    // Backends attach their window here while the form is loaded.
    FormView* view() const { return view_.get(); }
    void setView(std::unique_ptr<FormView> view);

protected:
    template <class C, class... Args>
    C& add(Args&&... args) {
        auto c = std::make_unique<C>(std::forward<Args>(args)...);
        C& ref = *c;
        controls_.push_back(std::move(c));
        return ref;
    }

    virtual void onLoad() {}
    virtual void onUnload() {}

private:
    std::string className_;
    std::string caption_;
    int clientWidth_;
    int clientHeight_;
    bool enabled_ = true;
    bool loaded_ = false;
    bool shown_ = false;
    bool showPending_ = false;  // a modal show is loading the form
    std::vector<std::unique_ptr<Control>> controls_;
    std::unique_ptr<FormView> view_;
};

// A backend's window for one loaded form.
class FormView {
public:
    virtual ~FormView() = default;
    virtual void captionChanged() {}
    virtual void enabledChanged() {}
};

// The shared instances, one per form class.
class FormRegistry {
public:
    static FormRegistry& instance();

    template <class F>
    F& get() {
        auto& slot = forms_[std::type_index(typeid(F))];
        if (!slot) slot = std::make_shared<F>();
        return static_cast<F&>(*slot);
    }
    template <class F>
    bool exists() const {
        auto it = forms_.find(std::type_index(typeid(F)));
        return it != forms_.end() && it->second;  // empty when the form's constructor failed
    }
    template <class F>
    void drop() {
        forms_.erase(std::type_index(typeid(F)));
    }
    // Drops the shared instance whatever its class (used by Form::unload).
    void drop(const Form& form);
    // Drops every instance (tests between cases).
    void clear() { forms_.clear(); }

private:
    std::map<std::type_index, std::shared_ptr<Form>> forms_;
};

// The shared instance of a form class, created when first used.
template <class F>
F& form() {
    return FormRegistry::instance().get<F>();
}

// Unloads the shared instance of a form class if there is one.
template <class F>
void unloadForm() {
    if (FormRegistry::instance().exists<F>()) form<F>().unload();
}

// Drops the reference to the shared instance without unloading it (Set f = Nothing).
template <class F>
void releaseForm() {
    FormRegistry::instance().drop<F>();
}

}  // namespace durv::ui
