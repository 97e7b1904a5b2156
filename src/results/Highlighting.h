#pragma once

#include "eval/MatchResultStore.h"

#include <cstdint>
#include <optional>
#include <regex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// Colouring of the subject and pattern boxes, worked out as values.
//
// Stored positions count a line break as CR LF, two units; the rich edit
// counts it as one, so every position is mapped by dropping the LFs before it.
// Match spans are backgrounds and group spans text colours: the two kinds
// are separate layers and never erase each other.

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

    // The flattened spans, clipped to [from, to), that painting everything
    // for (m, g) leaves there. Costs in proportion to the matches whose ranges
    // reach into the stretch, not to the whole result.
    SubjectHighlights SpansIn(std::int32_t from, std::int32_t to, std::int32_t m, std::int32_t g, bool matches,
                              bool groups) const;

    // Where match m's own range lies, or an empty range; for showing it.
    std::pair<std::int32_t, std::int32_t> MatchRange(std::int32_t m) const;

private:
    std::int32_t MatchCount() const { return static_cast<std::int32_t>(m_matchRanges.size()); }
    std::int32_t GroupCount(std::int32_t k) const;
    std::span<const std::pair<std::int32_t, std::int32_t>> RangesOf(bool groupKind, std::int32_t k) const;
    void PaintMatches(std::int32_t from, std::int32_t to, std::int32_t m, std::vector<HighlightRange>& out) const;
    void PaintGroups(std::int32_t from, std::int32_t to, std::int32_t m, std::int32_t g,
                     std::vector<HighlightRange>& out) const;
    // Matches [first, last) are the only ones whose ranges of one kind reach into [from, to).
    std::pair<std::int32_t, std::int32_t> Reaching(bool groupKind, std::int32_t from, std::int32_t to) const;

    // Empty ranges (nothing to colour, or a group that took no part) are start == end.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_matchRanges;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_groupRanges; // all matches' groups in a row
    std::vector<std::int32_t> m_groupOffsets;                         // match k's groups start here
    // Where the ranges of matches k..N-1 begin at the earliest, and where
    // those of matches 0..k end at the latest, for each kind.
    std::vector<std::int32_t> m_matchesFrom;
    std::vector<std::int32_t> m_groupsFrom;
    std::vector<std::int32_t> m_matchesUntil;
    std::vector<std::int32_t> m_groupsUntil;
};

// The ranges of the store's current state in painting order.
SubjectHighlights ComputeSubjectHighlights(const MatchResultStore& store, bool matches, bool groups);

// Non-overlapping spans in ascending order that colour each position as the
// last range covering it does; neighbouring spans of one role are joined.
std::vector<HighlightRange> FlattenRanges(std::span<const HighlightRange> paintingOrder);

// The box range of capture group g's parentheses in the pattern box's text
// (g counts from 0, both characters of BRE's \( and \) included), as the
// pattern reader reads it in the run's grammar, with the box's spaces, tabs
// and line breaks skipped as the evaluation skipped them under
// ignoreWhitespace. nullopt when there is no such group, and for a pattern
// the library refuses, which has no result and so no current group.
std::optional<std::pair<std::int32_t, std::int32_t>>
CurrentGroupParentheses(std::u16string_view patternBoxText, std::int32_t g,
                        std::regex_constants::syntax_option_type grammar = std::regex_constants::ECMAScript,
                        bool ignoreWhitespace = false);
