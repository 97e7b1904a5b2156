/*
 * Fills and manages the store's five parallel vectors: one text record and one position per match,
 * plus one row of group texts, positions and matched flags per match. Every append writes to all
 * five together, so index m names the same match in each of them, and each match gets a group row
 * even when it has no groups. ClearVectors gives the memory back and EmptyVectors keeps it.
 * ReleaseSpare trims capacity far beyond what is used. Discard also resets the selection and the
 * recorded pattern and subject.
 */
#include "MatchResultStore.h"

#include <utility>

std::size_t MatchResultStore::FootprintBytes() const
{
    // Capacity rather than size, so memory kept by EmptyVectors still counts.
    return m_matchTexts.capacity() * sizeof(StoredText) + m_matchPositions.capacity() * sizeof(std::int32_t) +
           m_groupTexts.CapacityBytes() + m_groupPositions.CapacityBytes() + m_groupMatched.CapacityBytes();
}

void MatchResultStore::ClearVectors()
{
    // Swapping with a fresh store hands the old buffers to empty, which frees them when it goes
    // out of scope; clear() alone would keep the capacity.
    MatchResultStore empty;
    SwapVectors(empty);
}

void MatchResultStore::EmptyVectors()
{
    m_matchTexts.clear();
    m_groupTexts.Clear();
    m_matchPositions.clear();
    m_groupPositions.Clear();
    m_groupMatched.Clear();
}

void MatchResultStore::ReleaseSpare()
{
    // Shrinks only when capacity exceeds twice the size plus 1024: size 100 with capacity 1300
    // shrinks, but capacity 1224 stays.
    ShrinkIfSparse(m_matchTexts);
    ShrinkIfSparse(m_matchPositions);
    m_groupTexts.ReleaseSpare();
    m_groupPositions.ReleaseSpare();
    m_groupMatched.ReleaseSpare();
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
    // m_exactMode is the one field left untouched.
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
    // Group 0 is selected only when the first match has any groups; a pattern without groups
    // leaves the group index at -1.
    m_currentGroup = m_groupTexts.front().empty() ? -1 : 0;
}

void MatchResultStore::AppendMatches(std::u16string_view subject, const std::int32_t* bounds, std::size_t stride,
                                     std::size_t matches)
{
    const auto length = static_cast<std::int32_t>(subject.size());
    // Two bounds per pair, and the first pair is the whole match: a stride of 6 gives 2 groups.
    const std::size_t groups = stride / 2 - 1;
    // A whole chunk at a time: the vectors grow once, then take plain stores.
    StoredText* texts = m_groupTexts.AddRows(matches, groups);
    // AddRows returns pointers to the new rows' items, and all rows of the chunk are contiguous,
    // so texts, positions and matched advance straight across match boundaries.
    std::int32_t* positions = m_groupPositions.AddRows(matches, groups);
    std::int32_t* matched = m_groupMatched.AddRows(matches, groups);
    // Index of the first new match; resize value-initializes the slots, and the loop then
    // overwrites them.
    const std::size_t first = m_matchTexts.size();
    m_matchTexts.resize(first + matches);
    m_matchPositions.resize(first + matches);
    StoredText* matchTexts = m_matchTexts.data() + first;
    std::int32_t* matchPositions = m_matchPositions.data() + first;
    for (std::size_t m = 0; m < matches; ++m, bounds += stride) {
        matchTexts[m] = {bounds[0], bounds[1] - bounds[0]};
        matchPositions[m] = bounds[0];
        for (std::size_t g = 0; g < groups; ++g, ++texts, ++positions, ++matched) {
            // A start of -1 marks a group that took no part. With a subject of length 10, bounds
            // {-1, -1} store position 10, text {10, 0} and matched 0, so Text() reads an empty
            // view.
            const std::int32_t from = bounds[2 * g + 2];
            const bool tookPart = from >= 0;
            *positions = tookPart ? from : length;
            *texts = {*positions, tookPart ? bounds[2 * g + 3] - from : 0};
            *matched = tookPart ? 1 : 0;
        }
    }
}

void MatchResultStore::AppendMatch(std::u16string_view text, std::int32_t position,
                                   const std::vector<std::u16string>& groupTexts,
                                   const std::vector<std::int32_t>& groupPositions,
                                   const std::vector<std::int32_t>& groupMatched)
{
    // Only the text's length is kept; its characters are read back from m_lastSubject at position
    // through Text().
    m_matchTexts.push_back({position, static_cast<std::int32_t>(text.size())});
    m_matchPositions.push_back(position);
    const std::size_t groups = groupTexts.size();
    StoredText* texts = m_groupTexts.AddRows(1, groups);
    std::int32_t* positions = m_groupPositions.AddRows(1, groups);
    std::int32_t* matched = m_groupMatched.AddRows(1, groups);
    for (std::size_t g = 0; g < groups; ++g) {
        // The group's text record also starts at the group's position, so groupTexts[g] must be
        // the subject's text there.
        texts[g] = {groupPositions[g], static_cast<std::int32_t>(groupTexts[g].size())};
        positions[g] = groupPositions[g];
        matched[g] = groupMatched[g];
    }
}
