/*
 * Checks how the matches and groups of a run are coloured in the subject box, and how the current
 * group is found in the pattern. ToRichEditPosition and RichEditPositionMap turn string positions
 * into box positions. ComputeSubjectHighlights and SubjectHighlightLayout give role-tagged ranges,
 * FlattenRanges merges overlapping ones, and SpansIn gives only the ranges in one window of the
 * box. Canvas is the slow reference the fast paths are compared with: it paints ranges one by one
 * into arrays of per-position roles, so the last range painted at a position wins. Stores come
 * either from a real Evaluate run through Search or are built by hand with AppendMatch, including
 * a large one of about a hundred thousand matches.
 */
#include "results/Highlighting.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "results/ResultDisplay.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Names each role for failure messages; "?" covers any value outside the five listed.
const char* RoleName(HighlightRole role)
{
    switch (role) {
    case HighlightRole::MatchSelected:
        return "MatchSelected";
    case HighlightRole::MatchOther:
        return "MatchOther";
    case HighlightRole::GroupSelected:
        return "GroupSelected";
    case HighlightRole::GroupOther:
        return "GroupOther";
    case HighlightRole::GroupInactive:
        return "GroupInactive";
    }
    return "?";
}

} // namespace

// Declared at global scope, outside the anonymous namespace, where gtest's printer finds it for
// HighlightRange; a range prints half-open, as [start,end), followed by its role.
void PrintTo(const HighlightRange& r, std::ostream* os)
{
    *os << "[" << r.start << "," << r.end << ") " << RoleName(r.role);
}

namespace {

using R = HighlightRole;
using Ranges = std::vector<HighlightRange>;
using Parens = std::optional<std::pair<int32_t, int32_t>>;

// Runs Evaluate with the request's remaining fields at 0 and false, filling a fresh store.
MatchResultStore Search(std::u16string pattern, std::u16string subject)
{
    MatchResultStore store;
    Evaluate({std::move(pattern), std::move(subject), 0, false, false, false}, store);
    return store;
}

// The colour of every box position, painted range by range the slow way.
struct Canvas {
    // background takes match roles and text takes group roles; an empty optional marks a position
    // nothing painted.
    std::vector<std::optional<HighlightRole>> background, text;

    explicit Canvas(std::size_t length) : background(length), text(length) {}
    // Ranges are filled in list order, so a later one overwrites an earlier one where they
    // overlap; nothing checks bounds, so each caller sizes the canvas past every end it paints.
    void Paint(const SubjectHighlights& h)
    {
        for (const HighlightRange& r : h.matches)
            std::fill(background.begin() + r.start, background.begin() + r.end, r.role);
        for (const HighlightRange& r : h.groups)
            std::fill(text.begin() + r.start, text.begin() + r.end, r.role);
    }
    bool operator==(const Canvas&) const = default;
};

// The box length is the box position of the subject's end: the string length less its line feeds.
std::size_t BoxLength(const MatchResultStore& store)
{
    return static_cast<std::size_t>(
        ToRichEditPosition(store.m_lastSubject, static_cast<int32_t>(store.m_lastSubject.size())));
}

// Paints the whole state (m, g), with both kinds on, into a canvas of the given length.
Canvas PaintedState(const SubjectHighlightLayout& layout, std::size_t length, int32_t m, int32_t g)
{
    Canvas canvas(length);
    canvas.Paint(layout.Paint(m, g, true, true));
    return canvas;
}

TEST(RichEditPosition, DropsTheLineFeedsBeforeThePosition)
{
    // Every line feed is dropped, lone or after a CR: "a\r\n\r\nb" at 5 has two before it, giving
    // 3, and "\n\n" at 2 gives 0.
    struct Case {
        std::u16string text;
        int32_t x, expected;
    } cases[] = {
        {u"", 0, 0},          {u"abc", 2, 2},        {u"a\r\nb", 2, 2}, {u"a\r\nb", 3, 2},
        {u"a\r\nb", 4, 3},    {u"\n\n", 1, 0},       {u"\n\n", 2, 0},   {u"\r\r\n", 2, 2},
        {u"a\nb\r\nc", 6, 4}, {u"a\r\n\r\nb", 5, 3}, {u"\nx", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.x));
        EXPECT_EQ(ToRichEditPosition(c.text, c.x), c.expected);
        // The map must agree with the direct count everywhere, past the end too.
        const RichEditPositionMap map(c.text);
        for (int32_t x = 0; x <= static_cast<int32_t>(c.text.size()) + 2; ++x)
            EXPECT_EQ(map(x), ToRichEditPosition(c.text, x)) << "x = " << x;
    }
}

