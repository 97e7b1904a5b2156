#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// libc++ before 16 has no std::pmr; there the store keeps its texts and
// vectors on the ordinary heap.
#if __has_include(<memory_resource>)
#include <memory_resource>
#define GLYPHWICK_STORE_ARENA 1
#else
#define GLYPHWICK_STORE_ARENA 0
#endif

#if GLYPHWICK_STORE_ARENA
// Where a store's texts and vectors live. Small blocks (texts, the per-match
// group vectors) come from a monotonic arena and are all freed at once with
// it; large blocks, the growing top-level vectors, go to the heap and are
// freed when the vectors outgrow them, so that growth wastes nothing.
class StoreArena final : public std::pmr::memory_resource {
public:
    StoreArena() = default;
    StoreArena(const StoreArena&) = delete;
    StoreArena& operator=(const StoreArena&) = delete;

    // Bytes taken from the heap for small blocks so far.
    std::size_t ArenaBytes() const { return m_arenaBytes; }

private:
    static constexpr std::size_t kLargeBlock = std::size_t{16} << 10;

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    // Counts what the arena asks of the heap.
    class Upstream final : public std::pmr::memory_resource {
    public:
        explicit Upstream(std::size_t& bytes) : m_bytes(bytes) {}

    private:
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
        std::size_t& m_bytes;
    };

    std::size_t m_arenaBytes = 0;
    Upstream m_upstream{m_arenaBytes};
    std::pmr::monotonic_buffer_resource m_small{std::size_t{64} << 10, &m_upstream};
};
#else
class StoreArena {
public:
    std::size_t ArenaBytes() const { return 0; }
};
#endif

// The record of the last evaluation. Positions are UTF-16 code units into
// m_lastSubject (a CR LF line break counts two); lengths are the lengths of
// the stored texts.
//
// The five vectors and their texts draw from the store's own arena, which
// travels with them: moving a store or swapping its vectors hands the arena
// over too, so every vector always allocates from the arena it lives in.
struct MatchResultStore {
#if GLYPHWICK_STORE_ARENA
    template <class T> using Vector = std::pmr::vector<T>;
    using Text = std::pmr::u16string;
#else
    template <class T> using Vector = std::vector<T>;
    using Text = std::u16string;
#endif

private:
    std::unique_ptr<StoreArena> m_arena = std::make_unique<StoreArena>();
    // An empty vector that allocates from this store's arena.
    template <class V> V Empty() const
    {
#if GLYPHWICK_STORE_ARENA
        return V(typename V::allocator_type(m_arena.get()));
#else
        return V();
#endif
    }

public:
    std::int32_t m_currentMatch = -1;
    std::int32_t m_currentGroup = -1;
    std::u16string m_lastPattern;
    std::u16string m_lastSubject;
    bool m_exactMode = false;

    Vector<Text> m_matchTexts = Empty<Vector<Text>>();
    Vector<Vector<Text>> m_groupTexts = Empty<Vector<Vector<Text>>>();
    Vector<std::int32_t> m_matchPositions = Empty<Vector<std::int32_t>>();
    Vector<Vector<std::int32_t>> m_groupPositions = Empty<Vector<Vector<std::int32_t>>>();
    Vector<Vector<std::int32_t>> m_groupMatched = Empty<Vector<Vector<std::int32_t>>>();

    MatchResultStore() = default;
    MatchResultStore(const MatchResultStore& other);
    MatchResultStore(MatchResultStore&& other) noexcept;
    MatchResultStore& operator=(const MatchResultStore& other);
    MatchResultStore& operator=(MatchResultStore&& other) noexcept;
    ~MatchResultStore() = default;

    std::int32_t MatchCount() const
    {
        return static_cast<std::int32_t>(m_matchTexts.size());
    }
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
    bool HoldsResult() const
    {
        return !m_lastPattern.empty() && !m_lastSubject.empty();
    }
    // Heap bytes the record holds: the top-level vectors and the arena.
    std::size_t FootprintBytes() const;

    // Empties the five vectors and frees their arena; indices and the recorded run stay.
    void ClearVectors();
    // Exchanges the five vectors, with the arena they live in, with another store's.
    void SwapVectors(MatchResultStore& other) noexcept;
    // Forgets everything but the mode: what an edit of the boxes does.
    void Discard();
    void ClearIndices()
    {
        m_currentMatch = m_currentGroup = -1;
    }
    // First match and its first group, or nothing when there is no match.
    void SelectFirst();
    // One match from its bounds in the subject: start and end of the match,
    // then of each group, a start of -1 for a group that took no part.
    void AppendMatch(std::u16string_view subject, const std::int32_t* bounds, std::size_t boundCount);
    void AppendMatch(std::u16string_view text, std::int32_t position, const std::vector<std::u16string>& groupTexts,
                     const std::vector<std::int32_t>& groupPositions, const std::vector<std::int32_t>& groupMatched);
};
