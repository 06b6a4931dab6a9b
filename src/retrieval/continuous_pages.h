// One gage's continuous record from the service's features interface (collection
// `continuous`): the pages of each request window, followed by their "next" links, then the
// next window's first page, checked and turned into page text of one data line per reading,
// in UTC order. The reader and the table population take it as they take a daily page; a
// table whose date field holds a time of day receives the whole instant.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/series_choice.h"

namespace durv {

class ContinuousPages {
public:
    // `windowUrls`: the first page of each window of the period, in order (at least one).
    // `maxRecords`: how many readings the period can hold (with room), beyond which the
    // pages count as a loop that never ends.
    // `series`: the parameter asked for, whose unit the readings must give.
    ContinuousPages(std::string agency, std::string siteNumber, std::vector<std::string> windowUrls,
                    std::int64_t maxRecords, SeriesChoice series = continuousSeries(*findParameter("00060")));
    ~ContinuousPages();
    ContinuousPages(const ContinuousPages&) = delete;
    ContinuousPages& operator=(const ContinuousPages&) = delete;

    // The first page to fetch.
    const std::string& firstUrl() const { return windows_.front(); }

    // Takes the text of the page last fetched: the URL of the next page (of this window, or
    // the first of the next), or the empty text after the last. Throws HostError naming what
    // is wrong: not a feature collection, a reading whose time is not an instant with its UTC
    // offset, a value that is neither a number nor null, another unit or another site's data,
    // next links that loop or never end.
    // A text with room after it for the parser's padding (`kJsonPadding` bytes of capacity
    // beyond its size, as the browser leaves) is read in place; any other is copied first.
    std::string addPage(const std::string& text);

    int pages() const { return pages_; }
    std::int64_t records() const { return static_cast<std::int64_t>(readings_.size()); }
    // The window being fetched (1-based) and how many there are.
    int window() const { return static_cast<int>(window_) + 1; }
    int windows() const { return static_cast<int>(windows_.size()); }

    // The page text of every reading so far, CR LF after each line: comment lines, the column
    // header and format lines, one data line per instant
    // ("USGS\t<site>\t<YYYY-MM-DDTHH:MM:SSZ>\t<value>\t<code>"), in UTC order. Readings that
    // came out of order are put in order; an instant sent twice keeps the reading sent first.
    std::string pageText() const;
    // The data lines of pageText() (without their CR LF), in the same order, to `visit` one
    // after another; each view lives until the next call.
    void forEachDataLine(const std::function<void(std::string_view)>& visit) const;
    // At least the characters of all the data lines, for a caller that collects them.
    std::size_t dataLineCharacters() const { return readings_.size() * (agency_.size() + site_.size() + 26) + texts_.size(); }

private:
    // A reading as received; its value and code are the text of `texts_` from `valueAt` to
    // `codeAt` and from `codeAt` to the next reading's `valueAt` (or the end). A record of
    // years holds hundreds of thousands of readings: no string of their own.
    struct Reading {
        std::int64_t instant;  // seconds since the epoch, UTC
        std::uint32_t valueAt;
        std::uint32_t codeAt;
    };
    struct Parser;  // simdjson's parser, kept for the pages of the gage

    std::string_view valueOf(std::size_t reading) const;
    // The readings' indexes in time order, each instant once (the one received first).
    std::vector<std::uint32_t> timeOrder() const;
    // The text of the day last written ("YYYY-MM-DDT"): the readings of a day share it.
    struct DayText {
        std::int64_t day = INT64_MIN;  // days since the epoch
        std::string text;              // empty: a year beyond four digits, written whole
    };
    // Appends the data line of a reading, without its line end.
    void appendDataLine(std::string& line, std::uint32_t reading, DayText& day) const;
    std::string_view codeOf(std::size_t reading) const;

    std::string agency_;
    std::string site_;
    std::string locationId_;
    std::vector<std::string> windows_;
    std::size_t window_ = 0;
    std::string current_;
    std::int64_t maxRecords_;
    SeriesChoice series_;
    std::set<std::string> visited_;
    std::vector<Reading> readings_;
    std::string texts_;
    std::unique_ptr<Parser> parser_;
    int pages_ = 0;
};

// The readings a period from `beginSeconds` to `endSeconds` (epoch seconds, both included)
// can hold at 15 minutes, with room for a finer record and the service's repeats.
std::int64_t continuousRecordsForPeriod(std::int64_t beginSeconds, std::int64_t endSeconds);

}  // namespace durv