TEST(RichEditPosition, CursorAgreesWhateverTheOrderOfLookups)
{
    // A fixed seed makes the text and the lookups the same on every run.
    std::mt19937 random(7);
    std::u16string text;
    for (int i = 0; i < 5000; ++i)
        text += random() % 4 == 0 ? u"\r\n" : random() % 9 == 0 ? u"\n" : u"x";
    const auto size = static_cast<int32_t>(text.size());
    const RichEditPositionMap map(text);

    std::vector<int32_t> xs;
    // The random step may be 0, so some positions repeat.
    for (int32_t x = 0; x <= size; x += static_cast<int32_t>(random() % 5))
        xs.push_back(x); // ascending in small steps, as a search yields them
    // Then downward from three past the end, in steps under 40.
    for (int32_t x = size + 3; x >= 0; x -= static_cast<int32_t>(random() % 40))
        xs.push_back(x);
    for (int i = 0; i < 2000; ++i)
        xs.push_back(static_cast<int32_t>(random() % static_cast<unsigned>(size + 2)));
    // The two edges and the positions just outside the text on both sides.
    xs.insert(xs.end(), {0, size, 1, size - 1, -1, size + 1});

    // One cursor serves every lookup in turn, so whatever it keeps between calls must never change
    // a result.
    RichEditPositionMap::Cursor cursor(map);
    for (int32_t x : xs)
        ASSERT_EQ(cursor(x), ToRichEditPosition(text, x)) << "x = " << x;
}

TEST(SubjectRanges, StoredPositionsBecomeBoxRanges)
{
    struct Case {
        std::u16string pattern, subject;
        Ranges expected;
    } cases[] = {
        {u"c", u"ab\r\ncd", {{3, 4, R::MatchSelected}}},
        {u"b\r\nc", u"ab\r\ncd", {{1, 4, R::MatchSelected}}},
        {u"\\r\\n", u"ab\r\ncd", {{2, 3, R::MatchSelected}}},
        {u"b", u"a\r\nb", {{2, 3, R::MatchSelected}}},
        {u"\\n", u"ab\r\ncd", {}}, // the second half of a line break colours nothing
        {u"x*", u"ab", {}},        // nor does an empty match
        {u"\\r", u"\r\n\r\n", {{0, 1, R::MatchSelected}, {1, 2, R::MatchOther}}},
        {u"d$", u"a\r\nb\r\nd", {{4, 5, R::MatchSelected}}},
    };
    // In "ab\r\ncd" the "c" sits at string 4 and box 3, one line feed before it, and a match of
    // "\r\n" covers only box position 2, its CR.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pattern));
        MatchResultStore store = Search(c.pattern, c.subject);
        // A non-empty last subject shows the search ran and kept its subject.
        ASSERT_NE(store.m_lastSubject, u"");
        SubjectHighlights h = ComputeSubjectHighlights(store, true, true);
        // Sorted by start, since the function gives ranges in painting order, which the next test
        // checks.
        std::sort(h.matches.begin(), h.matches.end(),
                  [](const HighlightRange& a, const HighlightRange& b) { return a.start < b.start; });
        EXPECT_EQ(h.matches, c.expected);
        EXPECT_EQ(h.groups, Ranges{});
    }
}

