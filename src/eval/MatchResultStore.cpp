#include "MatchResultStore.h"

#include <utility>

std::size_t MatchResultStore::FootprintBytes() const
{
    return m_matchTexts.capacity() * sizeof(StoredText) + m_matchPositions.capacity() * sizeof(std::int32_t) +
           m_groupTexts.CapacityBytes() + m_groupPositions.CapacityBytes() + m_groupMatched.CapacityBytes();
}

void MatchResultStore::ClearVectors()
{
    MatchResultStore empty;
    SwapVectors(empty);
}

void MatchResultStore::SwapVectors(MatchResultStore& other) noexcept
{
    using std::swap;
    swap(m_matchTexts, other.m_matchTexts);
    swap(m_groupTexts, other.m_groupTexts);
    swap(m_matchPositions, other.m_matchPositions);
    swap(m_groupPositions, other.m_groupPositions);
    swap(m_groupMatched, other.m_groupMatched);
}

void MatchResultStore::Discard()
{
    ClearVectors();
    ClearIndices();
    m_lastPattern.clear();
    m_lastSubject.clear();
}

void MatchResultStore::SelectFirst()
{
    if (m_matchTexts.empty()) {
        ClearIndices();
        return;
    }
    m_currentMatch = 0;
    m_currentGroup = m_groupTexts.front().empty() ? -1 : 0;
}

void MatchResultStore::AppendMatch(std::u16string_view subject, const std::int32_t* bounds, std::size_t boundCount)
{
    const auto length = static_cast<std::int32_t>(subject.size());
    m_groupTexts.AddRow();
    m_groupPositions.AddRow();
    m_groupMatched.AddRow();
    for (std::size_t i = 2; i < boundCount; i += 2) {
        const std::int32_t from = bounds[i];
        if (from >= 0) {
            m_groupTexts.Add({from, bounds[i + 1] - from});
            m_groupPositions.Add(from);
            m_groupMatched.Add(1);
        } else {
            m_groupTexts.Add({length, 0});
            m_groupPositions.Add(length);
            m_groupMatched.Add(0);
        }
    }
    m_matchTexts.push_back({bounds[0], bounds[1] - bounds[0]});
    m_matchPositions.push_back(bounds[0]);
}

void MatchResultStore::AppendMatch(std::u16string_view text, std::int32_t position,
                                   const std::vector<std::u16string>& groupTexts,
                                   const std::vector<std::int32_t>& groupPositions,
                                   const std::vector<std::int32_t>& groupMatched)
{
    m_matchTexts.push_back({position, static_cast<std::int32_t>(text.size())});
    m_matchPositions.push_back(position);
    m_groupTexts.AddRow();
    m_groupPositions.AddRow();
    m_groupMatched.AddRow();
    for (std::size_t i = 0; i < groupTexts.size(); ++i) {
        m_groupTexts.Add({groupPositions[i], static_cast<std::int32_t>(groupTexts[i].size())});
        m_groupPositions.Add(groupPositions[i]);
        m_groupMatched.Add(groupMatched[i]);
    }
}
