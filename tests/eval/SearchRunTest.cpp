/*
 * Runs each search case through Evaluate under the iterator rule and the fresh-start rule, reads
 * the stored matches back as text and position pairs, and compares them with the expected list.
 * Each case lists what std::regex_iterator finds; freshStart holds a second list only where the
 * fresh-start loop finds other matches. A second table checks exact runs. A plain test checks the
 * capture groups stored per match, unmatched ones included, and the store's current match and
 * group afterwards. Positions count UTF-16 units, so a non-BMP character and a CR LF pair each
 * count as two.
 */
#include "TestText.h"
#include "eval/Evaluation.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One stored match: its text and its position in the subject in UTF-16 units.
struct Found {
    std::u16string text;
    int position;
    bool operator==(const Found&) const = default;
};

struct RunCase {
    const char* name;
    std::u16string pattern;
    std::u16string subject;
    bool exact;
    int grammar;
    std::vector<Found> matches;                     // std::regex_iterator's
    // Left unset when both rules find the same matches; the test then expects matches for both.
    std::optional<std::vector<Found>> freshStart{}; // where the fresh-start loop differs
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}
// Lets gtest print a mismatched list as text@position entries.
void PrintTo(const Found& f, std::ostream* os)
{
    *os << Narrow(f.text) << "@" << f.position;
}

class RunTable : public testing::TestWithParam<RunCase> {};

TEST_P(RunTable, StoresTheMatchesInOrderUnderEitherRule)
{
    const RunCase& c = GetParam();
    for (SearchRule rule : {SearchRule::Iterator, SearchRule::FreshStart}) {
        MatchResultStore store;
        // Of the booleans, only exact is set from the case; it asks for the whole subject to match
        // instead of a search.
        EvaluationResult r = Evaluate({c.pattern, c.subject, c.grammar, false, false, c.exact, rule}, store);
        ASSERT_EQ(r.outcome, EvaluationOutcome::Completed);
        std::vector<Found> got;
        // Reads the store by index from 0 up to MatchCount, keeping its order.
        for (int i = 0; i < store.MatchCount(); ++i)
            got.push_back({std::u16string(store.Match(i).text), store.Match(i).position});
        if (rule == SearchRule::Iterator)
            EXPECT_EQ(got, c.matches) << "iterator";
        else
            EXPECT_EQ(got, c.freshStart.value_or(c.matches)) << "fresh start";
    }
}

// The grammar numbers passed to Evaluate, named for the tables below.
const int ECMA = 0, BRE = 1, ERE = 2, AWK = 3, GREP = 4, EGREP = 5;
using F = std::vector<Found>;

// Worked examples: "a*" on "aab" gives "aa"@0 and then empties at 2 and 3 for the iterator, while
// the fresh start stops after the empty at 2. "x*" on an emoji then "b" steps over the whole
// surrogate pair, giving empties at 0, 2 and 3. GREP's "^b" on "a\nb" finds nothing, because its
// caret does not match after a newline. "tour|tournament" takes "tour", the first alternative that
// fits, not the longest.
INSTANTIATE_TEST_SUITE_P(
    Search, RunTable,
    testing::Values(
        RunCase{"every_a", u"a", u"banana", false, ECMA, {{u"a", 1}, {u"a", 3}, {u"a", 5}}},
        // The iterator finds the empty match at the end that the fresh start never reaches.
        RunCase{"empty_matches", u"x*", u"ab", false, ECMA, {{u"", 0}, {u"", 1}, {u"", 2}}, F{{u"", 0}, {u"", 1}}},
        RunCase{"empty_after_nonempty",
                u"a*",
                u"aab",
                false,
                ECMA,
                {{u"aa", 0}, {u"", 2}, {u"", 3}},
                F{{u"aa", 0}, {u"", 2}}},
        // The iterator lets the anchors look back on the previous character.
        RunCase{"caret_only_at_the_start", u"^a", u"aaa", false, ECMA, {{u"a", 0}}, F{{u"a", 0}, {u"a", 1}, {u"a", 2}}},
        RunCase{"boundary_only_between_words",
                u"\\b\\w",
                u"hello world",
                false,
                ECMA,
                {{u"h", 0}, {u"w", 6}},
                F{{u"h", 0},
                  {u"e", 1},
                  {u"l", 2},
                  {u"l", 3},
                  {u"o", 4},
                  {u"w", 6},
                  {u"o", 7},
                  {u"r", 8},
                  {u"l", 9},
                  {u"d", 10}}},
        RunCase{"dollar_at_the_end", u"$", u"ab", false, ECMA, {{u"", 2}}},
        RunCase{"lookahead_empty_matches", u"(?=a)", u"aa", false, ECMA, {{u"", 0}, {u"", 1}}},
        // After an empty match the iterator first retries the same place for a non-empty one.
        RunCase{"nonempty_retry_at_the_same_place",
                u"(?:)|a",
                u"a",
                false,
                ECMA,
                {{u"", 0}, {u"a", 0}, {u"", 1}},
                F{{u"", 0}}},
        RunCase{"nothing", u"b", u"aaa", false, ECMA, {}},
        RunCase{"crlf_counts_two", u"b", u"a\r\nb", false, ECMA, {{u"b", 3}}},
        RunCase{"empty_step_lands_between_cr_and_lf",
                u"x*",
                u"\r\n",
                false,
                ECMA,
                {{u"", 0}, {u"", 1}, {u"", 2}},
                F{{u"", 0}, {u"", 1}}},
        RunCase{"empty_step_over_a_non_bmp_character",
                u"x*",
                u"\U0001F600b",
                false,
                ECMA,
                {{u"", 0}, {u"", 2}, {u"", 3}},
                F{{u"", 0}, {u"", 2}}},
        RunCase{"bre_caret", u"^a", u"aaa", false, BRE, {{u"a", 0}}, F{{u"a", 0}, {u"a", 1}, {u"a", 2}}},
        RunCase{
            "bre_optional", u"a\\{0,1\\}", u"ab", false, BRE, {{u"a", 0}, {u"", 1}, {u"", 2}}, F{{u"a", 0}, {u"", 1}}},
        RunCase{"ere_star",
                u"a*",
                u"baac",
                false,
                ERE,
                {{u"", 0}, {u"aa", 1}, {u"", 3}, {u"", 4}},
                F{{u"", 0}, {u"aa", 1}, {u"", 3}}},
        RunCase{"awk_empty", u"x*", u"ab", false, AWK, {{u"", 0}, {u"", 1}, {u"", 2}}, F{{u"", 0}, {u"", 1}}},
        RunCase{"grep_caret_not_after_newline", u"^b", u"a\nb", false, GREP, {}},
        RunCase{"grep_star", u"b*", u"abb", false, GREP, {{u"", 0}, {u"bb", 1}, {u"", 3}}, F{{u"", 0}, {u"bb", 1}}},
        RunCase{"egrep_dollar_alternative", u"a|b$", u"abab", false, EGREP, {{u"a", 0}, {u"a", 2}, {u"b", 3}}},
        RunCase{"after_emoji", u"b", u"\U0001F600b", false, ECMA, {{u"b", 2}}},
        RunCase{"dot_takes_whole_emoji", u".", u"a\U0001F600", false, ECMA, {{u"a", 0}, {u"\U0001F600", 1}}},
        RunCase{"ecmascript_alternation_is_leftmost", u"tour|tournament", u"tournament", false, ECMA, {{u"tour", 0}}},
        RunCase{"backreference", u"(a)\\1", u"xaay", false, ECMA, {{u"aa", 1}}}));

