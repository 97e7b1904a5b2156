/*
 * Turns a held result's stored spans into rich edit ranges, and then into colour spans. The
 * SubjectHighlightLayout constructor maps every match and group once, through a galloping cursor
 * over the subject's LF offsets. It also builds prefix and suffix tables of where each match's
 * ranges reach. After that, Paint and SpansIn only choose roles for a current match and group, and
 * FlattenRanges settles any overlap by painting order. SpansIn uses the tables to paint just the
 * matches that reach a visible stretch. CurrentGroupParentheses reads the pattern text on its own
 * to place the current group's parentheses.
 */
#include "Highlighting.h"

#include "eval/Evaluation.h"
#include "pattern/PatternReader.h"

#include <algorithm>
#include <limits>
#include <queue>

namespace {

using std::int32_t;
using Range = std::pair<int32_t, int32_t>;

constexpr char16_t kLf = u'\n';

bool IsEmpty(const Range& r)
{
    // A range whose start is not below its end colours nothing; this also covers the {max, min}
    // hull that Hull returns for no ranges.
    return r.first >= r.second;
}

// The smallest range holding every non-empty one; empty when there is none.
Range Hull(std::span<const Range> ranges)
{
    // The hull starts inverted so that the first non-empty range sets both ends; with none, it
    // stays empty by IsEmpty.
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
    // Only an exact touch joins: [0,3) and [3,5) of one role become [0,5), while a gap or a change
    // of role leaves two spans.
    if (!out.empty() && out.back().end == span.start && out.back().role == span.role)
        out.back().end = span.end;
    else
        out.push_back(span);
}

} // namespace

int32_t ToRichEditPosition(std::u16string_view text, int32_t x)
{
    // The clamp keeps substr inside the text, so a position past the end subtracts every LF. For
    // the text a, CR, LF, b and x = 3, the prefix holds one LF, which gives 2, where the box holds
    // b.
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
    // lower_bound counts the LFs strictly before x. With LFs at 2 and 5, x = 5 finds one and maps
    // to 4, because the LF at 5 is the character itself.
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
    // After either loop the answer lies in [a, b], with lf[a-1] < x (or a == 0) and lf[b] >= x (or
    // b == n), so the lower_bound below searches only that window.
    if (b < n && lf[b] < x) {
        // The last answer's LF lies before x, so the search starts past it and doubles the stride
        // until an LF at or after x, or the end, bounds it.
        a = b + 1;
        b = a;
        while (b < n && lf[b] < x) {
            a = b + 1;
            b = std::min(n, a + step);
            step *= 2;
        }
    } else {
        // Here x lies at or before the last answer's LF: the search strides back, doubling, until
        // an LF before x, or the start, bounds it.
        while (a > 0 && lf[a - 1] >= x) {
            b = a - 1;
            a = b > step ? b - step : 0;
            step *= 2;
        }
    }
    // m_before keeps this count, so the next lookup gallops from here.
    m_before = static_cast<std::size_t>(
        std::lower_bound(lf.begin() + static_cast<std::ptrdiff_t>(a), lf.begin() + static_cast<std::ptrdiff_t>(b), x) -
        lf.begin());
    return x - static_cast<int32_t>(m_before);
}

