// The scripts a scripted backend answers forms with: set for a form's type or for its class
// name, the one set last answering when a form has both, so that a test can replace an answer
// whichever way the first was given.
#pragma once

#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "toolkit/form.h"

namespace durv::platform::scripted {

template <typename Script>
class FormScripts {
public:
    void set(const std::string& className, Script script) { named_[className] = {std::move(script), ++set_}; }
    void set(std::type_index type, Script script) { typed_[type] = {std::move(script), ++set_}; }

    // The script for the form, or nullptr when none was set.
    const Script* find(const ui::Form& form) const {
        const auto typed = typed_.find(std::type_index(typeid(form)));
        const auto named = named_.find(form.className());
        const Set* found = typed != typed_.end() ? &typed->second : nullptr;
        if (named != named_.end() && (!found || named->second.order > found->order)) found = &named->second;
        return found ? &found->script : nullptr;
    }

private:
    struct Set {
        Script script;
        int order = 0;  // when it was set, among all of them
    };
    std::map<std::string, Set> named_;
    std::map<std::type_index, Set> typed_;
    int set_ = 0;
};

}  // namespace durv::platform::scripted
