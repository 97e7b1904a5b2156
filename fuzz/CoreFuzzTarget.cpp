// Drives the Qt-free core as the dialog does, from arbitrary bytes, and
// aborts on any broken promise of its headers so that libFuzzer reports it.
//
// Input layout:
//   byte 0  first run: bits 0-2 grammar (mod 6), 3 ignore case,
//           4 ignore whitespace, 5 exact match, 6 evaluate a second time,
//           7 search rule (0 iterator, 1 fresh start)
//   byte 1  second run: bits 0-5 as above, the rule of the first; bits 6-7 what it evaluates:
//           0 the first request again, 1 the same texts with these options,
//           2 an empty subject, 3 pattern and subject swapped
//   rest    UTF-16 code units, little endian: pattern, U+FFFF, subject
//           (no U+FFFF: all pattern, empty subject)
#include "eval/Cancellation.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "recent/RecentExpressions.h"
#include "results/Highlighting.h"
#include "results/ResultDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using std::int32_t;
namespace rc = std::regex_constants;

// Keep one execution in the milliseconds, so the fuzzer explores instead of waiting.
constexpr std::size_t kMaxPattern = 256;
constexpr std::size_t kMaxSubject = 3500;
constexpr char16_t kSplit = 0xFFFF;
// Stops catastrophic backtracking long before libFuzzer's own timeout.
constexpr auto kRunTimeout = std::chrono::milliseconds(250);
// Work allowed for the slow cross-checks of one input, in positions and ranges touched.
constexpr std::size_t kCheckWork = 2'000'000;

[[noreturn]] void Fail(const char* what, int line)
{
    std::fprintf(stderr, "CoreFuzzTarget.cpp:%d: invariant broken: %s\n", line, what);
    std::abort();
}

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            Fail(#condition, __LINE__);                                                                                \
    } while (false)

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

