// Host services that show nothing: a cancel tracker that goes on until cancelled, a progress
// dialog that only keeps its settings (tests read them), and a mouse cursor that does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "gis/host.h"

namespace durv::platform::console {

class SilentCancelTracker final : public ICancelTracker {
public:
    bool continues() override { return !cancelled_; }
    void cancel() override { cancelled_ = true; }

private:
    bool cancelled_ = false;
};

class SilentProgressDialog final : public IProgressDialog {
public:
    void setRange(std::int64_t minimum, std::int64_t maximum) override {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    void setPosition(std::int64_t position) override { position_ = position; }
    void setAnimation(int kind) override { animation_ = kind; }
    void setCancelEnabled(bool enabled) override { cancelEnabled_ = enabled; }
    void setTitle(const std::string& title) override { title_ = title; }
    void setDescription(const std::string& description) override { description_ = description; }
    void show() override { visible_ = true; }
    void hide() override { visible_ = false; }

    std::int64_t minimum() const { return minimum_; }
    std::int64_t maximum() const { return maximum_; }
    std::int64_t position() const { return position_; }
    int animation() const { return animation_; }
    bool cancelEnabled() const { return cancelEnabled_; }
    const std::string& title() const { return title_; }
    const std::string& description() const { return description_; }
    bool visible() const { return visible_; }

private:
    std::int64_t minimum_ = 0, maximum_ = 0, position_ = 0;
    int animation_ = 0;
    bool cancelEnabled_ = false, visible_ = false;
    std::string title_, description_;
};

// Off the desktop there is no mouse pointer to change.
class NoMouseCursor final : public IMouseCursor {
public:
    void setCursor(int) override {}
};

// Installs the silent tracker, progress dialog and mouse cursor into hostServices().
void installSilentProgress();

}  // namespace durv::platform::console
