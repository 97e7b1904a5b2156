#pragma once

#include "eval/MatchResultStore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// Colouring of the subject and pattern boxes.
//
// Stored positions count a line break as CR LF, two units; the rich edit
// counts it as one, so every position is mapped by dropping the LFs before it.
//
// How the dialog uses this:
//  - after an evaluation, or when a highlight option is toggled: build a
//    SubjectHighlightLayout from the store and keep it until the next
//    evaluation; clear the subject box's colours, take h = Paint(m, g, ...)
//    and apply FlattenRanges(h.matches) as backgrounds and
//    FlattenRanges(h.groups) as text colours;
//  - after StepMatch / StepGroup returned true: apply
//    Changes(m before the step, m, g, ...) the same way, without clearing.
//    Only the spans around the old and new current match come back, so a step
//    costs the same at any number of matches;
//  - apply a match span by setting only the background and a group span by
//    setting only the text colour, so the two kinds never erase each other;
//  - colour CurrentGroupParentheses(pattern box text, g) in the pattern box
//    whenever g or the pattern changes.

enum class HighlightRole { MatchSelected, MatchOther, GroupSelected, GroupOther, GroupInactive };

// A half-open range [start, end) of rich edit positions.
struct HighlightRange {
    std::int32_t start = 0;
    std::int32_t end = 0;
    HighlightRole role = HighlightRole::MatchOther;

    bool operator==(const HighlightRange&) const = default;
};

struct SubjectHighlights {
    std::vector<HighlightRange> matches; // backgrounds
    std::vector<HighlightRange> groups;  // text colours

    bool operator==(const SubjectHighlights&) const = default;
};

// x minus the LFs in text[0, x).
std::int32_t ToRichEditPosition(std::u16string_view text, std::int32_t x);

// The same mapping for many positions of one text, in logarithmic time each.
class RichEditPositionMap {
public:
    explicit RichEditPositionMap(std::u16string_view text);

    std::int32_t operator()(std::int32_t x) const;

    // For positions in mostly ascending order: each lookup gallops from the
    // one before, so a pass over the whole text stays close to linear.
    class Cursor {
    public:
        explicit Cursor(const RichEditPositionMap& map) : m_lineFeeds(&map.m_lineFeeds) {}
        std::int32_t operator()(std::int32_t x);

    private:
        const std::vector<std::int32_t>* m_lineFeeds;
        std::size_t m_before = 0; // LFs before the position looked up last
    };

private:
    std::vector<std::int32_t> m_lineFeeds; // ascending offsets
};

// The rich edit ranges of one result's matches and groups, worked out once so
// that colouring for any current match and group is a matter of choosing roles.
class SubjectHighlightLayout {
public:
    explicit SubjectHighlightLayout(const MatchResultStore& store);

    // Every non-empty range in painting order, for current match m and group g.
    SubjectHighlights Paint(std::int32_t m, std::int32_t g, bool matches, bool groups) const;

    // Flattened spans with their final roles for every place whose colour may
    // differ between the state before a step (previousMatch, any group) and
    // (m, g). They lie within the stretch that the old or the new current
    // match's ranges of each kind cover; they may overlap, but as each carries
    // the final role they can be applied in any order.
    SubjectHighlights Changes(std::int32_t previousMatch, std::int32_t m, std::int32_t g, bool matches,
                              bool groups) const;

private:
    std::int32_t MatchCount() const { return static_cast<std::int32_t>(m_matchRanges.size()); }
    std::int32_t GroupCount(std::int32_t k) const;
    std::span<const std::pair<std::int32_t, std::int32_t>> RangesOf(bool groupKind, std::int32_t k) const;
    void PaintMatches(std::int32_t from, std::int32_t to, std::int32_t m, std::vector<HighlightRange>& out) const;
    void PaintGroups(std::int32_t from, std::int32_t to, std::int32_t m, std::int32_t g,
                     std::vector<HighlightRange>& out) const;
    void AddChanges(bool groupKind, std::int32_t k, std::int32_t m, std::int32_t g,
                    std::vector<HighlightRange>& out) const;

    // Empty ranges (nothing to colour, or a group that took no part) are start == end.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_matchRanges;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_groupRanges; // all matches' groups in a row
    std::vector<std::int32_t> m_groupOffsets;                         // match k's groups start here
    // Where the ranges of matches k..N-1 begin at the earliest, for each kind.
    std::vector<std::int32_t> m_matchesFrom;
    std::vector<std::int32_t> m_groupsFrom;
};

// The ranges of the store's current state in painting order.
SubjectHighlights ComputeSubjectHighlights(const MatchResultStore& store, bool matches, bool groups);

// Non-overlapping spans in ascending order that colour each position as the
// last range covering it does; neighbouring spans of one role are joined.
std::vector<HighlightRange> FlattenRanges(std::span<const HighlightRange> paintingOrder);

// The box range of group g's parentheses in the pattern box's text, or nullopt
// when there is no such group. Every '(' counts, escaped or not, so this is a
// guide for the eye rather than a parse; an unclosed group runs to the end.
std::optional<std::pair<std::int32_t, std::int32_t>> CurrentGroupParentheses(std::u16string_view patternBoxText,
                                                                             std::int32_t g);