std::u16string Number(std::int64_t value)
{
    std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

EvaluationRequest Options(std::uint8_t bits)
{
    EvaluationRequest r;
    r.grammarIndex = (bits & 7) % 6;
    r.ignoreCase = (bits & 8) != 0;
    r.ignoreWhitespace = (bits & 16) != 0;
    r.exactMode = (bits & 32) != 0;
    r.rule = (bits & 128) != 0 ? SearchRule::FreshStart : SearchRule::Iterator;
    return r;
}

// The box position of every stored position, worked out the slow and obvious way.
class BoxOracle {
public:
    explicit BoxOracle(std::u16string_view text) : m_lfBefore(text.size() + 1, 0)
    {
        for (std::size_t i = 0; i < text.size(); ++i)
            m_lfBefore[i + 1] = m_lfBefore[i] + (text[i] == u'\n' ? 1 : 0);
    }
    int32_t operator()(int32_t x) const
    {
        const auto clamped = std::clamp<std::int64_t>(x, 0, static_cast<std::int64_t>(m_lfBefore.size()) - 1);
        return x - m_lfBefore[static_cast<std::size_t>(clamped)];
    }
    int32_t Length() const { return (*this)(static_cast<int32_t>(m_lfBefore.size()) - 1); }

private:
    std::vector<int32_t> m_lfBefore;
};

// --- the record ---

// A stored text is the subject's slice at its position, and never splits a
// surrogate pair, which the engine sees as one character.
void CheckSlice(const std::u16string& subject, int32_t position, std::u16string_view text)
{
    const auto len = static_cast<std::int64_t>(subject.size());
    CHECK(position >= 0 && position + static_cast<std::int64_t>(text.size()) <= len);
    const auto pos = static_cast<std::size_t>(position);
    CHECK(subject.compare(pos, text.size(), text) == 0);
    for (std::size_t x : {pos, pos + text.size()})
        CHECK(x == 0 || x >= subject.size() || !(IsHigh(subject[x - 1]) && IsLow(subject[x])));
}

// A text record stands for the subject's slice at its position, whole.
void CheckText(const MatchResultStore& s, int32_t position, StoredText text)
{
    CHECK(text.offset == position && text.length >= 0);
    CheckSlice(s.m_lastSubject, position, s.Text(text));
    CHECK(static_cast<int32_t>(s.Text(text).size()) == text.length);
}

void CheckRecord(const MatchResultStore& s, bool freshStart)
{
    const std::size_t n = s.m_matchTexts.size();
    CHECK(s.m_matchPositions.size() == n && s.m_groupTexts.size() == n && s.m_groupPositions.size() == n &&
          s.m_groupMatched.size() == n);
    const std::u16string& subject = s.m_lastSubject;
    for (std::size_t k = 0; k < n; ++k) {
        CheckText(s, s.m_matchPositions[k], s.m_matchTexts[k]);
        const std::size_t groups = s.m_groupTexts[k].size();
        // One expression, so one number of groups for every match.
        CHECK(groups == s.m_groupTexts[0].size());
        CHECK(s.m_groupPositions[k].size() == groups && s.m_groupMatched[k].size() == groups);
        for (std::size_t i = 0; i < groups; ++i) {
            const int32_t matched = s.m_groupMatched[k][i];
            CHECK(matched == 0 || matched == 1);
            if (matched != 0) {
                CheckText(s, s.m_groupPositions[k][i], s.m_groupTexts[k][i]);
            } else {
                CHECK(s.m_groupTexts[k][i].length == 0 &&
                      s.Group(static_cast<int32_t>(k), static_cast<int32_t>(i)).text.empty());
                CHECK(s.m_groupPositions[k][i] >= 0 &&
                      s.m_groupPositions[k][i] <= static_cast<int32_t>(subject.size()));
            }
        }
        // Search finds successive matches: each starts at or after the end of
        // the one before, and only the iterator's retry after an empty match
        // may find a non-empty one at the same place.
        if (k > 0) {
            const auto previous = static_cast<int32_t>(k - 1), current = static_cast<int32_t>(k);
            const StoredSpan before = s.Match(previous), now = s.Match(current);
            CHECK(now.position >= before.End());
            CHECK(now.position > before.position || (!freshStart && before.Length() == 0 && now.Length() > 0));
        }
    }
    if (s.m_exactMode && n > 0)
        CHECK(n == 1 && s.m_matchPositions[0] == 0 && s.Match(0).text == subject);

    if (s.m_currentMatch == -1) {
        CHECK(s.m_currentGroup == -1);
    } else {
        CHECK(s.m_currentMatch >= 0 && s.m_currentMatch < s.MatchCount());
        const int32_t groups = s.GroupCount(s.m_currentMatch);
        CHECK(groups == 0 ? s.m_currentGroup == -1 : s.m_currentGroup >= 0 && s.m_currentGroup < groups);
    }
}

bool SameRecord(const MatchResultStore& a, const MatchResultStore& b)
{
    return a.m_matchTexts == b.m_matchTexts && a.m_matchPositions == b.m_matchPositions &&
           a.m_groupTexts == b.m_groupTexts && a.m_groupPositions == b.m_groupPositions &&
           a.m_groupMatched == b.m_groupMatched && a.m_lastPattern == b.m_lastPattern &&
           a.m_lastSubject == b.m_lastSubject && a.m_exactMode == b.m_exactMode;
}

EvaluationResult EvaluateChecked(const EvaluationRequest& request, MatchResultStore& store)
{
    const std::u16string lastPattern = store.m_lastPattern;
    const std::u16string lastSubject = store.m_lastSubject;
    const bool lastExact = store.m_exactMode;

    CancelToken token;
    EngineLimits limits;
    limits.cancel = &token;
    EvaluationResult r;
    {
        CancelAfter timer(token, kRunTimeout);
        r = Evaluate(request, store, limits);
    }

    const std::u16string offered = request.ignoreWhitespace ? StripWhitespace(request.pattern) : request.pattern;
    CHECK(r.offeredPattern == offered);
    CHECK(r.errorCode.has_value() == (r.outcome == EvaluationOutcome::RegexError));
    switch (r.outcome) {
    case EvaluationOutcome::EmptySubject:
        CHECK(request.subject.empty());
        CHECK(r.matchPaneText == kEmptySubjectMessage);
        CHECK(store.m_exactMode == lastExact);
        break;
    case EvaluationOutcome::EmptyPattern:
        CHECK(!request.subject.empty() && offered.empty());
        CHECK(r.matchPaneText == kEmptyPatternMessage);
        CHECK(store.m_exactMode == lastExact);
        break;
    case EvaluationOutcome::RegexError: {
        CHECK(!request.subject.empty() && !offered.empty());
        const rc::error_type code = *r.errorCode;
        CHECK(r.matchPaneText == RegexErrorText(code));
        // The mode follows the request only once the pattern compiled: a
        // cancel or a stack limit means it did, a syntax error that it did not.
        if (code == rc::error_complexity) {
            CHECK(token.IsCancelled());
            CHECK(store.m_exactMode == request.exactMode);
        } else if (code == rc::error_stack) {
            CHECK(store.m_exactMode == request.exactMode);
        } else if (code == rc::error_space) {
            CHECK(store.m_exactMode == lastExact || store.m_exactMode == request.exactMode);
        } else {
            CHECK(store.m_exactMode == lastExact);
        }
        break;
    }
    case EvaluationOutcome::StackOverflow:
        // The modelled program's stack was too small for the run: its crash, no matches.
        CHECK(!request.subject.empty() && !offered.empty());
        CHECK(r.matchPaneText.starts_with(u"Stack overflow: "));
        CHECK(store.MatchCount() == 0);
        break;
    case EvaluationOutcome::Refused:
        CHECK(false); // no flag or locale is asked for here
        break;
    case EvaluationOutcome::Completed:
        CHECK(!request.subject.empty() && !offered.empty());
        CHECK(store.m_lastPattern == offered && store.m_lastSubject == request.subject);
        CHECK(store.m_exactMode == request.exactMode);
        if (store.MatchCount() == 0) {
            CHECK(store.m_currentMatch == -1);
            CHECK(r.matchPaneText.empty());
        } else {
            CHECK(store.m_currentMatch == 0);
            CHECK(r.matchPaneText == store.Match(0).text);
        }
        break;
    }
    if (r.outcome != EvaluationOutcome::Completed) {
        // Rejected or failed: no matches, no selection, the earlier record kept.
        CHECK(store.MatchCount() == 0 && store.m_currentMatch == -1 && store.m_currentGroup == -1);
        CHECK(store.m_lastPattern == lastPattern && store.m_lastSubject == lastSubject);
    }
    CheckRecord(store, request.rule == SearchRule::FreshStart && !request.exactMode);
    return r;
}

// --- panes, counters, buttons ---

void CheckPresentation(const MatchResultStore& s)
{
    const ResultTexts t = ComputeResultTexts(s);
    const ControlStates c = ComputeControlStates(s);
    for (const ButtonState& b : {c.matchNext, c.matchPrev, c.groupNext, c.groupPrev})
        CHECK(b.visible || !b.enabled);
    CHECK(c.matchCounterVisible == !s.m_lastSubject.empty());
    CHECK(t.matchCounter.has_value() && t.matchPane.has_value() && t.groupPane.has_value());

    const int32_t m = s.m_currentMatch;
    if (m == -1) {
        CHECK(t.matchPane->empty() && t.groupPane->empty());
        CHECK(!t.matchIndex && !t.matchLength && !t.groupCounter);
        CHECK(!c.matchIndexVisible && !c.matchNext.visible && !c.matchPrev.visible && !c.groupCounterVisible);
        return;
    }
    const StoredSpan match = s.Match(m);
    CHECK(*t.matchPane == match.text);
    CHECK(t.matchIndex == u"Index: " + Number(match.position));
    CHECK(t.matchLength == u"Length: " + Number(static_cast<std::int64_t>(match.text.size())));
    CHECK(c.matchIndexVisible && c.matchLengthVisible);
    CHECK(c.matchNext.visible && c.matchNext.enabled == (m < s.MatchCount() - 1));
    CHECK(c.matchPrev.visible && c.matchPrev.enabled == (m > 0));

    const int32_t g = s.m_currentGroup;
    if (g == -1) {
        CHECK(t.groupPane->empty() && !t.groupCounter);
        CHECK(!c.groupCounterVisible && !c.groupNext.visible && !c.groupPrev.visible);
        return;
    }
    CHECK(t.groupCounter.has_value() && c.groupCounterVisible);
    CHECK(c.groupNext.visible && c.groupNext.enabled == (g < s.GroupCount(m) - 1));
    CHECK(c.groupPrev.visible && c.groupPrev.enabled == (g > 0));
    if (const StoredSpan group = s.Group(m, g); group.matched) {
        CHECK(*t.groupPane == group.text);
        CHECK(t.groupIndex == u"Index: " + Number(group.position));
    } else {
        CHECK(*t.groupPane == kGroupNotMatchedText);
    }
}

// --- highlighting ---

using Canvas = std::vector<int>; // a role per box position, -1 for none

void Fill(Canvas& canvas, const HighlightRange& r)
{
    CHECK(r.start >= 0 && r.start < r.end && r.end <= static_cast<int32_t>(canvas.size()));
    std::fill(canvas.begin() + r.start, canvas.begin() + r.end, static_cast<int>(r.role));
}

// Flattened spans are sorted, disjoint, non-empty and joined where they touch with one role.
void CheckFlatShape(const std::vector<HighlightRange>& spans)
{
    for (std::size_t i = 0; i < spans.size(); ++i) {
        CHECK(spans[i].start < spans[i].end);
        if (i > 0) {
            CHECK(spans[i - 1].end <= spans[i].start);
            CHECK(spans[i - 1].end < spans[i].start || spans[i - 1].role != spans[i].role);
        }
    }
}

// FlattenRanges against painting range by range, over the positions [lo, hi).
void CheckFlatten(std::span<const HighlightRange> paintingOrder, int32_t lo, int32_t hi)
{
    const std::vector<HighlightRange> spans = FlattenRanges(paintingOrder);
    CheckFlatShape(spans);
    Canvas slow(static_cast<std::size_t>(hi - lo), -1);
    for (const HighlightRange& r : paintingOrder) {
        for (int32_t x = std::max(r.start, lo); x < std::min(r.end, hi); ++x)
            slow[static_cast<std::size_t>(x - lo)] = static_cast<int>(r.role);
    }
    Canvas fast(slow.size(), -1);
    for (const HighlightRange& r : spans) {
        CHECK(r.start >= lo && r.end <= hi);
        std::fill(fast.begin() + (r.start - lo), fast.begin() + (r.end - lo), static_cast<int>(r.role));
    }
    CHECK(fast == slow);
}

struct Expected {
    std::vector<std::pair<int32_t, int32_t>> matchRanges;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> groupRanges; // empty for a group that took no part
    std::size_t totalRanges = 0;
};

Expected ExpectedRanges(const MatchResultStore& s, const BoxOracle& box)
{
    Expected e;
    auto range = [&](const StoredSpan& span) { return std::pair{box(span.position), box(span.End())}; };
    for (int32_t k = 0; k < s.MatchCount(); ++k) {
        e.matchRanges.push_back(range(s.Match(k)));
        auto& groups = e.groupRanges.emplace_back();
        for (int32_t i = 0; i < s.GroupCount(k); ++i)
            groups.push_back(s.Group(k, i).matched ? range(s.Group(k, i)) : std::pair{0, 0});
        e.totalRanges += 1 + groups.size();
    }
    return e;
}

bool ByPlace(const HighlightRange& a, const HighlightRange& b)
{
    return std::tie(a.start, a.end, a.role) < std::tie(b.start, b.end, b.role);
}

// Paint gives every non-empty range once, with the role of the current match and group.
void CheckPaint(const SubjectHighlights& h, const Expected& e, int32_t m, int32_t g)
{
    std::vector<HighlightRange> matches, groups;
    for (std::size_t k = 0; k < e.matchRanges.size(); ++k) {
        const bool current = static_cast<int32_t>(k) == m;
        const auto [start, end] = e.matchRanges[k];
        if (start < end)
            matches.push_back({start, end, current ? HighlightRole::MatchSelected : HighlightRole::MatchOther});
        for (std::size_t i = 0; i < e.groupRanges[k].size(); ++i) {
            const auto [gs, ge] = e.groupRanges[k][i];
            const HighlightRole role = !current                       ? HighlightRole::GroupInactive
                                       : static_cast<int32_t>(i) == g ? HighlightRole::GroupSelected
                                                                      : HighlightRole::GroupOther;
            if (gs < ge)
                groups.push_back({gs, ge, role});
        }
    }
    for (auto [got, want] : {std::pair{h.matches, matches}, std::pair{h.groups, groups}}) {
        std::sort(got.begin(), got.end(), ByPlace);
        std::sort(want.begin(), want.end(), ByPlace);
        CHECK(got == want);
    }
}

// The spans of a window around the old and the new current match must be
// what painting everything leaves there.
void CheckStepColours(const SubjectHighlightLayout& layout, const Expected& e, int32_t boxLength, int32_t pm, int32_t m,
                      int32_t g)
{
    const SubjectHighlights after = layout.Paint(m, g, true, true);
    CheckPaint(after, e, m, g);
    const auto length = static_cast<std::size_t>(boxLength);
    Canvas wantBack(length, -1), wantText(length, -1);
    for (const HighlightRange& r : FlattenRanges(after.matches))
        Fill(wantBack, r);
    for (const HighlightRange& r : FlattenRanges(after.groups))
        Fill(wantText, r);
    for (int32_t k : {pm, m}) {
        if (k < 0 || k >= static_cast<int32_t>(e.matchRanges.size()))
            continue;
        const auto [start, end] = e.matchRanges[static_cast<std::size_t>(k)];
        const int32_t from = std::max(0, start - 3);
        const int32_t to = std::min(boxLength, end + 3);
        const SubjectHighlights spans = layout.SpansIn(from, to, m, g, true, true);
        Canvas back(length, -1), text(length, -1);
        for (const HighlightRange& r : spans.matches) {
            CHECK(from <= r.start && r.end <= to);
            Fill(back, r);
        }
        for (const HighlightRange& r : spans.groups) {
            CHECK(from <= r.start && r.end <= to);
            Fill(text, r);
        }
        for (auto x = static_cast<std::size_t>(from); x < static_cast<std::size_t>(to); ++x)
            CHECK(back[x] == wantBack[x] && text[x] == wantText[x]);
    }
}

// The three ways of mapping a stored position to a box position agree with the oracle.
void CheckPositionMaps(std::u16string_view text, std::span<const int32_t> lookups)
{
    const BoxOracle oracle(text);
    const RichEditPositionMap map(text);
    const auto len = static_cast<int32_t>(text.size());
    for (int32_t x = -2; x <= len + 2; ++x)
        CHECK(map(x) == oracle(x));
    // ToRichEditPosition counts afresh at each call: a sample is enough.
    for (int32_t x : {-1, 0, len / 2, len, len + 1})
        CHECK(ToRichEditPosition(text, x) == oracle(x));
    RichEditPositionMap::Cursor cursor(map);
    for (int32_t x : lookups)
        CHECK(cursor(x) == oracle(x));
}

// The scan finds exactly as many capture groups as the run's engine
// compiled, and each range lies within the box.
void CheckParentheses(const MatchResultStore& s, std::regex_constants::syntax_option_type grammar)
{
    if (s.MatchCount() == 0)
        return;
    const auto marks = static_cast<std::size_t>(s.GroupCount(0));
    const std::u16string_view pattern = s.m_lastPattern;
    const BoxOracle box(pattern);
    std::size_t found = 0;
    for (; found <= marks; ++found) {
        const auto range = CurrentGroupParentheses(pattern, static_cast<int32_t>(found), grammar);
        if (!range)
            break;
        CHECK(range->first < range->second && range->second <= box.Length());
    }
    CHECK(found == marks);
    CHECK(!CurrentGroupParentheses(pattern, -1, grammar).has_value());
}

// --- stepping ---

// Steps through the matches, and through the groups of the first few, to the
// end and back as the buttons do, checking every state and the recolouring
// of as many steps as the work allows.
void Walk(MatchResultStore& s, std::size_t& work, std::regex_constants::syntax_option_type grammar)
{
    const BoxOracle box(s.m_lastSubject);
    const int32_t boxLength = box.Length();
    const Expected e = ExpectedRanges(s, box);
    const SubjectHighlightLayout layout(s);
    const std::size_t stepCost = static_cast<std::size_t>(boxLength) + e.totalRanges * 4 + 1;
    CheckPaint(layout.Paint(s.m_currentMatch, s.m_currentGroup, true, true), e, s.m_currentMatch, s.m_currentGroup);
    const SubjectHighlights none = layout.Paint(s.m_currentMatch, s.m_currentGroup, false, false);
    CHECK(none.matches.empty() && none.groups.empty());

    auto step = [&](bool group, int direction) {
        const int32_t pm = s.m_currentMatch, pg = s.m_currentGroup;
        const ControlStates c = ComputeControlStates(s);
        const ButtonState button =
            group ? (direction > 0 ? c.groupNext : c.groupPrev) : (direction > 0 ? c.matchNext : c.matchPrev);
        const bool moved = group ? StepGroup(s, direction) : StepMatch(s, direction);
        // A step happens exactly when its button is enabled.
        CHECK(moved == button.enabled);
        if (!moved) {
            CHECK(s.m_currentMatch == pm && s.m_currentGroup == pg);
            return false;
        }
        if (group) {
            CHECK(s.m_currentMatch == pm && s.m_currentGroup == pg + direction);
        } else {
            CHECK(s.m_currentMatch == pm + direction);
            CHECK(s.m_currentGroup == (s.GroupCount(s.m_currentMatch) > 0 ? 0 : -1));
        }
        CheckRecord(s, false);
        CheckPresentation(s);
        if (work >= stepCost) {
            work -= stepCost;
            CheckStepColours(layout, e, boxLength, pm, s.m_currentMatch, s.m_currentGroup);
        }
        return true;
    };

    CheckPresentation(s);
    const int32_t n = s.MatchCount();
    int32_t forward = 0;
    for (int32_t visited = 0;; ++visited) {
        if (visited < 8) {
            while (step(true, +1)) {
            }
            while (step(true, -1)) {
            }
        }
        if (!step(false, +1))
            break;
        ++forward;
    }
    CHECK(forward == std::max(n - 1, 0));
    while (step(false, -1)) {
    }
    CHECK(s.m_currentMatch == (n > 0 ? 0 : -1));

    // The highlights must not depend on how often the layout is asked.
    CheckPaint(layout.Paint(s.m_currentMatch, s.m_currentGroup, true, true), e, s.m_currentMatch, s.m_currentGroup);
    CheckParentheses(s, grammar);
}

// --- the recent list ---

std::u16string SwapAsciiCase(std::u16string s)
{
    for (char16_t& c : s) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return s;
}

// An entry as it comes back from storage: every line break a CR LF, a lone
// CR or LF included; a NUL is kept.
std::u16string Reloaded(std::u16string_view entry)
{
    std::u16string out;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] != u'\r' && entry[i] != u'\n') {
            out += entry[i];
            continue;
        }
        out += u"\r\n";
        if (entry[i] == u'\r' && i + 1 < entry.size() && entry[i + 1] == u'\n')
            ++i;
    }
    return out;
}

