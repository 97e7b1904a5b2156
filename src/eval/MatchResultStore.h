#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A match or one of its groups as the store holds it. A group that took no
// part has empty text at the subject's length.
struct StoredSpan {
    std::u16string_view text;
    std::int32_t position = 0;
    bool matched = true;

    std::int32_t Length() const { return static_cast<std::int32_t>(text.size()); }
    std::int32_t End() const { return position + Length(); }
};

// The record of the last evaluation. Positions are UTF-16 code units into
// m_lastSubject (a CR LF line break counts two); lengths are the lengths of
// the stored texts.
struct MatchResultStore {
    std::int32_t m_currentMatch = -1;
    std::int32_t m_currentGroup = -1;
    std::u16string m_lastPattern;
    std::u16string m_lastSubject;
    bool m_exactMode = false;

    std::vector<std::u16string> m_matchTexts;
    std::vector<std::vector<std::u16string>> m_groupTexts;
    std::vector<std::int32_t> m_matchPositions;
    std::vector<std::vector<std::int32_t>> m_groupPositions;
    std::vector<std::vector<std::int32_t>> m_groupMatched;

    std::int32_t MatchCount() const { return static_cast<std::int32_t>(m_matchTexts.size()); }
    std::int32_t GroupCount(std::int32_t match) const
    {
        return static_cast<std::int32_t>(m_groupTexts[static_cast<std::size_t>(match)].size());
    }
    StoredSpan Match(std::int32_t match) const
    {
        const auto m = static_cast<std::size_t>(match);
        return {m_matchTexts[m], m_matchPositions[m], true};
    }
    StoredSpan Group(std::int32_t match, std::int32_t group) const
    {
        const auto m = static_cast<std::size_t>(match);
        const auto g = static_cast<std::size_t>(group);
        return {m_groupTexts[m][g], m_groupPositions[m][g], m_groupMatched[m][g] != 0};
    }
    bool HoldsResult() const { return !m_lastPattern.empty() && !m_lastSubject.empty(); }

    // Empties the five vectors; indices and the recorded run stay.
    void ClearVectors();
    // Exchanges the five vectors with another store's.
    void SwapVectors(MatchResultStore& other);
    // Forgets everything but the mode: what an edit of the boxes does.
    void Discard();
    void ClearIndices() { m_currentMatch = m_currentGroup = -1; }
    // First match and its first group, or nothing when there is no match.
    void SelectFirst();
    void AppendMatch(std::u16string text, std::int32_t position, std::vector<std::u16string> groupTexts,
                     std::vector<std::int32_t> groupPositions, std::vector<std::int32_t> groupMatched);
};
