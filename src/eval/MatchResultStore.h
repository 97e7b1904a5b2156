#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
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

// A stored text: where it lies in the recorded subject. Offsets, not
// pointers, so that it stays right when the store and its subject move.
struct StoredText {
    std::int32_t offset = 0;
    std::int32_t length = 0;

    friend bool operator==(StoredText, StoredText) = default;
};

// Gives back a vector's memory when it is mostly unused.
template <class T> void ShrinkIfSparse(std::vector<T>& v)
{
    if (v.capacity() > 2 * v.size() + 1024)
        v.shrink_to_fit();
}

// One row of Ts per match, all rows in one array: a match's groups cost no
// allocation of their own.
template <class T> class StoredRows {
public:
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }

    std::span<const T> operator[](std::size_t row) const
    {
        const std::size_t from = row == 0 ? 0 : m_ends[row - 1];
        return {m_items.data() + from, m_ends[row] - from};
    }
    std::span<const T> front() const { return (*this)[0]; }

    // Appends rows rows of perRow items each, to be filled in through the
    // pointer returned.
    T* AddRows(std::size_t rows, std::size_t perRow)
    {
        const std::size_t from = m_items.size();
        if (from + rows * perRow > UINT32_MAX)
            throw std::length_error("too many groups in one result");
        m_items.resize(from + rows * perRow);
        std::size_t end = from;
        for (std::size_t r = 0; r < rows; ++r)
            m_ends.push_back(static_cast<std::uint32_t>(end += perRow));
        return m_items.data() + from;
    }
    // Forgets the rows and keeps the memory.
    void Clear()
    {
        m_items.clear();
        m_ends.clear();
    }
    // Gives back memory far beyond what the rows need.
    void ReleaseSpare()
    {
        ShrinkIfSparse(m_items);
        ShrinkIfSparse(m_ends);
    }
    std::size_t CapacityBytes() const
    {
        return m_ends.capacity() * sizeof(std::uint32_t) + m_items.capacity() * sizeof(T);
    }

    friend bool operator==(const StoredRows&, const StoredRows&) = default;

private:
    std::vector<T> m_items;
    std::vector<std::uint32_t> m_ends; // one past each row's last item
};

// The record of the last evaluation. Positions are UTF-16 code units into
// m_lastSubject (a CR LF line break counts two); every text is a piece of
// m_lastSubject, read through Match(), Group() or Text().
struct MatchResultStore {
    std::int32_t m_currentMatch = -1;
    std::int32_t m_currentGroup = -1;
    std::u16string m_lastPattern;
    std::u16string m_lastSubject;
    bool m_exactMode = false;

    std::vector<StoredText> m_matchTexts;
    StoredRows<StoredText> m_groupTexts;
    std::vector<std::int32_t> m_matchPositions;
    StoredRows<std::int32_t> m_groupPositions;
    StoredRows<std::int32_t> m_groupMatched;

    std::int32_t MatchCount() const { return static_cast<std::int32_t>(m_matchTexts.size()); }
    std::int32_t GroupCount(std::int32_t match) const
    {
        return static_cast<std::int32_t>(m_groupTexts[static_cast<std::size_t>(match)].size());
    }
    // The text a record stands for; a record that lies outside the subject
    // reads as much of it as there is.
    std::u16string_view Text(StoredText text) const
    {
        const std::u16string_view subject(m_lastSubject);
        const auto offset = static_cast<std::size_t>(text.offset);
        return offset > subject.size() ? std::u16string_view()
                                       : subject.substr(offset, static_cast<std::size_t>(text.length));
    }
    StoredSpan Match(std::int32_t match) const
    {
        const auto m = static_cast<std::size_t>(match);
        return {Text(m_matchTexts[m]), m_matchPositions[m], true};
    }
    StoredSpan Group(std::int32_t match, std::int32_t group) const
    {
        const auto m = static_cast<std::size_t>(match);
        const auto g = static_cast<std::size_t>(group);
        return {Text(m_groupTexts[m][g]), m_groupPositions[m][g], m_groupMatched[m][g] != 0};
    }
    bool HoldsResult() const { return !m_lastPattern.empty() && !m_lastSubject.empty(); }
    // Heap bytes the five vectors hold.
    std::size_t FootprintBytes() const;

    // Empties the five vectors and frees their memory; indices and the recorded run stay.
    void ClearVectors();
    // Empties the five vectors and keeps their memory, for a record of about the same size.
    void EmptyVectors();
    // Gives back what the five vectors hold far beyond their size.
    void ReleaseSpare();
    // Exchanges the five vectors with another store's.
    void SwapVectors(MatchResultStore& other) noexcept;
    // Forgets everything but the mode: what an edit of the boxes does.
    void Discard();
    void ClearIndices() { m_currentMatch = m_currentGroup = -1; }
    // First match and its first group, or nothing when there is no match.
    void SelectFirst();
    // One match from its bounds in the subject, which m_lastSubject holds or
    // will hold: start and end of the match, then of each group, a start of
    // -1 for a group that took no part.
    void AppendMatch(std::u16string_view subject, const std::int32_t* bounds, std::size_t boundCount)
    {
        AppendMatches(subject, bounds, boundCount, 1);
    }
    // Several matches of stride bounds each, one after the other.
    void AppendMatches(std::u16string_view subject, const std::int32_t* bounds, std::size_t stride,
                       std::size_t matches);
    // One match from its texts, each of which must be m_lastSubject's text at its position.
    void AppendMatch(std::u16string_view text, std::int32_t position, const std::vector<std::u16string>& groupTexts,
                     const std::vector<std::int32_t>& groupPositions, const std::vector<std::int32_t>& groupMatched);
};