TEST(SubjectRanges, RolesInPaintingOrder)
{
    // With match 1 current after StepMatch, the others come first in order and the selected one
    // last, so it is painted over them.
    MatchResultStore three = Search(u"a", u"a a a");
    ASSERT_TRUE(StepMatch(three, +1));
    EXPECT_EQ(ComputeSubjectHighlights(three, true, true).matches,
              (Ranges{{0, 1, R::MatchOther}, {4, 5, R::MatchOther}, {2, 3, R::MatchSelected}}));

    // Match 0 "ac" (its second group took no part), match 1 "abc"; current
    // is match 1 with its second group.
    MatchResultStore store = Search(u"(a)(b)?(c)", u"ac abc");
    ASSERT_TRUE(StepMatch(store, +1));
    ASSERT_TRUE(StepGroup(store, +1));
    const Ranges matches{{0, 2, R::MatchOther}, {3, 6, R::MatchSelected}};
    // Match 0's groups lie at 0 and 1, the group that took no part giving no range, and all are
    // inactive as match 0 is not current; in match 1 group 1, "b" at 4, is selected and comes
    // after the others.
    const Ranges groups{{0, 1, R::GroupInactive},
                        {1, 2, R::GroupInactive},
                        {3, 4, R::GroupOther},
                        {5, 6, R::GroupOther},
                        {4, 5, R::GroupSelected}};
    struct Case {
        bool matches, groups;
        SubjectHighlights expected;
    } cases[] = {
        {true, true, {matches, groups}},
        {true, false, {matches, {}}},
        {false, true, {{}, groups}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.matches) + std::to_string(c.groups));
        EXPECT_EQ(ComputeSubjectHighlights(store, c.matches, c.groups), c.expected);
    }

    // With no match current every group is inactive, the current group still last.
    store.ClearIndices();
    store.m_currentGroup = 0;
    EXPECT_EQ(ComputeSubjectHighlights(store, false, true).groups, (Ranges{{1, 2, R::GroupInactive},
                                                                           {0, 1, R::GroupInactive},
                                                                           {4, 5, R::GroupInactive},
                                                                           {5, 6, R::GroupInactive},
                                                                           {3, 4, R::GroupInactive}}));
    // With the group index at -1 as well, no match is selected.
    store.m_currentGroup = -1;
    EXPECT_EQ(ComputeSubjectHighlights(store, true, false).matches,
              (Ranges{{0, 2, R::MatchOther}, {3, 6, R::MatchOther}}));
}

