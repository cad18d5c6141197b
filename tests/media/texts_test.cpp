/*
 * Pins the exact text made from numbers, clock times and durations, since a different digit or
 * exponent form would change what is shown or passed on. The functions are called directly, with
 * no files or programs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "media/texts.hpp"

TEST(MediaTexts, NumTextTable) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain notation holds from 0.0001 to just below 1e16, with ".0" on whole values; outside that
    // an exponent of at least two digits is used.
    const Case cases[] = {
        {12, "12.0"},         {0, "0.0"},          {0.5, "0.5"},           {0.0001, "0.0001"},   {60, "60.0"},
        {0.00001, "1e-05"},   {0.000015, "1.5e-05"}, {1e16, "1e+16"},      {-0.0, "-0.0"},      {-2.5, "-2.5"},
        {-12, "-12.0"},       {0.1, "0.1"},        {0.1 + 0.2, "0.30000000000000004"},           {1.0 / 3, "0.3333333333333333"},
        {123.456, "123.456"}, {9999999999999998.0, "9999999999999998.0"}, {1.5e16, "1.5e+16"},
        {1e100, "1e+100"},    {1.25e-7, "1.25e-07"}, {-1e-05, "-1e-05"},   {5e-324, "5e-324"},  {1e22, "1e+22"},
        {3600.25, "3600.25"}, {0.00012, "0.00012"},  {1234567.0, "1234567.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(num_text(c.value), c.text) << c.text;
}

TEST(MediaTexts, SecondsToHmsTable) {
    struct Case {
        std::optional<double> s;
        const char* text;
    };
    // Fractions are cut, not rounded: 65.9 gives 00:01:05. Hours may outgrow two digits, as 360000
    // / 3600 = 100.
    const Case cases[] = {
        {std::nullopt, "??:??:??"}, {-3, "00:00:00"},   {59.999, "00:00:59"}, {65.9, "00:01:05"},
        {0, "00:00:00"},            {3599.9, "00:59:59"}, {3600, "01:00:00"},  {360000, "100:00:00"},
        {-0.5, "00:00:00"},         {86399, "23:59:59"},  {std::nan(""), "??:??:??"},
        {std::numeric_limits<double>::infinity(), "??:??:??"}, {3.6e15, "1000000000000:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(seconds_to_hms(c.s), c.text) << c.text;
}

TEST(MediaTexts, DurationArgTable) {
    // The result is the second value minus the first, held at zero when the order is reversed.
    EXPECT_EQ(duration_arg(10.0, 12.5), "2.5");
    EXPECT_EQ(duration_arg(12.5, 10.0), "0.0");
    EXPECT_EQ(duration_arg(0.0, 60.0), "60.0");
    EXPECT_EQ(duration_arg(5.0, 5.0), "0.0");
    EXPECT_EQ(duration_arg(0.1, 0.3), "0.19999999999999998");
}
