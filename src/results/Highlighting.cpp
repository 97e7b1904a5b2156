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
        from.assign(n + 1, std::numeric_limits<int32_t>::max());
        for (std::size_t k = n; k-- > 0;)
            from[k] = std::min(from[k + 1], Hull(RangesOf(groupKind, static_cast<int32_t>(k))).first);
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

// Recomputes the stretch spanned by match k's ranges of one kind, cut back to
// it so that nothing outside is touched. Within k's own ranges an earlier
// match never shows (it is painted before k), except the current match among
// matches, which is painted last; later matches are found through m_*From.
void SubjectHighlightLayout::AddChanges(bool groupKind, int32_t k, int32_t m, int32_t g,
                                        std::vector<HighlightRange>& out) const
{
    const auto [lo, hi] = Hull(RangesOf(groupKind, k));
    if (lo >= hi)
        return;
    const std::vector<int32_t>& from = groupKind ? m_groupsFrom : m_matchesFrom;
    int32_t last = k + 1;
    while (last < MatchCount() && from[static_cast<std::size_t>(last)] < hi)
        ++last;

    std::vector<HighlightRange> painted;
    if (groupKind) {
        PaintGroups(k, last, m, g, painted);
    } else {
        PaintMatches(k, last, m, painted);
        if (m >= 0 && m < k)
            Push(painted, m_matchRanges[static_cast<std::size_t>(m)], HighlightRole::MatchSelected);
    }
    for (HighlightRange span : FlattenRanges(painted)) {
        span.start = std::max(span.start, lo);
        span.end = std::min(span.end, hi);
        if (span.start < span.end)
            out.push_back(span);
    }
}

SubjectHighlights SubjectHighlightLayout::Changes(int32_t previousMatch, int32_t m, int32_t g, bool matches,
                                                  bool groups) const
{
    SubjectHighlights h;
    auto valid = [&](int32_t k) { return k >= 0 && k < MatchCount(); };
    // Only the old and the new current match change roles; a change of group
    // within the other matches leaves them all inactive.
    const bool matchMoved = previousMatch != m;
    for (int32_t k : {previousMatch, m}) {
        if (!valid(k))
            continue;
        if (matches && matchMoved)
            AddChanges(false, k, m, g, h.matches);
        if (groups)
            AddChanges(true, k, m, g, h.groups);
        if (!matchMoved)
            break;
    }
    return h;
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

std::optional<std::pair<int32_t, int32_t>> CurrentGroupParentheses(std::u16string_view patternBoxText, int32_t g)
{
    if (g < 0)
        return std::nullopt;
    const std::u16string_view p = patternBoxText;
    std::size_t open = 0;
    int32_t seen = 0;
    for (; open < p.size(); ++open) {
        if (p[open] == u'(' && ++seen == g + 1)
            break;
    }
    if (open == p.size())
        return std::nullopt;

    std::size_t close = open + 1;
    for (int depth = 1; close < p.size(); ++close) {
        if (p[close] == u'(')
            ++depth;
        else if (p[close] == u')' && --depth == 0)
            break;
    }
    const RichEditPositionMap box(p);
    const auto start = box(static_cast<int32_t>(open));
    const auto end = close < p.size() ? box(static_cast<int32_t>(close)) + 1 : box(static_cast<int32_t>(p.size()));
    return std::pair{start, end};
}