SubjectHighlightLayout::SubjectHighlightLayout(const MatchResultStore& store)
{
    const RichEditPositionMap map(store.m_lastSubject);
    // One cursor serves every lookup. The braced list in boxRange evaluates its calls left to
    // right, start before end, which keeps the lookups mostly ascending.
    RichEditPositionMap::Cursor box(map);
    // The stored text is the subject's slice at its position, so its end maps
    // the same way and its own LFs drop out of the length.
    auto boxRange = [&](const StoredSpan& span) { return Range{box(span.position), box(span.End())}; };

    const auto n = static_cast<std::size_t>(store.MatchCount());
    m_matchRanges.reserve(n);
    // There is one more offset than there are matches, so GroupCount(k) can read entry k + 1 as
    // the end of match k's groups, even for the last match.
    m_groupOffsets.reserve(n + 1);
    for (std::size_t k = 0; k < n; ++k) {
        const auto m = static_cast<int32_t>(k);
        m_matchRanges.push_back(boxRange(store.Match(m)));
        m_groupOffsets.push_back(static_cast<int32_t>(m_groupRanges.size()));
        for (int32_t g = 0; g < store.GroupCount(m); ++g) {
            // A group that took no part still fills its slot, as an empty (0, 0) range, so group g
            // of a match always sits at its offset + g.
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
        // from ends with a max sentinel at n, so the suffix pass can read from[k + 1]. A match
        // with no non-empty range adds the hull's max or min and changes nothing. For hulls [2,5),
        // [8,9) and none, from = {2, 8, max, max} and until = {5, 9, 9}.
        from.assign(n + 1, std::numeric_limits<int32_t>::max());
        until.assign(n, std::numeric_limits<int32_t>::min());
        // from[k] is the earliest start among matches k..N-1, and until[k] is the latest end among
        // matches 0..k. Both never fall as k grows, which Reaching's binary searches need.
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
    // A match's own range becomes a one-element span, so the constructor's tables treat both kinds
    // alike.
    if (!groupKind)
        return {&m_matchRanges[uk], 1};
    return {m_groupRanges.data() + m_groupOffsets[uk], static_cast<std::size_t>(GroupCount(k))};
}

void SubjectHighlightLayout::PaintMatches(int32_t from, int32_t to, int32_t m, std::vector<HighlightRange>& out) const
{
    // The other matches go first and the current one last, because FlattenRanges lets the later
    // range win, so MatchSelected stays on top where ranges overlap.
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
    // Within each match, group g is pushed after its siblings, so it wins where it overlaps them.
    // Outside the current match every group is GroupInactive, whatever its number.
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
    // first is the first match whose running latest end passes from, so every earlier match ends
    // by from. last is the first match whose earliest start reaches to; the search leaves out the
    // sentinel, so last is at most N.
    const auto first =
        std::partition_point(until.begin(), until.end(), [from](int32_t end) { return end <= from; }) - until.begin();
    const auto last =
        std::partition_point(starts.begin(), starts.end() - 1, [to](int32_t start) { return start < to; }) -
        starts.begin();
    // The two can cross when a match with no range lies in a gap around the stretch; taking the
    // max then gives an empty interval.
    return {static_cast<int32_t>(first), std::max(static_cast<int32_t>(first), static_cast<int32_t>(last))};
}

SubjectHighlights SubjectHighlightLayout::SpansIn(int32_t from, int32_t to, int32_t m, int32_t g, bool matches,
                                                  bool groups) const
{
    SubjectHighlights h;
    // An empty or reversed stretch paints nothing.
    if (from >= to)
        return h;
    auto clip = [from, to](std::vector<HighlightRange>& painted) {
        // Flattening comes before clipping, so a range that starts before the stretch still
        // decides what wins inside it. Each span is then trimmed to [from, to), and any span left
        // empty is dropped.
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
        // Empty ranges are skipped here but keep their index, so the order among the rest is
        // unchanged.
        if (paintingOrder[i].start < paintingOrder[i].end)
            byStart.emplace_back(paintingOrder[i].start, static_cast<int32_t>(i));
    }
    // Sorting the pairs puts equal starts in painting order.
    std::sort(byStart.begin(), byStart.end());
    auto range = [&](int32_t i) -> const HighlightRange& { return paintingOrder[static_cast<std::size_t>(i)]; };

    std::vector<HighlightRange> spans;
    // The max-heap of indices keeps the latest-painted open range on top, and that range is the
    // one shown.
    std::priority_queue<int32_t> open;
    int32_t at = byStart.empty() ? 0 : byStart.front().first;
    auto sweepTo = [&](int32_t until) {
        while (at < until) {
            // Removal is lazy: an ended range is popped only once it is on top, so ranges below
            // the top may outlive their end without colouring anything.
            while (!open.empty() && range(open.top()).end <= at)
                open.pop();
            // With nothing open, the rest up to until is a gap and gets no span.
            if (open.empty())
                break;
            const int32_t stop = std::min(range(open.top()).end, until);
            Append(spans, {at, stop, range(open.top()).role});
            at = stop;
        }
        // at jumps to until even across a gap, so the next range starts the sweep at its own
        // start.
        at = until;
    };
    // For example, A = [0,10) painted before B = [3,5) yields [0,3) A and [3,5) B; then B, on top
    // and ended, is popped, which leaves [5,10) A.
    for (auto [start, i] : byStart) {
        if (start > at)
            sweepTo(start);
        open.push(i);
    }
    // This last sweep drains every range still open and ends on the break once the heap is empty.
    sweepTo(std::numeric_limits<int32_t>::max());
    return spans;
}

std::optional<std::pair<int32_t, int32_t>> CurrentGroupParentheses(std::u16string_view patternBoxText, int32_t g,
                                                                   std::regex_constants::syntax_option_type grammar,
                                                                   bool ignoreWhitespace)
{
    // A negative g means there is no current group, so the pattern is not read.
    if (g < 0)
        return std::nullopt;
    // The reader that places errors and explains the pattern finds its groups too:
    // a refused pattern has no result on show, and so no current group.
    const PatternReading reading =
        ReadPatternText(patternBoxText, grammar, ignoreWhitespace, RegexLibrary::LibStdCxx, EngineLocale());
    // The reading numbers groups from 1, hence g + 1; the first node with that number is taken.
    const auto group = std::find_if(reading.nodes.begin(), reading.nodes.end(), [g](const PatternNode& n) {
        return n.kind == PatternNodeKind::Group && n.number == g + 1;
    });
    if (group == reading.nodes.end())
        return std::nullopt;
    // Both ends are mapped through the text's LFs the way subject positions are, so the range runs
    // from the opening token to past the closing one.
    const RichEditPositionMap box(patternBoxText);
    return std::pair{box(group->token.begin), box(group->close.end)};
}
