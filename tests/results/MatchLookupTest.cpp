/*
 * Tests looking up a match by subject position, jumping to a match, parsing a typed match number,
 * and naming and describing window options. A hand-built store with four matches, one of them
 * empty, feeds the first two tests; most tests check a table of inputs against expected answers.
 */
#include "results/MatchLookup.h"
#include "options/WindowOptions.h"
#include "results/ResultDisplay.h"

#include <gtest/gtest.h>

namespace {

// Matches at [1,3), [3,3) (empty), [5,6), [8,10) in a ten-character subject.
MatchResultStore Store()
{
    MatchResultStore s;
    s.m_lastPattern = u"p";
    s.m_lastSubject = u"0123456789";
    // Arguments are the match text, its start, then per group its text, start and length; the
    // empty match gets no groups.
    s.AppendMatch(u"12", 1, {u"1"}, {1}, {1});
    s.AppendMatch(u"", 3, {}, {}, {});
    s.AppendMatch(u"5", 5, {u"5"}, {5}, {1});
    s.AppendMatch(u"89", 8, {u"8"}, {8}, {1});
    s.SelectFirst();
    return s;
}

TEST(MatchAtPosition, FindsTheMatchHoldingTheCharacter)
{
    const MatchResultStore s = Store();
    // Ends are exclusive, so 3 is in no match: [1,3) stops before it, and the empty match at 3
    // holds no character.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, -1}, {1, 0}, {2, 0}, {3, -1}, {4, -1}, {5, 2}, {6, -1}, {7, -1}, {8, 3}, {9, 3}, {10, -1}, {-1, -1},
    };
    for (auto [position, match] : cases)
        EXPECT_EQ(MatchAtPosition(s, position), match) << "position " << position;
    EXPECT_EQ(MatchAtPosition(MatchResultStore(), 0), -1);
}

TEST(GoToMatch, MakesTheMatchAndItsFirstGroupCurrent)
{
    MatchResultStore s = Store();
    // Cleared so the test shows GoToMatch resetting the group to the first one.
    s.m_currentGroup = -1;
    EXPECT_TRUE(GoToMatch(s, 3));
    EXPECT_EQ(s.m_currentMatch, 3);
    EXPECT_EQ(s.m_currentGroup, 0);
    EXPECT_FALSE(GoToMatch(s, 3)); // already there
    EXPECT_TRUE(GoToMatch(s, 1));
    EXPECT_EQ(s.m_currentGroup, -1); // a match without groups
    // Out-of-range indices are refused and leave the current match alone.
    EXPECT_FALSE(GoToMatch(s, 4));
    EXPECT_FALSE(GoToMatch(s, -1));
    EXPECT_EQ(s.m_currentMatch, 1);
}

TEST(ParseMatchNumber, AcceptsOneToTheCountAndSaysWhyNot)
{
    struct Case {
        std::u16string text;
        std::int32_t count;
        MatchNumberAnswer answer;
    };
    const std::u16string range = u"Type a match number from 1 to 12.";
    // One-based input gives a zero-based index. Outer whitespace and leading zeros pass, a sign or
    // inner space is not a number, and an over-long number still reads as a missing match that
    // echoes the text.
    const Case cases[] = {
        {u"1", 12, {0, {}}},
        {u" 12\t", 12, {11, {}}},
        {u"007", 12, {6, {}}},
        {u"13", 12, {std::nullopt, u"There is no match 13. " + range}},
        {u"0", 12, {std::nullopt, u"There is no match 0. " + range}},
        {u"99999999999999999999", 12, {std::nullopt, u"There is no match 99999999999999999999. " + range}},
        {u"", 12, {std::nullopt, range}},
        {u"-1", 12, {std::nullopt, u"\u201C-1\u201D is not a number. " + range}},
        {u"1 2", 12, {std::nullopt, u"\u201C1 2\u201D is not a number. " + range}},
        {u"100000", 100000, {99999, {}}},
        {u"1", 0, {std::nullopt, u"There are no matches to go to."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMatchNumber(c.text, c.count), c.answer)
            << std::string(c.text.begin(), c.text.end()) << " of " << c.count;
}

TEST(WindowOptions, NamesRoundTripAndJunkIsRefused)
{
    using O = WindowOptions;
    // Names round-trip; parsing is case sensitive and refuses empty text.
    for (SearchRule r : {SearchRule::Iterator, SearchRule::FreshStart})
        EXPECT_EQ(ParseRule(StoredName(r)), r);
    for (O::LineBreaks l : {O::LineBreaks::CrLf, O::LineBreaks::Lf})
        EXPECT_EQ(ParseLineBreaks(StoredName(l)), l);
    for (O::Library l : {O::Library::Libstdcxx, O::Library::Libcxx})
        EXPECT_EQ(ParseLibrary(StoredName(l)), l);
    EXPECT_EQ(StoredName(SearchRule::FreshStart), u"fresh-start"); // as the command-line tool spells it
    EXPECT_EQ(StoredName(O::Library::Libcxx), u"libc++");
    EXPECT_FALSE(ParseRule(u"Iterator").has_value());
    EXPECT_FALSE(ParseLibrary(u"").has_value());

    O o;
    o.locale = "C"; // the user's would depend on the environment
    EXPECT_EQ(ComputeStatusTexts(o),
              (StatusTexts{u"Rule: regex_iterator", u"Line breaks: LF", u"libstdc++", u"Locale: C"}));
    o.rule = SearchRule::FreshStart;
    o.lineBreaks = O::LineBreaks::CrLf;
    o.library = O::Library::Libcxx;
    // Zero reads as unlimited, and the flag bit set next is listed by name, joined to the locale
    // by middle dots.
    o.stackLimit = 0;
    o.matchFlags = 1U << 6;
    EXPECT_EQ(ComputeStatusTexts(o), (StatusTexts{u"Rule: fresh start", u"Line breaks: CR LF", u"libc++",
                                                  u"Locale: C \u00B7 Stack: unlimited \u00B7 match_continuous"}));
}

} // namespace
