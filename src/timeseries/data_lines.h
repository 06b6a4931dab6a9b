// The data line collection of one gage: its lines in page order, without their terminators,
// kept back to back in one buffer and handed out as views, so that a large page costs little
// more than its own size (a separate string per line would cost some 80 bytes a day).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace durv {

class DataLines {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return (*lines_)[index_]; }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { auto before = *this; ++index_; return before; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator& operator+=(difference_type n) { index_ += static_cast<std::size_t>(n); return *this; }
        const_iterator operator+(difference_type n) const { auto moved = *this; return moved += n; }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
        }
        std::string_view operator[](difference_type n) const { return *(*this + n); }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }
        auto operator<=>(const const_iterator& other) const { return index_ <=> other.index_; }

    private:
        friend class DataLines;
        const_iterator(const DataLines* lines, std::size_t index) : lines_(lines), index_(index) {}
        const DataLines* lines_ = nullptr;
        std::size_t index_ = 0;
    };
    using value_type = std::string_view;
    using iterator = const_iterator;
    using size_type = std::size_t;

    DataLines() = default;
    DataLines(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines) push_back(line);
    }

    // Room for that many more lines of that many characters in all, so that a large page is
    // collected without a copy of what came before.
    void reserve(std::size_t lines, std::size_t characters) {
        ends_.reserve(ends_.size() + lines);
        text_.reserve(text_.size() + characters);
    }

    // Appends a copy of the line.
    void push_back(std::string_view line) {
        text_.append(line);
        ends_.push_back(text_.size());
    }
    void emplace_back(std::string_view line) { push_back(line); }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The views stay valid until the collection changes.
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool operator==(const DataLines& other) const { return ends_ == other.ends_ && text_ == other.text_; }

private:
    std::string text_;
    std::vector<std::size_t> ends_;  // where each line ends in text_
};

}  // namespace durv
