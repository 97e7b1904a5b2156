#include "Highlighting.h"

#include <algorithm>
#include <limits>
#include <queue>

namespace {

using std::int32_t;
using Range = std::pair<int32_t, int32_t>;

constexpr char16_t kLf = u'\n';

bool IsEmpty(const Range& r)
{
    return r.first >= r.second;
}

// The smallest range holding every non-empty one; empty when there is none.
Range Hull(std::span<const Range> ranges)
{
    Range hull{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    for (const Range& r : ranges) {
        if (!IsEmpty(r)) {
            hull.first = std::min(hull.first, r.first);
            hull.second = std::max(hull.second, r.second);
        }
    }
    return hull;
}

void Push(std::vector<HighlightRange>& out, const Range& r, HighlightRole role)
{
    if (!IsEmpty(r))
        out.push_back({r.first, r.second, role});
}

// Extends the last span when it touches the new one with the same role.
void Append(std::vector<HighlightRange>& out, HighlightRange span)
{
    if (span.start >= span.end)
        return;
    if (!out.empty() && out.back().end == span.start && out.back().role == span.role)
        out.back().end = span.end;
    else
        out.push_back(span);
}

} // namespace

int32_t ToRichEditPosition(std::u16string_view text, int32_t x)
{
    const int32_t within = std::clamp<int32_t>(x, 0, static_cast<int32_t>(text.size()));
    const std::u16string_view before = text.substr(0, static_cast<std::size_t>(within));
    return x - static_cast<int32_t>(std::count(before.begin(), before.end(), kLf));
}

RichEditPositionMap::RichEditPositionMap(std::u16string_view text)
{
    m_lineFeeds.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), kLf)));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kLf)
            m_lineFeeds.push_back(static_cast<int32_t>(i));
    }
}

int32_t RichEditPositionMap::operator()(int32_t x) const
{
    auto before = std::lower_bound(m_lineFeeds.begin(), m_lineFeeds.end(), x) - m_lineFeeds.begin();
    return x - static_cast<int32_t>(before);
}

int32_t RichEditPositionMap::Cursor::operator()(int32_t x)
{
    // Narrow [a, b] around the first LF at or after x by doubling steps from
    // the last answer, then search inside: O(log distance) per lookup.
    const std::vector<int32_t>& lf = *m_lineFeeds;
    const std::size_t n = lf.size();
    std::size_t a = m_before;
    std::size_t b = m_before;
    std::size_t step = 1;
    if (b < n && lf[b] < x) {
        a = b + 1;
        b = a;
        while (b < n && lf[b] < x) {
            a = b + 1;
            b = std::min(n, a + step);
            step *= 2;
        }
    } else {
        while (a > 0 && lf[a - 1] >= x) {
            b = a - 1;
            a = b > step ? b - step : 0;
            step *= 2;
        }
    }
    m_before = static_cast<std::size_t>(
        std::lower_bound(lf.begin() + static_cast<std::ptrdiff_t>(a), lf.begin() + static_cast<std::ptrdiff_t>(b), x) -
        lf.begin());
    return x - static_cast<int32_t>(m_before);
}

SubjectHighlightLayout::SubjectHighlightLayout(const MatchResultStore& store)
{
    const RichEditPositionMap map(store.m_lastSubject);
    RichEditPositionMap::Cursor box(map);
    // The stored text is the subject's slice at its position, so its end maps
    // the same way and its own LFs drop out of the length.
    auto boxRange = [&](const StoredSpan& span) { return Range{box(span.position), box(span.End())}; };

    const auto n = static_cast<std::size_t>(store.MatchCount());
    m_matchRanges.reserve(n);
    m_groupOffsets.reserve(n + 1);
    for (std::size_t k = 0; k < n; ++k) {
        const auto m = static_cast<int32_t>(k);
        m_matchRanges.push_back(boxRange(store.Match(m)));
        m_groupOffsets.push_back(static_cast<int32_t>(m_groupRanges.size()));
        for (int32_t g = 0; g < store.GroupCount(m); ++g) {
            if (const StoredSpan group = store.Group(m, g); group.matched)
                m_groupRanges.push_back(boxRange(group));
            else
                m_groupRanges.emplace_back(0, 0);
        }
    }
    m_groupOffsets.push_back(static_cast<int32_t>(m_groupRanges.size()));

    for (bool groupKind : {false, true}) {
        std::vector<int32_t>& from = groupKind ? m_groupsFrom : m_matchesFrom;
        std::vector<int32_t>& until = groupKind ? m_groupsUntil : m_matchesUntil;
        from.assign(n + 1, std::numeric_limits<int32_t>::max());
        until.assign(n, std::numeric_limits<int32_t>::min());
        for (std::size_t k = n; k-- > 0;)
            from[k] = std::min(from[k + 1], Hull(RangesOf(groupKind, static_cast<int32_t>(k))).first);
        for (std::size_t k = 0; k < n; ++k)
            until[k] = std::max(k > 0 ? until[k - 1] : std::numeric_limits<int32_t>::min(),
                                Hull(RangesOf(groupKind, static_cast<int32_t>(k))).second);
    }
}

