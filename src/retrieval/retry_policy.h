// When the download of a page is tried again, and after how long: the transient answers of a
// busy service (429, 502, 503, 504) and the network failures that come before any answer
// (connection refused or closed, no answer in time) are tried again up to the set number of
// times, after a wait that doubles from the first delay with some jitter, or as long as the
// service's Retry-After asks, never longer than the longest delay. Every other answer is
// final, a 4xx other than 429 above all.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/browser.h"

namespace durv {

struct RetrySettings {
    int retries = 3;  // tries after the first
    std::chrono::milliseconds firstDelay{1000};
    std::chrono::milliseconds longestDelay{60000};
    // A number in [0, 1) for the jitter; empty: a random one.
    std::function<double()> jitter;
};

// The process-wide settings: the programs set the retries from --retries; tests shorten the
// delays.
void setRetrySettings(RetrySettings settings);
const RetrySettings& retrySettings();

// Why an answer with this HTTP status is tried again ("the service is busy (503)"), or none
// when the answer is final.
std::optional<std::string> retryReasonForStatus(int status);
// Why a failed transfer is tried again, or none when it is final.
std::optional<std::string> retryReasonForFailure(ui::NavigateFailure failure);

// The wait before the next try after `triesSoFar` tries (1 for the first retry): the first
// delay doubled for each try before, stretched by up to half by the jitter, capped.
std::chrono::milliseconds backoffDelay(int triesSoFar, const RetrySettings& settings);
// The wait a Retry-After header asks for: seconds, or an HTTP date (a date in the past asks
// for none); none when the header is empty or not understood. Not capped here.
std::optional<std::chrono::milliseconds> retryAfterDelay(std::string_view header,
                                                        std::chrono::system_clock::time_point now);
// The wait before the next try: the service's Retry-After when it gives one, else the
// backoff; never beyond the longest delay.
std::chrono::milliseconds retryDelay(int triesSoFar, std::string_view retryAfter, const RetrySettings& settings,
                                     std::chrono::system_clock::time_point now);

// The window's text while it waits: "Waiting 4 s: the service is busy (503)"; the seconds
// are the whole seconds left, rounded up.
std::string waitingCaption(std::chrono::milliseconds left, const std::string& reason);

// An HTTP status with its usual words, for messages: "503 Service Unavailable".
std::string statusText(int status);

}  // namespace durv
