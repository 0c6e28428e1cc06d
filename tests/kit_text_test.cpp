// The numbers and words that traces and pictures print, by tables of inputs and the text they must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "number_text.h"
#include "words.h"

using namespace kit;

namespace {

// Multiplies in Wide from the start, so every power is exact; zero or a negative e gives 1. 38 is
// the greatest exponent that fits, since 10^38 is below 2^127 - 1 and 10^39 is not.
Wide power_of_ten(int e) {
    Wide v = 1;
    while (e-- > 0) v *= 10;
    return v;
}

TEST(KitText, WideIntegersInDecimal) {
    const Wide half = Wide{1} << 126;
    // 2^127 - 1, with the 1 taken off before the second half is added: half + half would already
    // overflow.
    const Wide most = half - 1 + half;
    // The least value has no positive counterpart, so it is reached from -most by one more step
    // down.
    const Wide least = -most - 1;
    const struct {
        Wide value;
        const char* text;
    } rows[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {9, "9"},
        {10, "10"},
        {-10, "-10"},
        {1000000007, "1000000007"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {static_cast<Wide>(std::numeric_limits<uint64_t>::max()) + 1, "18446744073709551616"},
        {power_of_ten(38), "100000000000000000000000000000000000000"},
        {-power_of_ten(38) + 1, "-99999999999999999999999999999999999999"},
        {most, "170141183460469231731687303715884105727"},
        {least, "-170141183460469231731687303715884105728"},
        {least + 1, "-170141183460469231731687303715884105727"},
    };
    for (const auto& row : rows) EXPECT_EQ(wide_text(row.value), row.text) << row.text;
}

TEST(KitText, DoubledTimesAsHalves) {
    const struct {
        // Twice the time to print, so an odd value ends in .5: 7 gives 3.5. For -1 whole division
        // by 2 leaves 0, which has no sign, yet the text must still be -0.5.
        int64_t twice;
        const char* text;
    } rows[] = {
        {0, "0"},
        {1, "0.5"},
        {-1, "-0.5"},
        {2, "1"},
        {-2, "-1"},
        {3, "1.5"},
        {-3, "-1.5"},
        {-4, "-2"},
        {7, "3.5"},
        {4294967295, "2147483647.5"},
        {-4294967295, "-2147483647.5"},
        {std::numeric_limits<int64_t>::max(), "4611686018427387903.5"},
        {std::numeric_limits<int64_t>::min() + 1, "-4611686018427387903.5"},
        {std::numeric_limits<int64_t>::min(), "-4611686018427387904"},
    };
    for (const auto& row : rows) EXPECT_EQ(half_text(row.twice), row.text) << row.twice;
}

TEST(KitText, CoordinatesWithTwoDecimalsAndNoNegativeZero) {
    const struct {
        // The sign depends on the rounded result: -0.004 rounds to zero and loses it, -0.006
        // rounds to -0.01 and keeps it.
        double value;
        const char* text;
    } rows[] = {
        {0, "0.00"},       {-0.0, "0.00"},    {-0.004, "0.00"},  {0.004, "0.00"},
        {-0.006, "-0.01"}, {0.006, "0.01"},   {1, "1.00"},       {-1, "-1.00"},
        {12.345678, "12.35"}, {-12.345678, "-12.35"}, {960, "960.00"}, {2.5e9, "2500000000.00"},
    };
    for (const auto& row : rows) EXPECT_EQ(fixed2_text(row.value), row.text) << row.value;
    // The widest values come out whole, not cut short.
    const std::string huge = fixed2_text(-1.7976931348623157e308);
    EXPECT_EQ(huge.substr(0, 4), "-179");
    // One sign, 309 digits before the point, then the point and two decimals: 313 characters.
    EXPECT_EQ(huge.size(), 1 + 309 + 3u);
}

TEST(KitText, CountsWithTheirNoun) {
    const struct {
        // Only exactly 1 takes the singular; 11 and 101 end in 1 but stay plural.
        size_t n;
        const char* text;
    } rows[] = {{0, "0 lines"}, {1, "1 line"}, {2, "2 lines"}, {11, "11 lines"}, {101, "101 lines"}};
    for (const auto& row : rows) EXPECT_EQ(counted(row.n, "line", "lines"), row.text);
    EXPECT_EQ(counted(1, "rectangle", "rectangles"), "1 rectangle");
}

TEST(KitText, PaddedColumns) {
    EXPECT_EQ(padded("ab", 5), "ab   ");
    EXPECT_EQ(padded("abcde", 5), "abcde");
    // The width is a minimum: longer text is kept whole and overruns its column.
    EXPECT_EQ(padded("abcdef", 5), "abcdef");
    EXPECT_EQ(padded("", 2), "  ");
}

}  // namespace
