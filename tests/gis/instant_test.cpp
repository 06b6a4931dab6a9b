// Instants as the service writes them and as tables store them.
#include "gis/instant.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace durv {
namespace {

// Checks the reading of instant texts, the conversion to and from epoch seconds, and the writing
// of instants. The parsing tests compare results as text from isoDateTimeText, so they rely on
// that function, which the last test holds against snprintf. A case's problem counts only when its
// utc is empty.
struct InstantCase {
    std::string text;
    std::string utc;  // empty: refused
    InstantProblem problem = InstantProblem::NotAnInstant;
};

class IsoInstantTest : public ::testing::TestWithParam<InstantCase> {};

TEST_P(IsoInstantTest, GivesTheUtcInstantOrWhyNot) {
    const ParsedInstant parsed = parseIsoInstant(GetParam().text);
    if (GetParam().utc.empty()) {
        EXPECT_FALSE(parsed.utc);
        EXPECT_EQ(parsed.problem, GetParam().problem);
    } else {
        ASSERT_TRUE(parsed.utc);
        EXPECT_EQ(isoDateTimeText(*parsed.utc), GetParam().utc);
    }
}

// The offset is subtracted to reach UTC: 23:45 at -05:00 becomes 04:45 in the next year, and 00:15
// at +0530 falls back to 18:45 on the leap day. Fractions are cut, not rounded, so 59.750 stays
// 59. Only a text that lacks nothing but its offset reports NoOffset.
INSTANTIATE_TEST_SUITE_P(
    Texts, IsoInstantTest,
    ::testing::Values(InstantCase{"2024-05-01T04:15:00Z", "2024-05-01T04:15:00Z"},
                      InstantCase{"2024-05-01T00:15:00-04:00", "2024-05-01T04:15:00Z"},
                      // Daylight saving ends: the local 01:30 comes twice, an hour apart in UTC.
                      InstantCase{"2024-11-03T01:30:00-04:00", "2024-11-03T05:30:00Z"},
                      InstantCase{"2024-11-03T01:30:00-05:00", "2024-11-03T06:30:00Z"},
                      InstantCase{"2024-12-31T23:45:00-05:00", "2025-01-01T04:45:00Z"},
                      InstantCase{"2024-03-01T00:15:00+0530", "2024-02-29T18:45:00Z"},
                      InstantCase{"2024-05-01T04:15Z", "2024-05-01T04:15:00Z"},
                      InstantCase{"2024-05-01T04:15:59.750+00", "2024-05-01T04:15:59Z"},
                      InstantCase{"2024-05-01T04:15:00", "", InstantProblem::NoOffset},
                      InstantCase{"2024-05-01", ""}, InstantCase{"2024-05-01 04:15:00Z", ""},
                      InstantCase{"2024-02-30T04:15:00Z", ""}, InstantCase{"2024-05-01T24:00:00Z", ""},
                      InstantCase{"2024-05-01T04:15:00+25:00", ""}, InstantCase{"2024-05-01T04:15:00 EST", ""}));

// Stored text without an offset is taken as UTC, where parseIsoInstant refuses it, and a date
// alone means midnight.
TEST(StoredInstantTest, ReadsWhatGeoPackageWritersStore) {
    EXPECT_EQ(isoDateTimeText(*parseStoredInstant("2024-05-01T04:15:00Z")), "2024-05-01T04:15:00Z");
    EXPECT_EQ(isoDateTimeText(*parseStoredInstant("2024-05-01T04:15:00.000Z")), "2024-05-01T04:15:00Z");
    EXPECT_EQ(isoDateTimeText(*parseStoredInstant("2024-05-01 04:15:00")), "2024-05-01T04:15:00Z");
    EXPECT_EQ(isoDateTimeText(*parseStoredInstant("2024-05-01")), "2024-05-01T00:00:00Z");
    EXPECT_FALSE(parseStoredInstant("yesterday"));
}

TEST(EpochSecondsTest, GoesBothWays) {
    const DateTime t{Date{1969, 12, 31}, 23, 59, 59};
    // One second before the epoch needs division that rounds down: -1 is second 86399 of day -1,
    // while truncation would land on day 0.
    EXPECT_EQ(epochSeconds(t), -1);
    EXPECT_EQ(fromEpochSeconds(-1), t);
    // The day after a leap day: 11017 days of 86400 seconds.
    EXPECT_EQ(epochSeconds(DateTime{Date{2000, 3, 1}, 0, 0, 0}), 951868800);
}

}  // namespace
// The instant's text for the years 0 to 9999 is written digit by digit; it is the text the
// format "%04d-%02d-%02dT%02d:%02d:%02dZ" gives, in range and beyond it.
TEST(InstantText, IsThePrintfTextAtEveryWidth) {
    // The widths are minimums: year 10000 takes five digits, month 100 three, and year -1 becomes
    // "-001".
    const DateTime cases[] = {{{2024, 5, 1}, 4, 15, 0}, {{0, 1, 1}, 0, 0, 0},      {{9, 9, 9}, 9, 9, 9},
                              {{999, 12, 31}, 23, 59, 59}, {{9999, 12, 31}, 23, 59, 59}, {{10000, 1, 1}, 0, 0, 0},
                              {{-1, 1, 1}, 0, 0, 0},       {{2024, 100, 1}, 0, 0, 0}};
    for (const DateTime& t : cases) {
        // Six numbers of up to 11 characters, six separators and the closing zero need 73 bytes at
        // most.
        char expected[80];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.date.year, t.date.month,
                      t.date.day, t.hour, t.minute, t.second);
        EXPECT_EQ(isoDateTimeText(t), expected);
    }
}

}  // namespace durv
