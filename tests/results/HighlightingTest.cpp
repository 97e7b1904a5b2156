#include "results/Highlighting.h"
#include "eval/Evaluation.h"
#include "results/ResultDisplay.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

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

void PrintTo(const HighlightRange& r, std::ostream* os)
{
    *os << "[" << r.start << "," << r.end << ") " << RoleName(r.role);
}

namespace {

using R = HighlightRole;
using Ranges = std::vector<HighlightRange>;
using Parens = std::optional<std::pair<int32_t, int32_t>>;

MatchResultStore Search(std::u16string pattern, std::u16string subject)
{
    MatchResultStore store;
    Evaluate({std::move(pattern), std::move(subject), 0, false, false, false}, store);
    return store;
}

// The colour of every box position, painted range by range the slow way.
struct Canvas {
    std::vector<std::optional<HighlightRole>> background, text;

    explicit Canvas(std::size_t length) : background(length), text(length) {}
    void Paint(const SubjectHighlights& h)
    {
        for (const HighlightRange& r : h.matches)
            std::fill(background.begin() + r.start, background.begin() + r.end, r.role);
        for (const HighlightRange& r : h.groups)
            std::fill(text.begin() + r.start, text.begin() + r.end, r.role);
    }
    bool operator==(const Canvas&) const = default;
};

std::size_t BoxLength(const MatchResultStore& store)
{
    return static_cast<std::size_t>(
        ToRichEditPosition(store.m_lastSubject, static_cast<int32_t>(store.m_lastSubject.size())));
}

Canvas PaintedState(const SubjectHighlightLayout& layout, std::size_t length, int32_t m, int32_t g)
{
    Canvas canvas(length);
    canvas.Paint(layout.Paint(m, g, true, true));
    return canvas;
}

TEST(RichEditPosition, DropsTheLineFeedsBeforeThePosition)
{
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
    std::mt19937 random(7);
    std::u16string text;
    for (int i = 0; i < 5000; ++i)
        text += random() % 4 == 0 ? u"\r\n" : random() % 9 == 0 ? u"\n" : u"x";
    const auto size = static_cast<int32_t>(text.size());
    const RichEditPositionMap map(text);

    std::vector<int32_t> xs;
    for (int32_t x = 0; x <= size; x += static_cast<int32_t>(random() % 5))
        xs.push_back(x); // ascending in small steps, as a search yields them
    for (int32_t x = size + 3; x >= 0; x -= static_cast<int32_t>(random() % 40))
        xs.push_back(x);
    for (int i = 0; i < 2000; ++i)
        xs.push_back(static_cast<int32_t>(random() % static_cast<unsigned>(size + 2)));
    xs.insert(xs.end(), {0, size, 1, size - 1, -1, size + 1});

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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pattern));
        MatchResultStore store = Search(c.pattern, c.subject);
        ASSERT_NE(store.m_lastSubject, u"");
        SubjectHighlights h = ComputeSubjectHighlights(store, true, true);
        std::sort(h.matches.begin(), h.matches.end(),
                  [](const HighlightRange& a, const HighlightRange& b) { return a.start < b.start; });
        EXPECT_EQ(h.matches, c.expected);
        EXPECT_EQ(h.groups, Ranges{});
    }
}

TEST(SubjectRanges, RolesInPaintingOrder)
{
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
    store.m_currentGroup = -1;
    EXPECT_EQ(ComputeSubjectHighlights(store, true, false).matches,
              (Ranges{{0, 2, R::MatchOther}, {3, 6, R::MatchOther}}));
}

