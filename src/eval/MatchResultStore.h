#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
