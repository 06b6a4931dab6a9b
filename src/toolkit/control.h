// The controls a form owns: labels, text boxes, drop-down lists, command buttons, pictures
// and an area for an embedded control. A control is a model without any window system; the
// toolkit backends draw it and route the user's actions through the user* calls, so that
// events fire the same way on every backend.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace durv::ui {

inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kTwipsPerPixel = 15;  // at 96 dpi

// Geometry in twips.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

enum class ControlKind { Label, TextBox, ComboBox, CommandButton, Picture, Embedded };

class Control {
public:
    Control(ControlKind kind, std::string name, Rect geometry, int tabIndex)
        : kind_(kind), name_(std::move(name)), geometry_(geometry), tabIndex_(tabIndex) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    const Rect& geometry() const { return geometry_; }
    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int index) { tabIndex_ = index; changed(); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; changed(); }
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; changed(); }

    // A backend watches the model through this; one observer at a time.
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

protected:
    void changed() {
        if (observer_) observer_();
    }

private:
    ControlKind kind_;
    std::string name_;
    Rect geometry_;
    int tabIndex_;
    bool enabled_ = true;
    bool visible_ = true;
    std::function<void()> observer_;
};

class Label : public Control {
public:
    Label(std::string name, std::string caption, Rect geometry, int tabIndex = 0)
        : Control(ControlKind::Label, std::move(name), geometry, tabIndex), caption_(std::move(caption)) {}

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); changed(); }
    bool bold() const { return bold_; }
    void setBold(bool bold) { bold_ = bold; changed(); }
    int pointSize() const { return pointSize_; }
    void setPointSize(int size) { pointSize_ = size; changed(); }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap) { wordWrap_ = wrap; changed(); }

private:
    std::string caption_;
    bool bold_ = false;
    int pointSize_ = 8;
    bool wordWrap_ = false;
};

class TextBox : public Control {
public:
    TextBox(std::string name, std::string text, Rect geometry, int tabIndex = 0)
        : Control(ControlKind::TextBox, std::move(name), geometry, tabIndex), text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    // Setting the text fires the change event, whoever sets it.
    void setText(std::string text);

    // The user's actions.
    void userType(std::string text);
    void userKeyPress(int keyAscii) {
        if (enabled() && onKeyPress) onKeyPress(keyAscii);
    }

    std::function<void()> onChange;
    std::function<void(int keyAscii)> onKeyPress;

private:
    std::string text_;
};

// A drop-down list from which only existing entries can be picked; entries keep the order
// in which they were added.
class ComboBox : public Control {
public:
    ComboBox(std::string name, Rect geometry, int tabIndex = 0)
        : Control(ControlKind::ComboBox, std::move(name), geometry, tabIndex) {}

    void clear() { items_.clear(); listIndex_ = -1; changed(); }
    void addItem(std::string item) { items_.push_back(std::move(item)); changed(); }
    int listCount() const { return static_cast<int>(items_.size()); }
    const std::string& list(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    const std::vector<std::string>& items() const { return items_; }
    int listIndex() const { return listIndex_; }
    // Setting the index from code does not fire the click event.
    void setListIndex(int index) {
        listIndex_ = (index >= 0 && index < listCount()) ? index : -1;
        changed();
    }
    // The selected entry's text; empty when nothing is selected.
    std::string text() const { return listIndex_ < 0 ? std::string() : items_[static_cast<std::size_t>(listIndex_)]; }

    // The user picks an entry: by position or by its text (the first entry of that text).
    // Returns false when there is no such entry.
    bool userPick(int index) {
        if (!enabled() || index < 0 || index >= listCount()) return false;
        setListIndex(index);
        if (onClick) onClick();
        return true;
    }
    bool userPick(const std::string& text) {
        for (int i = 0; i < listCount(); ++i)
            if (items_[static_cast<std::size_t>(i)] == text) return userPick(i);
        return false;
    }

    std::function<void()> onClick;

private:
    std::vector<std::string> items_;
    int listIndex_ = -1;
};

class CommandButton : public Control {
public:
    CommandButton(std::string name, std::string caption, Rect geometry, int tabIndex = 0)
        : Control(ControlKind::CommandButton, std::move(name), geometry, tabIndex), caption_(std::move(caption)) {}

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); changed(); }

    // The user clicks: nothing happens on a disabled button.
    void userClick() {
        if (enabled() && onClick) onClick();
    }

    std::function<void()> onClick;

private:
    std::string caption_;
};

// A picture; the image is a Qt resource path or a file path, drawn by the Qt backend.
class Picture : public Control {
public:
    Picture(std::string name, std::string image, Rect geometry)
        : Control(ControlKind::Picture, std::move(name), geometry, 0), image_(std::move(image)) {}
    const std::string& image() const { return image_; }

private:
    std::string image_;
};

// The place of an embedded control (the browser of the download window). It draws nothing.
class EmbeddedArea : public Control {
public:
    EmbeddedArea(std::string name, Rect geometry) : Control(ControlKind::Embedded, std::move(name), geometry, 0) {}
};

}  // namespace durv::ui
