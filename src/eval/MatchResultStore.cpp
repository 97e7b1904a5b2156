#include "MatchResultStore.h"

void MatchResultStore::ClearVectors()
{
    m_matchTexts.clear();
    m_groupTexts.clear();
    m_matchPositions.clear();
    m_groupPositions.clear();
    m_groupMatched.clear();
}

void MatchResultStore::SwapVectors(MatchResultStore& other)
{
    m_matchTexts.swap(other.m_matchTexts);
    m_groupTexts.swap(other.m_groupTexts);
    m_matchPositions.swap(other.m_matchPositions);
    m_groupPositions.swap(other.m_groupPositions);
    m_groupMatched.swap(other.m_groupMatched);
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

void MatchResultStore::AppendMatch(std::u16string text, std::int32_t position, std::vector<std::u16string> groupTexts,
                                   std::vector<std::int32_t> groupPositions, std::vector<std::int32_t> groupMatched)
{
    m_matchTexts.push_back(std::move(text));
    m_matchPositions.push_back(position);
    m_groupTexts.push_back(std::move(groupTexts));
    m_groupPositions.push_back(std::move(groupPositions));
    m_groupMatched.push_back(std::move(groupMatched));
}