// An exact run stores either the whole subject as one match at 0 or nothing, so "a" on "ab" stores
// nothing.
INSTANTIATE_TEST_SUITE_P(Exact, RunTable,
                         testing::Values(RunCase{"whole", u"a+", u"aaa", true, ECMA, {{u"aaa", 0}}},
                                         RunCase{"part_is_no_match", u"a", u"ab", true, ECMA, {}},
                                         RunCase{"crlf_in_both", u"a\r\nb", u"a\r\nb", true, ECMA, {{u"a\r\nb", 0}}},
                                         RunCase{"bre_interval", u"a\\{2\\}", u"aa", true, BRE, {{u"aa", 0}}}),
                         [](const testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

// One capture group of a match: its text, its position, and matched as an int, 1 when the group
// took part and 0 when it did not.
struct Group {
    std::u16string text;
    int position;
    int matched;
    bool operator==(const Group&) const = default;
};

void PrintTo(const Group& g, std::ostream* os)
{
    *os << Narrow(g.text) << "@" << g.position << "/" << g.matched;
}

// One inner vector per match, each holding that match's groups in index order.
std::vector<std::vector<Group>> GroupsOf(const MatchResultStore& s)
{
    std::vector<std::vector<Group>> all;
    for (int i = 0; i < s.MatchCount(); ++i) {
        std::vector<Group> one;
        for (int g = 0; g < s.GroupCount(i); ++g)
            one.push_back({std::u16string(s.Group(i, g).text), s.Group(i, g).position, s.Group(i, g).matched});
        all.push_back(one);
    }
    return all;
}

// Only capture groups are listed, not the whole match. The skipped group in "a(b)?c" on "ac" is
// empty, has matched 0 and sits at 2, the subject's length. A group that took part with empty
// text, as "(a*)" before "b", has matched 1.
TEST(Groups, ParticipationPositionsAndTexts)
{
    struct Case {
        std::u16string pattern, subject;
        bool exact;
        std::vector<std::vector<Group>> groups;
        // Expected m_currentGroup: 0 when the first match has groups and -1 when it has none, as
        // for "a" on "aa".
        int currentGroup;
    } cases[] = {
        {u"a(b)?c", u"ac", true, {{{u"", 2, 0}}}, 0},
        {u"(x)|(y)", u"xy", false, {{{u"x", 0, 1}, {u"", 2, 0}}, {{u"", 2, 0}, {u"y", 1, 1}}}, 0},
        {u"(a)|(b)", u"b", true, {{{u"", 1, 0}, {u"b", 0, 1}}}, 0},
        {u"(a*)b", u"b", true, {{{u"", 0, 1}}}, 0},
        {u"a(b*)c", u"ac", false, {{{u"", 1, 1}}}, 0},
        {u"a", u"aa", false, {{}, {}}, -1},
        {u"(\\w)\\w", u"\U0001F600 xy", false, {{{u"x", 3, 1}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.pattern) + " on " + Narrow(c.subject));
        MatchResultStore store;
        // The result is not checked here, and the rule is left at its default.
        Evaluate({c.pattern, c.subject, 0, false, false, c.exact}, store);
        EXPECT_EQ(GroupsOf(store), c.groups);
        // After a run the store's current match is the first one.
        EXPECT_EQ(store.m_currentMatch, 0);
        EXPECT_EQ(store.m_currentGroup, c.currentGroup);
    }
}

} // namespace
