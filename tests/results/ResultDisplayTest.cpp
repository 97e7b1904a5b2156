/*
 * Tests the texts, control visibility and button states derived from a MatchResultStore after a
 * real evaluation. A parameterized suite runs each case's pattern, takes any group steps, then
 * compares the texts and a visibility string. Navigation tests replay scripted steps through Walk,
 * checking the return value, current match and group, and button string after each.
 */
#include "results/ResultDisplay.h"
#include "eval/Evaluation.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

// Googletest prints failing ResultTexts through this overload, found by argument-dependent lookup,
// which is why it sits outside the anonymous namespace.
void PrintTo(const ResultTexts& t, std::ostream* os)
{
    using testing::PrintToString;
    *os << "{matchPane " << PrintToString(t.matchPane) << ", groupPane " << PrintToString(t.groupPane)
        << ", matchCounter " << PrintToString(t.matchCounter) << ", matchIndex " << PrintToString(t.matchIndex)
        << ", matchLength " << PrintToString(t.matchLength) << ", groupCounter " << PrintToString(t.groupCounter)
        << ", groupIndex " << PrintToString(t.groupIndex) << ", groupLength " << PrintToString(t.groupLength) << "}";
}

namespace {

using Text = std::optional<std::u16string>;
// Expected value for a text field that ComputeResultTexts leaves as nullopt instead of giving a
// string.
constexpr std::nullopt_t kKeep = std::nullopt;

void RunOn(MatchResultStore& store, std::u16string pattern, std::u16string subject, bool exact)
{
    // The middle fields stay at zero and false, so only exact varies between runs.
    EvaluationRequest request{std::move(pattern), std::move(subject), 0, false, false, exact};
    Evaluate(request, store);
}

// Visibility as "counter index length / group counter index length", 1 = shown.
std::string Visibility(const ControlStates& s)
{
    // Each flag becomes one character, so a whole state compares as one short string such as
    // 111/000.
    auto bit = [](bool b) { return b ? '1' : '0'; };
    return {bit(s.matchCounterVisible), bit(s.matchIndexVisible), bit(s.matchLengthVisible), '/',
            bit(s.groupCounterVisible), bit(s.groupIndexVisible), bit(s.groupLengthVisible)};
}

// Buttons as "next prev / next prev": h hidden, d disabled, e enabled.
std::string Buttons(const ControlStates& s)
{
    // Visibility is checked before enabled state, so a hidden button reads h whatever its enabled
    // flag.
    auto code = [](ButtonState b) { return !b.visible ? 'h' : b.enabled ? 'e' : 'd'; };
    return {code(s.matchNext), code(s.matchPrev), '/', code(s.groupNext), code(s.groupPrev)};
}

struct DisplayCase {
    const char* name;
    std::u16string pattern; // empty: no run at all
    std::u16string subject;
    bool exact;
    // Number of StepGroup(+1) calls made after the run; each must succeed.
    int groupSteps;
    ResultTexts texts;
    std::string visibility;
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, PanesCountersAndVisibility)
{
    const DisplayCase& c = GetParam();
    MatchResultStore store;
    if (!c.pattern.empty())
        RunOn(store, c.pattern, c.subject, c.exact);
    // ASSERT stops the case at the first failed step, since the expectations below assume every
    // step happened.
    for (int i = 0; i < c.groupSteps; ++i)
        ASSERT_TRUE(StepGroup(store, +1));
    EXPECT_EQ(ComputeResultTexts(store), c.texts);
    EXPECT_EQ(Visibility(ComputeControlStates(store)), c.visibility);
}

// Exact runs say No match or Exact match instead of a counter. A group that took no part shows
// <<not matched>> with empty index and length; with no groups the group texts stay unset. x* on ab
// gives three empty matches. Index and length count CR LF as two, so b sits at 3.
const DisplayCase kDisplayCases[] = {
    {"BeforeARun", u"", u"", false, 0, {u"", u"", u"No matches", kKeep, kKeep, kKeep, kKeep, kKeep}, "000/000"},
    {"NoMatches", u"x", u"abc", false, 0, {u"", u"", u"No matches", kKeep, kKeep, kKeep, kKeep, kKeep}, "100/000"},
    {"NoExactMatch", u"ab", u"abc", true, 0, {u"", u"", u"No match", kKeep, kKeep, kKeep, kKeep, kKeep}, "100/000"},
    {"ExactMatchWithoutGroups",
     u"a.c",
     u"abc",
     true,
     0,
     {u"abc", u"", u"Exact match", u"Index: 0", u"Length: 3", kKeep, kKeep, kKeep},
     "111/000"},
    {"ExactMatchSecondGroup",
     u"(a)(b)c",
     u"abc",
     true,
     1,
     {u"abc", u"b", u"Exact match", u"Index: 0", u"Length: 3", u"2 / 2", u"Index: 1", u"Length: 1"},
     "111/111"},
    {"GroupThatTookNoPart",
     u"(a)|(b)",
     u"b",
     false,
     0,
     {u"b", u"<<not matched>>", u"1 / 1", u"Index: 0", u"Length: 1", u"1 / 2", u"", u""},
     "111/111"},
    {"GroupThatTookPart",
     u"(a)|(b)",
     u"b",
     false,
     1,
     {u"b", u"b", u"1 / 1", u"Index: 0", u"Length: 1", u"2 / 2", u"Index: 0", u"Length: 1"},
     "111/111"},
    {"ZeroLengthMatch",
     u"x*",
     u"ab",
     false,
     0,
     {u"", u"", u"1 / 3", u"Index: 0", u"Length: 0", kKeep, kKeep, kKeep},
     "111/000"},
    {"IndexCountsCrLfAsTwo",
     u"b",
     u"a\r\nb",
     false,
     0,
     {u"b", u"", u"1 / 1", u"Index: 3", u"Length: 1", kKeep, kKeep, kKeep},
     "111/000"},
    {"LengthCountsCrLfAsTwo",
     u"a\\s+(b)",
     u"a\r\nb",
     false,
     0,
     {u"a\r\nb", u"b", u"1 / 1", u"Index: 0", u"Length: 4", u"1 / 1", u"Index: 3", u"Length: 1"},
     "111/111"},
};

// Each case's name becomes its test name, so names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(Results, Display, testing::ValuesIn(kDisplayCases),
                         [](const testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

TEST(Display, CountersOfALaterMatch)
{
    MatchResultStore store;
    // Five two-letter matches; one match step lands on cd at 3 and one group step on its second
    // group d at 4, and counters show one-based positions.
    RunOn(store, u"(\\w)(\\w)", u"ab cd ef gh ij", false);
    ASSERT_TRUE(StepMatch(store, +1));
    ASSERT_TRUE(StepGroup(store, +1));
    ResultTexts t = ComputeResultTexts(store);
    EXPECT_EQ(t.matchCounter, Text(u"2 / 5"));
    EXPECT_EQ(t.matchIndex, Text(u"Index: 3"));
    EXPECT_EQ(t.groupCounter, Text(u"2 / 2"));
    EXPECT_EQ(t.groupIndex, Text(u"Index: 4"));
    EXPECT_EQ(t.groupPane, Text(u"d"));
}

enum class Step { MatchNext, MatchPrev, GroupNext, GroupPrev };

struct NavigationStep {
    Step step;
    bool changed;
    int m, g;
    const char* buttons;
};

void Walk(MatchResultStore& store, std::initializer_list<NavigationStep> steps)
{
    // Labels any failure with its step number.
    int i = 0;
    for (const NavigationStep& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        bool changed = false;
        switch (s.step) {
        case Step::MatchNext:
            changed = StepMatch(store, +1);
            break;
        case Step::MatchPrev:
            changed = StepMatch(store, -1);
            break;
        case Step::GroupNext:
            changed = StepGroup(store, +1);
            break;
        case Step::GroupPrev:
            changed = StepGroup(store, -1);
            break;
        }
        EXPECT_EQ(changed, s.changed);
        EXPECT_EQ(store.m_currentMatch, s.m);
        EXPECT_EQ(store.m_currentGroup, s.g);
        EXPECT_EQ(Buttons(ComputeControlStates(store)), s.buttons);
    }
}

TEST(Navigation, StepsStopAtBothEndsAndANewMatchStartsAtItsFirstGroup)
{
    MatchResultStore store;
    RunOn(store, u"(\\w)(\\w)(\\w)", u"abc def ghi", false);
    // First match and first group start current, so both previous buttons are disabled and both
    // next buttons enabled.
    ASSERT_EQ(Buttons(ComputeControlStates(store)), "ed/ed");
    // Steps never wrap: at either end they return false and change nothing, and any change of
    // match resets the group to 0.
    Walk(store, {
                    {Step::GroupPrev, false, 0, 0, "ed/ed"},
                    {Step::GroupNext, true, 0, 1, "ed/ee"},
                    {Step::GroupNext, true, 0, 2, "ed/de"},
                    {Step::GroupNext, false, 0, 2, "ed/de"},
                    {Step::MatchNext, true, 1, 0, "ee/ed"},
                    {Step::GroupNext, true, 1, 1, "ee/ee"},
                    {Step::MatchNext, true, 2, 0, "de/ed"},
                    {Step::MatchNext, false, 2, 0, "de/ed"},
                    {Step::GroupNext, true, 2, 1, "de/ee"},
                    {Step::MatchPrev, true, 1, 0, "ee/ed"},
                    {Step::MatchPrev, true, 0, 0, "ed/ed"},
                    {Step::MatchPrev, false, 0, 0, "ed/ed"},
                    {Step::MatchNext, true, 1, 0, "ee/ed"},
                });
}

TEST(Navigation, WithoutGroupsTheGroupButtonsStayHiddenAndInert)
{
    MatchResultStore store;
    RunOn(store, u"a", u"aaa", false);
    // Without groups the group buttons stay hidden and group steps return false, leaving the group
    // at -1.
    ASSERT_EQ(Buttons(ComputeControlStates(store)), "ed/hh");
    Walk(store, {
                    {Step::GroupNext, false, 0, -1, "ed/hh"},
                    {Step::GroupPrev, false, 0, -1, "ed/hh"},
                    {Step::MatchNext, true, 1, -1, "ee/hh"},
                    {Step::MatchNext, true, 2, -1, "de/hh"},
                    {Step::GroupNext, false, 2, -1, "de/hh"},
                });
}

TEST(Navigation, NothingMovesWithoutAResult)
{
    struct Case {
        std::u16string pattern, subject;
        bool exact;
    } cases[] = {{u"", u"", false}, {u"x", u"abc", false}, {u"b", u"abc", true}};
    for (const Case& c : cases) {
        MatchResultStore store;
        if (!c.pattern.empty())
            RunOn(store, c.pattern, c.subject, c.exact);
        Walk(store, {
                        {Step::MatchNext, false, -1, -1, "hh/hh"},
                        {Step::MatchPrev, false, -1, -1, "hh/hh"},
                        {Step::GroupNext, false, -1, -1, "hh/hh"},
                        {Step::GroupPrev, false, -1, -1, "hh/hh"},
                    });
    }
}

TEST(Navigation, ANewMatchWithoutGroupsHasNoCurrentGroup)
{
    // Not something one expression produces, but the rule is per match.
    MatchResultStore store;
    // Built by hand so that match 0 has one group and match 1 none.
    store.m_lastPattern = u"p";
    store.m_lastSubject = u"xy";
    store.AppendMatch(u"x", 0, {u"x"}, {0}, {1});
    store.AppendMatch(u"y", 1, {}, {}, {});
    store.SelectFirst();
    // Entering the groupless match sets the group to -1 and hides the group buttons; going back
    // sets it to 0, and with its single group both group buttons are shown but disabled.
    Walk(store, {
                    {Step::MatchNext, true, 1, -1, "de/hh"},
                    {Step::MatchPrev, true, 0, 0, "ed/dd"},
                });
}

} // namespace