int32_t SubjectHighlightLayout::GroupCount(int32_t k) const
{
    return m_groupOffsets[static_cast<std::size_t>(k) + 1] - m_groupOffsets[static_cast<std::size_t>(k)];
}

std::span<const Range> SubjectHighlightLayout::RangesOf(bool groupKind, int32_t k) const
{
    const auto uk = static_cast<std::size_t>(k);
    if (!groupKind)
        return {&m_matchRanges[uk], 1};
    return {m_groupRanges.data() + m_groupOffsets[uk], static_cast<std::size_t>(GroupCount(k))};
}

void SubjectHighlightLayout::PaintMatches(int32_t from, int32_t to, int32_t m, std::vector<HighlightRange>& out) const
{
    for (int32_t i = from; i < to; ++i) {
        if (i != m)
            Push(out, m_matchRanges[static_cast<std::size_t>(i)], HighlightRole::MatchOther);
    }
    if (m >= from && m < to)
        Push(out, m_matchRanges[static_cast<std::size_t>(m)], HighlightRole::MatchSelected);
}

void SubjectHighlightLayout::PaintGroups(int32_t from, int32_t to, int32_t m, int32_t g,
                                         std::vector<HighlightRange>& out) const
{
    for (int32_t k = from; k < to; ++k) {
        const Range* groups = m_groupRanges.data() + m_groupOffsets[static_cast<std::size_t>(k)];
        const int32_t count = GroupCount(k);
        const bool current = k == m;
        for (int32_t i = 0; i < count; ++i) {
            if (i != g)
                Push(out, groups[i], current ? HighlightRole::GroupOther : HighlightRole::GroupInactive);
        }
        if (g >= 0 && g < count)
            Push(out, groups[g], current ? HighlightRole::GroupSelected : HighlightRole::GroupInactive);
    }
}

SubjectHighlights SubjectHighlightLayout::Paint(int32_t m, int32_t g, bool matches, bool groups) const
{
    SubjectHighlights h;
    h.matches.reserve(matches ? m_matchRanges.size() : 0);
    h.groups.reserve(groups ? m_groupRanges.size() : 0);
    if (matches)
        PaintMatches(0, MatchCount(), m, h.matches);
    if (groups)
        PaintGroups(0, MatchCount(), m, g, h.groups);
    return h;
}

// Both tables are monotonic, so the matches outside the answer are those
// whose ranges all end by `from` or all begin at `to` or later.
std::pair<int32_t, int32_t> SubjectHighlightLayout::Reaching(bool groupKind, int32_t from, int32_t to) const
{
    const std::vector<int32_t>& until = groupKind ? m_groupsUntil : m_matchesUntil;
    const std::vector<int32_t>& starts = groupKind ? m_groupsFrom : m_matchesFrom;
    const auto first =
        std::partition_point(until.begin(), until.end(), [from](int32_t end) { return end <= from; }) - until.begin();
    const auto last =
        std::partition_point(starts.begin(), starts.end() - 1, [to](int32_t start) { return start < to; }) -
        starts.begin();
    return {static_cast<int32_t>(first), std::max(static_cast<int32_t>(first), static_cast<int32_t>(last))};
}

SubjectHighlights SubjectHighlightLayout::SpansIn(int32_t from, int32_t to, int32_t m, int32_t g, bool matches,
                                                  bool groups) const
{
    SubjectHighlights h;
    if (from >= to)
        return h;
    auto clip = [from, to](std::vector<HighlightRange>& painted) {
        std::vector<HighlightRange> spans = FlattenRanges(painted);
        std::erase_if(spans, [&](HighlightRange& span) {
            span.start = std::max(span.start, from);
            span.end = std::min(span.end, to);
            return span.start >= span.end;
        });
        painted = std::move(spans);
    };
    if (matches) {
        const auto [first, last] = Reaching(false, from, to);
        PaintMatches(first, last, m, h.matches);
        clip(h.matches);
    }
    if (groups) {
        const auto [first, last] = Reaching(true, from, to);
        PaintGroups(first, last, m, g, h.groups);
        clip(h.groups);
    }
    return h;
}

std::pair<int32_t, int32_t> SubjectHighlightLayout::MatchRange(int32_t m) const
{
    if (m < 0 || m >= MatchCount())
        return {0, 0};
    return m_matchRanges[static_cast<std::size_t>(m)];
}

SubjectHighlights ComputeSubjectHighlights(const MatchResultStore& store, bool matches, bool groups)
{
    return SubjectHighlightLayout(store).Paint(store.m_currentMatch, store.m_currentGroup, matches, groups);
}