TEST(Flatten, LastPaintedWinsAndEqualNeighboursJoin)
{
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
    std::mt19937 random(20240601);
    constexpr int32_t kLength = 60;
    const R roles[] = {R::GroupSelected, R::GroupOther, R::GroupInactive};
    for (int round = 0; round < 300; ++round) {
        Ranges painted(static_cast<std::size_t>(random() % 12));
        for (HighlightRange& r : painted) {
            r.start = static_cast<int32_t>(random() % kLength);
            r.end = r.start + static_cast<int32_t>(random() % 15);
            r.role = roles[random() % 3];
        }
        Canvas expected(kLength + 15), actual(kLength + 15);
        expected.Paint({{}, painted});
        const Ranges flat = FlattenRanges(painted);
        actual.Paint({{}, flat});
        ASSERT_EQ(actual, expected) << "round " << round;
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
    std::vector<std::pair<int32_t, int32_t>> states;
    for (int32_t m = 0; m < store.MatchCount(); ++m) {
        if (store.GroupCount(m) == 0)
            states.emplace_back(m, -1);
        for (int32_t g = 0; g < store.GroupCount(m); ++g)
            states.emplace_back(m, g);
    }
    return states;
}

// The box positions from the first to the last one that match k's ranges of
// one kind cover.
std::pair<int32_t, int32_t> Stretch(const MatchResultStore& store, int32_t k, bool groups)
{
    const RichEditPositionMap box(store.m_lastSubject);
    const auto uk = static_cast<std::size_t>(k);
    std::pair<int32_t, int32_t> stretch{INT32_MAX, INT32_MIN};
    auto add = [&](int32_t position, std::u16string_view text) {
        const int32_t start = box(position), end = box(position + static_cast<int32_t>(text.size()));
        if (start < end)
            stretch = {std::min(stretch.first, start), std::max(stretch.second, end)};
    };
    if (!groups)
        add(store.m_matchPositions[uk], store.m_matchTexts[uk]);
    for (std::size_t i = 0; groups && i < store.m_groupTexts[uk].size(); ++i) {
        if (store.m_groupMatched[uk][i] != 0)
            add(store.m_groupPositions[uk][i], store.m_groupTexts[uk][i]);
    }
    return stretch;
}

// From every state to every other, recolouring only the changes, in either
// order, must give what painting everything afresh gives.
void ExpectChangesGiveTheFullPainting(const MatchResultStore& store)
{
    const SubjectHighlightLayout layout(store);
    const std::size_t length = BoxLength(store);
    for (auto [m1, g1] : States(store)) {
        for (auto [m2, g2] : States(store)) {
            SCOPED_TRACE(std::to_string(m1) + "," + std::to_string(g1) + " -> " + std::to_string(m2) + "," +
                         std::to_string(g2));
            const Canvas expected = PaintedState(layout, length, m2, g2);
            SubjectHighlights changes = layout.Changes(m1, m2, g2, true, true);
            for (bool groups : {false, true}) {
                const auto [lo1, hi1] = Stretch(store, m1, groups);
                const auto [lo2, hi2] = Stretch(store, m2, groups);
                for (const HighlightRange& r : groups ? changes.groups : changes.matches) {
                    EXPECT_TRUE((lo1 <= r.start && r.end <= hi1) || (lo2 <= r.start && r.end <= hi2))
                        << testing::PrintToString(r) << " strays outside the two current matches";
                }
            }
            Canvas canvas = PaintedState(layout, length, m1, g1);
            canvas.Paint(changes);
            ASSERT_EQ(canvas, expected);
            std::reverse(changes.matches.begin(), changes.matches.end());
            std::reverse(changes.groups.begin(), changes.groups.end());
            canvas = PaintedState(layout, length, m1, g1);
            canvas.Paint(changes);
            ASSERT_EQ(canvas, expected) << "applied backwards";
        }
    }
}

TEST(Changes, RecolouringOnlyTheChangesGivesTheFullPainting)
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
        ASSERT_GT(store.MatchCount(), 1);
        ExpectChangesGiveTheFullPainting(store);
    }
}

TEST(Changes, HoldForOverlappingMatchesAndGroupsBeforeTheirMatch)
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
        store.AppendMatch(slice(m.match), m.match.position, texts, positions, took);
    }
    ExpectChangesGiveTheFullPainting(store);
}

TEST(Changes, KindsThatAreOffOrUnchangedGiveNothing)
{
    MatchResultStore store = Search(u"(a)(b)", u"ab ab ab");
    const SubjectHighlightLayout layout(store);
    EXPECT_EQ(layout.Changes(0, 1, 0, false, false), SubjectHighlights{});
    EXPECT_EQ(layout.Changes(0, 1, 0, true, false).groups, Ranges{});
    EXPECT_EQ(layout.Changes(0, 1, 0, false, true).matches, Ranges{});
    // A change of group leaves every match's background as it was.
    const SubjectHighlights groupStep = layout.Changes(1, 1, 1, true, true);
    EXPECT_EQ(groupStep.matches, Ranges{});
    EXPECT_EQ(groupStep.groups, (Ranges{{3, 4, R::GroupOther}, {4, 5, R::GroupSelected}}));
}