TEST(Flatten, LastPaintedWinsAndEqualNeighboursJoin)
{
    // Ranges whose end is at or before their start vanish; the result is sorted, keeps the last
    // painted role at each position and joins touching ranges of one role, so in ThreeDeep the two
    // selected pieces split the GroupOther range into three.
    struct Case {
        const char* name;
        Ranges painted, expected;
    } cases[] = {
        {"Empty", {}, {}},
        {"EmptyRangesIgnored", {{2, 2, R::MatchOther}, {3, 1, R::MatchSelected}}, {}},
        {"DisjointOutOfOrder",
         {{5, 6, R::MatchOther}, {0, 2, R::MatchSelected}},
         {{0, 2, R::MatchSelected}, {5, 6, R::MatchOther}}},
        {"LaterInsideEarlier",
         {{0, 10, R::GroupOther}, {2, 4, R::GroupSelected}},
         {{0, 2, R::GroupOther}, {2, 4, R::GroupSelected}, {4, 10, R::GroupOther}}},
        {"EarlierInsideLater", {{2, 4, R::GroupSelected}, {0, 10, R::GroupOther}}, {{0, 10, R::GroupOther}}},
        {"PartialOverlap",
         {{0, 5, R::GroupOther}, {3, 8, R::GroupInactive}},
         {{0, 3, R::GroupOther}, {3, 8, R::GroupInactive}}},
        {"EndOfOneIsStartOfNext",
         {{0, 3, R::MatchOther}, {3, 6, R::MatchOther}, {6, 7, R::MatchSelected}},
         {{0, 6, R::MatchOther}, {6, 7, R::MatchSelected}}},
        {"SameRoleOverDifferentBetween",
         {{0, 9, R::GroupOther}, {3, 6, R::GroupSelected}, {1, 8, R::GroupOther}},
         {{0, 9, R::GroupOther}}},
        {"ThreeDeep",
         {{0, 9, R::GroupInactive}, {1, 8, R::GroupOther}, {2, 3, R::GroupSelected}, {5, 6, R::GroupSelected}},
         {{0, 1, R::GroupInactive},
          {1, 2, R::GroupOther},
          {2, 3, R::GroupSelected},
          {3, 5, R::GroupOther},
          {5, 6, R::GroupSelected},
          {6, 8, R::GroupOther},
          {8, 9, R::GroupInactive}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlattenRanges(c.painted), c.expected);
    }
}

TEST(Flatten, AgreesWithPaintingRangeByRange)
{
    // A fixed seed, so every round repeats exactly.
    std::mt19937 random(20240601);
    constexpr int32_t kLength = 60;
    const R roles[] = {R::GroupSelected, R::GroupOther, R::GroupInactive};
    for (int round = 0; round < 300; ++round) {
        // Up to 11 ranges a round, each starting below 60 and up to 14 long, some empty; canvases
        // of 75 cover every end, the largest being 59 + 14 = 73.
        Ranges painted(static_cast<std::size_t>(random() % 12));
        for (HighlightRange& r : painted) {
            r.start = static_cast<int32_t>(random() % kLength);
            r.end = r.start + static_cast<int32_t>(random() % 15);
            r.role = roles[random() % 3];
        }
        Canvas expected(kLength + 15), actual(kLength + 15);
        // The unflattened ranges painted in order are the reference the flat ones must reproduce.
        expected.Paint({{}, painted});
        const Ranges flat = FlattenRanges(painted);
        actual.Paint({{}, flat});
        ASSERT_EQ(actual, expected) << "round " << round;
        // Flat ranges must be in order, must not overlap, and must not leave two touching ranges
        // of one role.
        for (std::size_t i = 1; i < flat.size(); ++i) {
            ASSERT_LE(flat[i - 1].end, flat[i].start);
            ASSERT_FALSE(flat[i - 1].end == flat[i].start && flat[i - 1].role == flat[i].role);
        }
    }
}

// Every state the dialog can be in: each match with each of its groups, or
// with none when it has none.
std::vector<std::pair<int32_t, int32_t>> States(const MatchResultStore& store)
{
    // A match with no groups still gives one state, with group -1.
    std::vector<std::pair<int32_t, int32_t>> states;
    for (int32_t m = 0; m < store.MatchCount(); ++m) {
        if (store.GroupCount(m) == 0)
            states.emplace_back(m, -1);
        for (int32_t g = 0; g < store.GroupCount(m); ++g)
            states.emplace_back(m, g);
    }
    return states;
}

// In every state and every window of the box, the spans worked out for the
// window alone are what painting everything leaves there.
void ExpectWindowsGiveTheFullPainting(const MatchResultStore& store)
{
    // The layout is built once and asked about every state; each window [from, to) runs up to one
    // past the box's end, so the work grows with the states times the square of the box length.
    const SubjectHighlightLayout layout(store);
    const auto length = static_cast<int32_t>(BoxLength(store));
    for (auto [m, g] : States(store)) {
        const Canvas full = PaintedState(layout, static_cast<std::size_t>(length), m, g);
        for (int32_t from = 0; from <= length; ++from) {
            for (int32_t to = from + 1; to <= length + 1; ++to) {
                SCOPED_TRACE(std::to_string(m) + "," + std::to_string(g) + " in [" + std::to_string(from) + "," +
                             std::to_string(to) + ")");
                const SubjectHighlights spans = layout.SpansIn(from, to, m, g, true, true);
                // One longer than the box, since a span may reach to, which can be length + 1.
                Canvas window(static_cast<std::size_t>(length) + 1);
                window.Paint(spans);
                for (const auto* kind : {&spans.matches, &spans.groups}) {
                    for (std::size_t i = 0; i < kind->size(); ++i) {
                        const HighlightRange& r = (*kind)[i];
                        // Each span must lie inside the window, be non-empty, and start at or
                        // after the end of the previous span of its kind.
                        ASSERT_TRUE(from <= r.start && r.start < r.end && r.end <= to) << testing::PrintToString(r);
                        ASSERT_TRUE(i == 0 || (*kind)[i - 1].end <= r.start) << "overlaps the span before";
                    }
                }
                // Positions past the box's end have nothing in the full painting to compare with.
                for (int32_t x = from; x < std::min(to, length); ++x) {
                    const auto ux = static_cast<std::size_t>(x);
                    ASSERT_EQ(window.background[ux], full.background[ux]) << "background at " << x;
                    ASSERT_EQ(window.text[ux], full.text[ux]) << "text at " << x;
                }
            }
        }
    }
}

TEST(Windows, SpansOfAnyWindowAreTheFullPaintingThere)

{
    struct Case {
        std::u16string pattern, subject;
    } cases[] = {
        {u"(\\w)(\\w)?", u"ab c\r\nde"},
        // Captures inside a look-ahead reach into the next matches' groups.
        {u"(\\w)(?=(\\w\\w)(\\w*))", u"abcdef gh"},
        {u"(\\w)(?=\\w(\\w))", u"abcd"},
        {u"(a)|(b)|(\\r\\n)", u"ab\r\nba"},
        {u"((a)(b))", u"abab"},
        {u"x", u"xx\r\nx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pattern));
        MatchResultStore store = Search(c.pattern, c.subject);
        // More than one match is needed, so that some matches are not current.
        ASSERT_GT(store.MatchCount(), 1);
        ExpectWindowsGiveTheFullPainting(store);
    }
}

TEST(Windows, HoldForOverlappingMatchesAndGroupsBeforeTheirMatch)
{
    // No search gives these, but nothing in the colouring may rely on that.
    struct Item {
        int32_t position, length;
    };
    struct Match {
        Item match;
        std::vector<Item> groups; // length -1: took no part
    } matches[] = {
        {{0, 5}, {{3, 4}, {1, 1}}}, {{2, 5}, {{1, 2}, {0, -1}}}, {{4, 2}, {{0, 8}, {5, 1}}},
        {{8, 2}, {{9, 1}, {7, 2}}}, {{6, 1}, {{6, 3}, {0, -1}}},
    };
    // Positions are string units in a subject with one CR LF; match {4,2}, for one, has a group
    // {0,8} that starts before it and runs past its end, and a length of -1 gives an empty text
    // with a took flag of 0.
    MatchResultStore store;
    store.m_lastPattern = u"p";
    store.m_lastSubject = u"ab\r\ncdefghij";
    auto slice = [&](Item i) {
        return store.m_lastSubject.substr(static_cast<std::size_t>(i.position),
                                          static_cast<std::size_t>(std::max(i.length, 0)));
    };
    for (const Match& m : matches) {
        std::vector<std::u16string> texts;
        std::vector<int32_t> positions, took;
        for (Item g : m.groups) {
            texts.push_back(slice(g));
            positions.push_back(g.position);
            took.push_back(g.length >= 0 ? 1 : 0);
        }
        // AppendMatch takes the match text and position and, for each group, its text, its
        // position and whether it took part.
        store.AppendMatch(slice(m.match), m.match.position, texts, positions, took);
    }
    ExpectWindowsGiveTheFullPainting(store);
}

TEST(Windows, KindsThatAreOffGiveNothing)
{
    MatchResultStore store = Search(u"(a)(b)", u"ab ab ab");
    const SubjectHighlightLayout layout(store);
    // A kind that is turned off leaves its list empty, whatever the window and state.
    EXPECT_EQ(layout.SpansIn(0, 8, 1, 0, false, false), SubjectHighlights{});
    EXPECT_EQ(layout.SpansIn(0, 8, 1, 0, true, false).groups, Ranges{});
    EXPECT_EQ(layout.SpansIn(0, 8, 1, 0, false, true).matches, Ranges{});
    // "ab ab ab" matches at 0, 3 and 6; in state match 1, group 1, the window [3,5) holds that
    // match as selected, its "a" as another group and its "b" as the selected one, while the empty
    // window [5,5) gives nothing.
    EXPECT_EQ(layout.SpansIn(3, 5, 1, 1, true, true),
              (SubjectHighlights{{{3, 5, R::MatchSelected}}, {{3, 4, R::GroupOther}, {4, 5, R::GroupSelected}}}));
    EXPECT_EQ(layout.SpansIn(5, 5, 1, 1, true, true), SubjectHighlights{});
}

std::regex_constants::syntax_option_type GrammarNamed(std::string_view name)
{
    // value() throws bad_optional_access if FindGrammar knows no such name, so every name the
    // cases use must be in kGrammars.
    return kGrammars[static_cast<std::size_t>(FindGrammar(name).value())].option;
}

TEST(PatternParentheses, FollowTheGrammarOfTheRun)
{
    // Positions are box positions with the end excluded: in "(a\r\n(b))" the inner group covers
    // string 4 to 7, and dropping the line feed at 3 gives [3,6); in BRE, group 1 of "\(a\(b\)\)"
    // is [3,8), both characters of each delimiter included.
    struct Case {
        std::string_view grammars; // space-separated
        std::u16string pattern;
        int32_t g;
        Parens expected;
        bool ignoreWhitespace = false;
    } cases[] = {
        {"ECMAScript ERE awk egrep", u"(a)(b)", 1, Parens{{3, 6}}},
        {"ECMAScript ERE awk egrep", u"(a(b)c)", 0, Parens{{0, 7}}},
        {"ECMAScript ERE awk egrep", u"((a)(b))", 2, Parens{{4, 7}}},
        {"BRE grep", u"\\(a\\(b\\)\\)", 1, Parens{{3, 8}}}, // both characters of \( and \)
        {"BRE grep", u"\\(a\\(b\\)\\)", 0, Parens{{0, 10}}},
        // The three: a non-capturing group first, a '(' in brackets, BRE's literal '('.
        {"ECMAScript", u"(?:https?|ftp)://([\\w.]+)", 0, Parens{{17, 25}}},
        {"ECMAScript ERE awk egrep", u"[(](b)", 0, Parens{{3, 6}}},
        {"BRE grep", u"(a)\\(b\\)", 0, Parens{{3, 8}}},
        {"ECMAScript", u"(?=(a))(b)", 0, Parens{{3, 6}}}, // a capture inside a lookahead counts
        {"ECMAScript", u"(?=(a))(b)", 1, Parens{{7, 10}}},
        {"ECMAScript", u"(?!x)(y)", 0, Parens{{5, 8}}},
        {"ECMAScript ERE awk egrep", u"\\((a)", 0, Parens{{2, 5}}},
        {"ECMAScript ERE awk egrep", u"(a)\\(b\\)", 1, std::nullopt},
        {"ECMAScript ERE awk egrep", u"(a\\(b)", 0, Parens{{0, 6}}}, // the escaped '(' opens nothing
        {"ECMAScript ERE awk egrep", u"(a\\)b)", 0, Parens{{0, 6}}},
        {"BRE grep", u"\\(a)\\)", 0, Parens{{0, 6}}},        // a bare ')' is a character
        {"BRE grep", u"[\\(](\\(x\\))", 0, Parens{{5, 10}}}, // no escapes in POSIX brackets
        // A ']' first in brackets: the end in ECMAScript, a member elsewhere.
        {"ECMAScript", u"[]()](c)", 0, Parens{{2, 4}}},
        {"ERE awk egrep", u"[]()](c)", 0, Parens{{5, 8}}},
        {"ERE awk egrep", u"[^](](c)", 0, Parens{{5, 8}}},
        {"BRE grep", u"[]\\(](\\(c\\))", 0, Parens{{6, 11}}},
        // Escapes inside brackets: ECMAScript and awk only.
        {"ECMAScript", u"[\\]()](c)", 0, Parens{{6, 9}}},
        {"awk", u"[\\](a)]", 0, std::nullopt},
        {"ERE egrep", u"[\\](a)]", 0, Parens{{3, 6}}},
        // Classes, collating elements and equivalence classes hide their ']'.
        {"ECMAScript ERE awk egrep", u"[[:alpha:](](d)", 0, Parens{{12, 15}}},
        {"ECMAScript ERE awk egrep", u"[[.hyphen.](](d)", 0, Parens{{13, 16}}},
        {"ERE awk egrep", u"[[=a=](](d)", 0, Parens{{8, 11}}},
        // Line breaks in the box count once; with Ignore Whitespace they and
        // the spaces are skipped as the run skipped them.
        {"ECMAScript", u"(a\r\n(b))", 1, Parens{{3, 6}}},
        {"ECMAScript", u"x\r\n\r\n(y)", 0, Parens{{3, 6}}},
        {"ECMAScript", u"( a )\r\n( b )", 1, Parens{{6, 11}}, true},
        {"ECMAScript", u"\\ (a)", 0, Parens{{2, 5}}},
        {"ECMAScript", u"\\ (a)", 0, std::nullopt, true}, // the run read \( there
        {"BRE", u"\\\r\n(a\\)", 0, Parens{{0, 6}}, true},
        // A pattern the library refuses has no result on show, so no current group.
        {"ECMAScript", u"(a\r\nb", 0, std::nullopt},
        {"ECMAScript ERE awk egrep", u"[[.-.](](d)", 0, std::nullopt}, // no collating element "-"
        {"ECMAScript", u"(a)", 1, std::nullopt},
        {"ECMAScript BRE", u"abc", 0, std::nullopt},
        {"ECMAScript", u"(a)", -1, std::nullopt},
        {"ECMAScript", u"", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each grammar named in a case gets its own trace and its own check.
        std::string names(c.grammars);
        std::istringstream words(names);
        for (std::string name; words >> name;) {
            SCOPED_TRACE(name + " " + testing::PrintToString(c.pattern) + " g=" + std::to_string(c.g));
            EXPECT_EQ(CurrentGroupParentheses(c.pattern, c.g, GrammarNamed(name), c.ignoreWhitespace), c.expected);
        }
    }
}

// The scan finds as many capture groups as the engine compiles, in every grammar.
TEST(PatternParentheses, AsManyGroupsAsTheEngineCounts)
{
    // Each pattern is tried in every grammar, and std::wregex's mark_count is the engine's count
    // of capture groups.
    const std::u16string patterns[] = {
        u"(a)(b)",         u"\\(a\\)(b)",     u"(?:x)(y)(?=(z))", u"[(](b)",       u"[]()](c)",      u"[^]()](c)",
        u"[\\]()](c)",     u"[[:digit:](]()", u"[[.(.]](a)",      u"((a)|(b))*",   u"\\\\(a)",       u"a\\(b\\)c",
        u"[\\(](\\(x\\))", u"(a)\\1",         u"x{1,2}(y)",       u"[a-z(]+(\\d)", u"(?!(a))(b)(c)",
    };
    for (const auto& grammar : kGrammars) {
        for (const std::u16string& pattern : patterns) {
            SCOPED_TRACE(std::string(grammar.name) + " " + testing::PrintToString(pattern));
            std::size_t marks = 0;
            try {
                // The UTF-16 units are widened one by one to wchar_t; a pattern the grammar
                // refuses is skipped.
                marks = std::wregex(std::wstring(pattern.begin(), pattern.end()), grammar.option).mark_count();
            } catch (const std::regex_error&) {
                continue; // not a pattern of this grammar
            }
            std::size_t found = 0;
            // Group indices are asked from 0 until one has no parentheses, with the fourth
            // argument left to the call's default.
            while (CurrentGroupParentheses(pattern, static_cast<int32_t>(found), grammar.option))
                ++found;
            EXPECT_EQ(found, marks);
        }
    }
}

// Roughly 100,000 matches over 1 MiB, with line breaks inside the matches,
// nested groups and a group that takes part in every other match.
MatchResultStore LargeStore()
{
    // Each 10-unit chunk adds one match at its offset + 1, and chunks are added while they fit in
    // 1 MiB, giving 1048576 / 10 = 104857 chunks and as many matches.
    const std::u16string chunk = u"xab\r\ncdyy "; // match "ab\r\ncd" at 1
    MatchResultStore store;
    store.m_lastPattern = u"p";
    store.m_lastSubject.reserve(std::size_t{1} << 20);
    for (int32_t at = 0; store.m_lastSubject.size() + chunk.size() <= (std::size_t{1} << 20); at += 10) {
        store.m_lastSubject += chunk;
        const bool odd = (at / 10) % 2 != 0;
        // The groups: the whole match, "b\r\nc" at +2, "d" at +6 only in odd chunks, taking no
        // part in even ones, and "a" at +1 inside the first two.
        store.AppendMatch(u"ab\r\ncd", at + 1, {u"ab\r\ncd", u"b\r\nc", odd ? u"d" : u"", u"a"},
                          {at + 1, at + 2, odd ? at + 6 : 0, at + 1}, {1, 1, odd ? 1 : 0, 1});
    }
    // Makes the first match current.
    store.SelectFirst();
    return store;
}

TEST(LargeResult, FullPaintingAndWindowsAgreeWithTheSlowPainting)
{
    const MatchResultStore store = LargeStore();
    const int32_t n = store.MatchCount();
    ASSERT_GT(n, 100000);
    const SubjectHighlightLayout layout(store);
    const std::size_t length = BoxLength(store);
    // Each chunk has one line feed, so the box is n units shorter than the string.
    ASSERT_EQ(length, store.m_lastSubject.size() - static_cast<std::size_t>(n));

    const RichEditPositionMap map(store.m_lastSubject);
    for (int32_t x : {0, 4, 5, 777777, static_cast<int32_t>(store.m_lastSubject.size())})
        EXPECT_EQ(map(x), ToRichEditPosition(store.m_lastSubject, x));

    // Full painting, flattened as the dialog applies it.
    SubjectHighlights full = layout.Paint(0, 0, true, true);
    // In state match 0, group 0, match 0 comes last as the selected one, at box [1,6): its six
    // string units less the line feed.
    ASSERT_EQ(full.matches.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(full.matches.back(), (HighlightRange{1, 6, R::MatchSelected}));
    Canvas flat(length);
    // Flattening both lists must leave what painting every range in order leaves, so the dialog
    // can apply the flat ranges.
    flat.Paint({FlattenRanges(full.matches), FlattenRanges(full.groups)});
    Canvas canvas = PaintedState(layout, length, 0, 0);
    ASSERT_EQ(flat, canvas);

    // Windows in the middle and at both ends, in states near and far from
    // them, give what the full painting has there, from a handful of spans.
    const auto boxLength = static_cast<int32_t>(length);
    // The windows are small against the box, and the cap of 60 spans shows that a window's spans
    // do not grow with the match count.
    const std::pair<int32_t, int32_t> windows[] = {
        {0, 40}, {boxLength / 2 - 17, boxLength / 2 + 60}, {boxLength - 45, boxLength}, {3, 4}};
    // States at the start, in the middle and at the end, some far from the windows.
    const std::pair<int32_t, int32_t> states[] = {{0, 0}, {1, 2}, {n / 2, 3}, {n - 1, 2}, {n - 2, 0}};
    for (auto [m, g] : states) {
        const Canvas full = PaintedState(layout, length, m, g);
        for (auto [from, to] : windows) {
            SCOPED_TRACE(std::to_string(m) + "," + std::to_string(g) + " in " + std::to_string(from));
            const SubjectHighlights spans = layout.SpansIn(from, to, m, g, true, true);
            EXPECT_LE(spans.matches.size() + spans.groups.size(), 60u);
            Canvas window(length);
            window.Paint(spans);
            for (auto x = static_cast<std::size_t>(from); x < static_cast<std::size_t>(to); ++x) {
                ASSERT_EQ(window.background[x], full.background[x]) << x;
                ASSERT_EQ(window.text[x], full.text[x]) << x;
            }
        }
    }
}

} // namespace
