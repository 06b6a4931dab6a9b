// How many gages' pages a run requests ahead of the gage it is writing: 0 sends one request
// at a time, each page captured, read and written before the next is asked for. The
// programs set it from --prefetch or the desktop's settings.
#pragma once

#include <cstddef>

namespace durv {

// Qt Network opens at most six HTTP/1.1 connections to one host: with the current gage's page
// and eight ahead, all six stay busy while a page is written, and more gains nothing (measured
// by bench_run's prefetch curve at 100 ms a page: 16 no faster than 8, 8 about 0.83 of 4).
inline constexpr std::size_t kDefaultPrefetchDepth = 8;
// Pages held ahead are kept in memory (each up to the page size limit): a bound on both.
inline constexpr std::size_t kLargestPrefetchDepth = 8;
// What --prefetch took before the bound was measured: scripts may still give up to this,
// and a depth above kLargestPrefetchDepth is used as kLargestPrefetchDepth.
inline constexpr std::size_t kLargestPrefetchAccepted = 32;

// The continuous record's pages are large (some 18 MB of JSON for 50,000 readings) and take
// long to write: one page fetched ahead keeps the transfer going while a page is written as
// well as eight do, and holds one such page in memory instead of eight (bench_continuous_run
// before this bound: the same rows/s within 6%, the peak 218 MiB instead of 335 for 20 gages). A continuous run
// fetches at most this many gages ahead, whatever the depth.
inline constexpr std::size_t kContinuousPrefetchDepth = 1;

// The process-wide value; setting clamps it to kLargestPrefetchDepth.
void setPrefetchDepth(std::size_t depth);
std::size_t prefetchDepth();

}  // namespace durv