TEST(PatternParentheses, CountEveryOpeningParenthesis)
{
    struct Case {
        std::u16string pattern;
        int32_t g;
        Parens expected;
    } cases[] = {
        {u"(a)(b)", 1, Parens{{3, 6}}},
        {u"(a(b)c)", 0, Parens{{0, 7}}},
        {u"(a(b)c)", 1, Parens{{2, 5}}},
        {u"(?:x)(y)", 0, Parens{{0, 5}}},
        {u"(?:x)(y)", 1, Parens{{5, 8}}},
        {u"\\((a)", 0, Parens{{1, 5}}}, // an escaped '(' counts like any other
        {u"[(](a)", 1, Parens{{3, 6}}}, // and so does one in brackets
        {u"(a\r\n(b))", 0, Parens{{0, 7}}},
        {u"(a\r\n(b))", 1, Parens{{3, 6}}},
        {u"x\r\n\r\n(y)", 0, Parens{{3, 6}}},
        {u"(a\\(b)", 0, Parens{{0, 6}}}, // never closes: to the end
        {u"(a\\(b)", 1, Parens{{3, 6}}},
        {u"(a\r\nb", 0, Parens{{0, 4}}},
        {u"(a)", 1, std::nullopt},
        {u"abc", 0, std::nullopt},
        {u"(a)", -1, std::nullopt},
        {u"", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pattern) + " g=" + std::to_string(c.g));
        EXPECT_EQ(CurrentGroupParentheses(c.pattern, c.g), c.expected);
    }
}

// Roughly 100,000 matches over 1 MiB, with line breaks inside the matches,
// nested groups and a group that takes part in every other match.
MatchResultStore LargeStore()
{
    const std::u16string chunk = u"xab\r\ncdyy "; // match "ab\r\ncd" at 1
    MatchResultStore store;
    store.m_lastPattern = u"p";
    store.m_lastSubject.reserve(std::size_t{1} << 20);
    for (int32_t at = 0; store.m_lastSubject.size() + chunk.size() <= (std::size_t{1} << 20); at += 10) {
        store.m_lastSubject += chunk;
        const bool odd = (at / 10) % 2 != 0;
        store.AppendMatch(u"ab\r\ncd", at + 1, {u"ab\r\ncd", u"b\r\nc", odd ? u"d" : u"", u"a"},
                          {at + 1, at + 2, odd ? at + 6 : 0, at + 1}, {1, 1, odd ? 1 : 0, 1});
    }
    store.SelectFirst();
    return store;
}

TEST(LargeResult, FullPaintingAndStepsAgreeWithTheSlowPainting)
{
    const MatchResultStore store = LargeStore();
    const int32_t n = store.MatchCount();
    ASSERT_GT(n, 100000);
    const SubjectHighlightLayout layout(store);
    const std::size_t length = BoxLength(store);
    ASSERT_EQ(length, store.m_lastSubject.size() - static_cast<std::size_t>(n));

    const RichEditPositionMap map(store.m_lastSubject);
    for (int32_t x : {0, 4, 5, 777777, static_cast<int32_t>(store.m_lastSubject.size())})
        EXPECT_EQ(map(x), ToRichEditPosition(store.m_lastSubject, x));

    // Full painting, flattened as the dialog applies it.
    SubjectHighlights full = layout.Paint(0, 0, true, true);
    ASSERT_EQ(full.matches.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(full.matches.back(), (HighlightRange{1, 6, R::MatchSelected}));
    Canvas flat(length);
    flat.Paint({FlattenRanges(full.matches), FlattenRanges(full.groups)});
    Canvas canvas = PaintedState(layout, length, 0, 0);
    ASSERT_EQ(flat, canvas);

    // Steps in the middle and at both ends recolour a handful of spans.
    const std::pair<int32_t, int32_t> walk[] = {{0, 1},         {0, 2},     {1, 0},     {n / 2, 0}, {n / 2, 3},
                                                {n / 2 + 1, 0}, {n - 1, 0}, {n - 1, 2}, {n - 2, 0}};
    std::pair<int32_t, int32_t> at{0, 0};
    for (auto [m, g] : walk) {
        SCOPED_TRACE(std::to_string(m) + "," + std::to_string(g));
        const SubjectHighlights changes = layout.Changes(at.first, m, g, true, true);
        EXPECT_LE(changes.matches.size() + changes.groups.size(), 20u);
        canvas.Paint(changes);
        ASSERT_EQ(canvas, PaintedState(layout, length, m, g));
        at = {m, g};
    }
}

} // namespace
