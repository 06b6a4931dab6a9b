// The spare page text.
#include "platform/network/page_text_spare.h"

#include <mutex>

namespace durv::platform::network {

namespace {

struct Spare {
    std::mutex lock;
    std::unique_ptr<std::string> text;
};

// Shared with every text handed out, so that one let go after the program's statics are gone
// (the clipboard's, at exit) still finds it.
const std::shared_ptr<Spare>& spare() {
    static const std::shared_ptr<Spare> s = std::make_shared<Spare>();
    return s;
}

struct ReturnToSpare {
    std::shared_ptr<Spare> to;
    void operator()(std::string* released) const {
        std::unique_ptr<std::string> text(released);
        const std::lock_guard<std::mutex> guard(to->lock);
        if (to->text && to->text->capacity() >= text->capacity()) return;
        text->clear();
        to->text = std::move(text);
    }
};

}  // namespace

std::string takeSparePageText() {
    Spare& s = *spare();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (!s.text) return {};
    std::string text = std::move(*s.text);
    s.text.reset();
    return text;
}

std::shared_ptr<const std::string> sharedPageText(std::string text) {
    auto owned = std::make_unique<std::string>(std::move(text));
    return std::shared_ptr<std::string>(owned.release(), ReturnToSpare{spare()});
}

}  // namespace durv::platform::network