std::vector<HighlightRange> FlattenRanges(std::span<const HighlightRange> paintingOrder)
{
    // Sweep by start, holding the ranges begun so far by painting order: the
    // top one colours the sweep until it ends; ranges that ended below the top
    // leave once they surface.
    std::vector<std::pair<int32_t, int32_t>> byStart; // start, index
    byStart.reserve(paintingOrder.size());
    for (std::size_t i = 0; i < paintingOrder.size(); ++i) {
        if (paintingOrder[i].start < paintingOrder[i].end)
            byStart.emplace_back(paintingOrder[i].start, static_cast<int32_t>(i));
    }
    std::sort(byStart.begin(), byStart.end());
    auto range = [&](int32_t i) -> const HighlightRange& { return paintingOrder[static_cast<std::size_t>(i)]; };

    std::vector<HighlightRange> spans;
    std::priority_queue<int32_t> open;
    int32_t at = byStart.empty() ? 0 : byStart.front().first;
    auto sweepTo = [&](int32_t until) {
        while (at < until) {
            while (!open.empty() && range(open.top()).end <= at)
                open.pop();
            if (open.empty())
                break;
            const int32_t stop = std::min(range(open.top()).end, until);
            Append(spans, {at, stop, range(open.top()).role});
            at = stop;
        }
        at = until;
    };
    for (auto [start, i] : byStart) {
        if (start > at)
            sweepTo(start);
        open.push(i);
    }
    sweepTo(std::numeric_limits<int32_t>::max());
    return spans;
}

namespace {

// A parenthesis token of the pattern: where it starts and ends in the box text.
struct Parenthesis {
    bool opens = false;
    bool captures = false;
    std::size_t start = 0; // box text offsets, the last one included
    std::size_t last = 0;
};

// The pattern as the engine's scanner reads it, reduced to its parentheses.
class ParenthesisScanner {
public:
    ParenthesisScanner(std::u16string_view text, std::regex_constants::syntax_option_type grammar,
                       bool ignoreWhitespace)
    {
        using namespace std::regex_constants;
        m_basic = (grammar & (basic | grep)) != 0;
        m_ecma = (grammar & ECMAScript) != 0 || (grammar & (basic | extended | awk | grep | egrep)) == 0;
        m_escapesInBrackets = m_ecma || (grammar & awk) != 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (!ignoreWhitespace || (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'))
                m_kept.push_back(i);
        }
        m_text = text;
    }

    std::vector<Parenthesis> Scan() const
    {
        std::vector<Parenthesis> found;
        const std::size_t n = m_kept.size();
        for (std::size_t i = 0; i < n;) {
            const char16_t c = At(i);
            if (c == u'\\') {
                const char16_t next = At(i + 1);
                if (m_basic && (next == u'(' || next == u')'))
                    found.push_back({next == u'(', next == u'(', m_kept[i], m_kept[i + 1]});
                i += 2; // an escape takes the character after it, whatever follows
            } else if (c == u'[') {
                i = AfterBracket(i);
            } else {
                if (!m_basic && (c == u'(' || c == u')')) {
                    const bool opens = c == u'(';
                    found.push_back({opens, opens && !(m_ecma && At(i + 1) == u'?'), m_kept[i], m_kept[i]});
                }
                ++i;
            }
        }
        return found;
    }

private:
    char16_t At(std::size_t i) const { return i < m_kept.size() ? m_text[m_kept[i]] : char16_t{0}; }

    // A ']' first in the brackets is a member in the POSIX grammars and the
    // end in ECMAScript; [:class:], [.coll.] and [=equiv=] hide their ']'.
    std::size_t AfterBracket(std::size_t open) const
    {
        const std::size_t n = m_kept.size();
        std::size_t i = open + 1;
        if (At(i) == u'^')
            ++i;
        for (bool first = true; i < n; first = false) {
            const char16_t c = At(i);
            if (c == u']' && (m_ecma || !first))
                return i + 1;
            if (c == u'[' && (At(i + 1) == u'.' || At(i + 1) == u':' || At(i + 1) == u'=')) {
                const char16_t delimiter = At(i + 1);
                std::size_t k = i + 2;
                while (k < n && At(k) != delimiter)
                    ++k;
                i = k + 2; // past the delimiter and its ']'
            } else if (c == u'\\' && m_escapesInBrackets) {
                i += 2;
            } else {
                ++i;
            }
        }
        return n;
    }

    std::u16string_view m_text;
    std::vector<std::size_t> m_kept; // offsets of the characters the engine reads
    bool m_basic = false;
    bool m_ecma = false;
    bool m_escapesInBrackets = false;
};

} // namespace

std::optional<std::pair<int32_t, int32_t>> CurrentGroupParentheses(std::u16string_view patternBoxText, int32_t g,
                                                                   std::regex_constants::syntax_option_type grammar,
                                                                   bool ignoreWhitespace)
{
    if (g < 0)
        return std::nullopt;
    const std::vector<Parenthesis> tokens = ParenthesisScanner(patternBoxText, grammar, ignoreWhitespace).Scan();
    int32_t seen = 0;
    auto open = std::find_if(tokens.begin(), tokens.end(),
                             [&](const Parenthesis& t) { return t.opens && t.captures && seen++ == g; });
    if (open == tokens.end())
        return std::nullopt;

    std::size_t end = patternBoxText.size();
    int depth = 0;
    for (auto t = open; t != tokens.end(); ++t) {
        depth += t->opens ? 1 : -1;
        if (depth == 0) {
            end = t->last + 1;
            break;
        }
    }
    const RichEditPositionMap box(patternBoxText);
    return std::pair{box(static_cast<int32_t>(open->start)), box(static_cast<int32_t>(end))};
}
