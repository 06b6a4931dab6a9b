// The number a value text begins with: blanks, signs, points, exponents and words.
#include "timeseries/leading_number.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "gis/error.h"

namespace durv {
namespace {

// Pins down how leadingNumber reads a text: each case pairs a text with the number expected, or
// nullopt where no number begins it. One parameterized test compares them all for exact equality,
// and a separate test covers the number too large for a double, which is reported by an exception
// instead of a result.
struct NumberCase {
    std::string text;
    std::optional<double> expected;
};

class LeadingNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumberTest, ReadsTheLeadingDecimalNumber) {
    const auto& c = GetParam();
    EXPECT_EQ(leadingNumber(c.text), c.expected) << "text: \"" << c.text << "\"";
}

// Zero and no number are different results: "0" gives 0.0, "" gives nullopt. Blanks between digits
// are skipped, so " 1 000 " is 1000, and an exponent without digits is dropped, so "1.5E" is 1.5.
// Too small a number becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingNumberTest,
    ::testing::Values(NumberCase{"123", 123.0}, NumberCase{"12.5", 12.5}, NumberCase{"1.5E2", 150.0},
                      NumberCase{"1.5e-1", 0.15}, NumberCase{"45A", 45.0}, NumberCase{"-3.25", -3.25},
                      NumberCase{"+7", 7.0}, NumberCase{".5", 0.5}, NumberCase{"5.", 5.0},
                      NumberCase{" 1 000 ", 1000.0}, NumberCase{"- 2", -2.0}, NumberCase{"1.5E", 1.5},
                      NumberCase{"2e+", 2.0}, NumberCase{"3E2x", 300.0}, NumberCase{"1.2.3", 1.2},
                      NumberCase{"0", 0.0}, NumberCase{"1e-400", 0.0}, NumberCase{"", std::nullopt},
                      NumberCase{"   ", std::nullopt}, NumberCase{"Ice", std::nullopt},
                      NumberCase{"Eqp", std::nullopt}, NumberCase{"***", std::nullopt},
                      NumberCase{"-", std::nullopt}, NumberCase{".", std::nullopt},
                      NumberCase{"e5", std::nullopt}, NumberCase{"+.E1", std::nullopt},
                      NumberCase{"1,5", 1.0}));

TEST(LeadingNumber, TooLargeANumberIsAnOverflow) {
    try {
        leadingNumber("1e400");
        // Reached only when nothing was thrown; without it a silent return would pass.
        FAIL() << "no failure";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
}

}  // namespace
}  // namespace durv