void CheckRecentList(const std::vector<std::u16string>& entries)
{
    const std::u16string stored = EncodeRecentExpressions(entries);
    const std::vector<std::u16string> loaded = DecodeRecentExpressions(stored);
    // Every entry comes back as one entry, NULs and all.
    std::vector<std::u16string> expected;
    for (const std::u16string& entry : entries)
        expected.push_back(Reloaded(entry));
    CHECK(loaded == expected);
    // Once loaded, a list survives further saves unchanged.
    const std::u16string restored = EncodeRecentExpressions(loaded);
    CHECK(DecodeRecentExpressions(restored) == loaded);
    CHECK(restored == stored);
    CHECK(MergeRecentExpressions(loaded, loaded, loaded) == loaded);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int j = FindEntryIgnoringCase(entries, entries[i]);
        CHECK(j >= 0 && static_cast<std::size_t>(j) <= i);
        CHECK(FindEntryIgnoringCase(entries, entries[static_cast<std::size_t>(j)]) == j);
        CHECK(FindEntryIgnoringCase(entries, SwapAsciiCase(entries[i])) == j);
        CHECK(FindEntryIgnoringCase({entries[i]}, entries[static_cast<std::size_t>(j)]) == 0);
    }
}

std::vector<std::u16string> SplitAt(std::u16string_view text, char16_t separator, std::size_t most)
{
    std::vector<std::u16string> parts;
    while (parts.size() + 1 < most) {
        const std::size_t at = text.find(separator);
        if (at == std::u16string_view::npos)
            break;
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.emplace_back(text);
    return parts;
}

// FlattenRanges on ranges that no evaluation would give: reversed, negative,
// overlapping in every way, each role.
void CheckFlattenOnRawRanges(std::u16string_view units)
{
    std::vector<HighlightRange> ranges;
    for (std::size_t i = 0; i + 1 < units.size() && ranges.size() < 64; i += 2) {
        const auto start = static_cast<std::int8_t>(units[i] & 0xFF);
        const auto end = static_cast<std::int8_t>(units[i + 1] & 0xFF);
        ranges.push_back({start, end, static_cast<HighlightRole>((units[i] >> 8) % 5)});
    }
    CheckFlatten(ranges, -128, 128);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::u16string units;
    for (std::size_t i = 2; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::size_t split = units.find(kSplit);
    std::u16string_view pattern = units, subject;
    if (split != std::u16string::npos) {
        pattern = std::u16string_view(units).substr(0, split);
        subject = std::u16string_view(units).substr(split + 1);
    }

    EvaluationRequest first = Options(data[0]);
    first.pattern = pattern.substr(0, kMaxPattern);
    first.subject = subject.substr(0, kMaxSubject);

    std::size_t work = kCheckWork;
    MatchResultStore store;
    const EvaluationResult firstResult = EvaluateChecked(first, store);
    const MatchResultStore afterFirst = store;
    Walk(store, work, kGrammars[static_cast<std::size_t>(first.grammarIndex)].option);

    std::vector<std::u16string> recent{firstResult.offeredPattern};
    if (data[0] & 64) {
        EvaluationRequest second = Options(data[1]);
        second.rule = first.rule;
        second.pattern = first.pattern;
        second.subject = first.subject;
        switch (data[1] >> 6) {
        case 0:
            second = first;
            break;
        case 1:
            break;
        case 2:
            second.subject.clear();
            break;
        case 3:
            second.pattern = first.subject.substr(0, kMaxPattern);
            second.subject = first.pattern;
            break;
        }
        const EvaluationResult secondResult = EvaluateChecked(second, store);
        // The same request gives the same record, whatever the store held before.
        if (data[1] >> 6 == 0 && firstResult.outcome == EvaluationOutcome::Completed &&
            secondResult.outcome == EvaluationOutcome::Completed)
            CHECK(SameRecord(store, afterFirst));
        Walk(store, work, kGrammars[static_cast<std::size_t>(second.grammarIndex)].option);
        recent.push_back(secondResult.offeredPattern);
    }

    std::vector<int32_t> lookups(store.m_matchPositions.begin(), store.m_matchPositions.end());
    lookups.insert(lookups.end(), store.m_matchPositions.rbegin(), store.m_matchPositions.rend());
    for (char16_t c : first.pattern)
        lookups.push_back(static_cast<int32_t>(c % (first.subject.size() + 5)) - 2);
    CheckPositionMaps(first.subject, lookups);
    CheckFlattenOnRawRanges(first.pattern);

    for (std::u16string& part : SplitAt(first.subject, u'|', 12))
        recent.push_back(std::move(part));
    recent.push_back(first.pattern);
    CheckRecentList(recent);
    return 0;
}
