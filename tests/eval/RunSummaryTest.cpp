/*
 * Checks the one-line summary shown after a search, the elapsed-time text and the work-status text
 * against fixed strings. The summary cases pin the label for plain and exact runs, "match" against
 * "matches", thousands separators, and how many decimals a time gets at each size.
 */
#include "eval/RunSummary.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct SummaryCase {
    bool exact;
    std::int32_t matches;
    std::chrono::nanoseconds time;
    std::u16string_view expected;
};

class RunSummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(RunSummaryTest, Reads)
{
    const SummaryCase& c = GetParam();
    EXPECT_EQ(FormatRunSummary(c.exact, c.matches, c.time), c.expected);
}

// 40us gives "0.04 ms" with two decimals, and 999us rounds to "1.00 ms" but keeps both. 3200us
// gets one decimal ("3.2 ms"), and 12345ms moves to seconds as "12.35 s".
INSTANTIATE_TEST_SUITE_P(Summaries, RunSummaryTest,
                         testing::Values(SummaryCase{false, 2500, 3200us, u"Search: 2,500 matches in 3.2 ms"},
                                         SummaryCase{false, 0, 40us, u"Search: 0 matches in 0.04 ms"},
                                         SummaryCase{false, 1, 999us, u"Search: 1 match in 1.00 ms"},
                                         SummaryCase{false, 999, 0ns, u"Search: 999 matches in 0.00 ms"},
                                         SummaryCase{false, 1000, 250ms, u"Search: 1,000 matches in 250.0 ms"},
                                         SummaryCase{false, 1234567, 12345ms, u"Search: 1,234,567 matches in 12.35 s"},
                                         SummaryCase{true, 1, 120us, u"Exact Match: 1 match in 0.12 ms"},
                                         SummaryCase{true, 0, 1500us, u"Exact Match: 0 matches in 1.5 ms"}));

// Tenths are cut, not rounded: 349ms gives "0.3 s" and 59999ms gives "59.9 s". From 60 s the text
// is minutes plus zero-padded seconds, so 125.9 s gives "2 min 05 s", and 3 h stays in minutes.
TEST(FormatElapsed, CountsTenthsThenMinutes)
{
    EXPECT_EQ(FormatElapsed(0ms), u"0.0 s");
    EXPECT_EQ(FormatElapsed(349ms), u"0.3 s");
    EXPECT_EQ(FormatElapsed(59999ms), u"59.9 s");
    EXPECT_EQ(FormatElapsed(60s), u"1 min 00 s");
    EXPECT_EQ(FormatElapsed(125s + 900ms), u"2 min 05 s");
    EXPECT_EQ(FormatElapsed(3h), u"180 min 00 s");
}

TEST(FormatWorkStatus, SaysWhatAndHowMany)
{
    // The count gets thousands separators, and "match" is singular only for a count of 1.
    EXPECT_EQ(FormatWorkStatus(u"Showing", 100000), u"Showing 100,000 matches…");
    EXPECT_EQ(FormatWorkStatus(u"Colouring", 1), u"Colouring 1 match…");
}

} // namespace
