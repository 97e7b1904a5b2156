#include "MatchResultStore.h"

#include <new>
#include <utility>

#if GLYPHWICK_STORE_ARENA
void* StoreArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (bytes >= kLargeBlock)
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    return m_small.allocate(bytes, alignment);
}

void StoreArena::do_deallocate(void* p, std::size_t bytes, std::size_t alignment)
{
    // Small blocks go back all at once, with the arena.
    if (bytes >= kLargeBlock)
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
}

void* StoreArena::Upstream::do_allocate(std::size_t bytes, std::size_t alignment)
{
    void* p = std::pmr::new_delete_resource()->allocate(bytes, alignment);
    m_bytes += bytes;
    return p;
}

void StoreArena::Upstream::do_deallocate(void* p, std::size_t bytes, std::size_t alignment)
{
    std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    m_bytes -= bytes;
}
#endif

namespace {

// A pmr container keeps its allocator on swap and move assignment, so the
// containers are rebuilt in place instead: move construction takes the
// allocator along with the memory.
template <class T> void Exchange(T& a, T& b) noexcept
{
    T held(std::move(a));
    std::destroy_at(&a);
    std::construct_at(&a, std::move(b));
    std::destroy_at(&b);
    std::construct_at(&b, std::move(held));
}

template <class V> void CopyInto(V& to, const V& from)
{
    to.assign(from.begin(), from.end());
}

} // namespace

MatchResultStore::MatchResultStore(const MatchResultStore& other)
    : m_currentMatch(other.m_currentMatch), m_currentGroup(other.m_currentGroup), m_lastPattern(other.m_lastPattern),
      m_lastSubject(other.m_lastSubject), m_exactMode(other.m_exactMode)
{
    // Element-wise, so that every copied text and vector lands in this store's arena.
    CopyInto(m_matchTexts, other.m_matchTexts);
    CopyInto(m_groupTexts, other.m_groupTexts);
    CopyInto(m_matchPositions, other.m_matchPositions);
    CopyInto(m_groupPositions, other.m_groupPositions);
    CopyInto(m_groupMatched, other.m_groupMatched);
}

MatchResultStore::MatchResultStore(MatchResultStore&& other) noexcept : MatchResultStore()
{
    *this = std::move(other);
}

MatchResultStore& MatchResultStore::operator=(const MatchResultStore& other)
{
    if (this != &other)
        *this = MatchResultStore(other);
    return *this;
}

MatchResultStore& MatchResultStore::operator=(MatchResultStore&& other) noexcept
{
    if (this == &other)
        return *this;
    SwapVectors(other);
    std::swap(m_currentMatch, other.m_currentMatch);
    std::swap(m_currentGroup, other.m_currentGroup);
    std::swap(m_lastPattern, other.m_lastPattern);
    std::swap(m_lastSubject, other.m_lastSubject);
    std::swap(m_exactMode, other.m_exactMode);
    return *this;
}

std::size_t MatchResultStore::FootprintBytes() const
{
    auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return m_arena->ArenaBytes() + bytes(m_matchTexts) + bytes(m_groupTexts) + bytes(m_matchPositions) +
           bytes(m_groupPositions) + bytes(m_groupMatched);
}

void MatchResultStore::ClearVectors()
{
    MatchResultStore empty;
    SwapVectors(empty);
}

void MatchResultStore::SwapVectors(MatchResultStore& other) noexcept
{
    Exchange(m_matchTexts, other.m_matchTexts);
    Exchange(m_groupTexts, other.m_groupTexts);
    Exchange(m_matchPositions, other.m_matchPositions);
    Exchange(m_groupPositions, other.m_groupPositions);
    Exchange(m_groupMatched, other.m_groupMatched);
    m_arena.swap(other.m_arena);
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
    auto slice = [&](std::int32_t from, std::int32_t to) {
        return subject.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    const std::size_t groups = boundCount / 2 - 1;
    // Each vector is built in place, so that it takes the arena as its allocator.
    auto& texts = m_groupTexts.emplace_back();
    auto& positions = m_groupPositions.emplace_back();
    auto& matched = m_groupMatched.emplace_back();
    texts.reserve(groups);
    positions.reserve(groups);
    matched.reserve(groups);
    const auto length = static_cast<std::int32_t>(subject.size());
    for (std::size_t i = 2; i < boundCount; i += 2) {
        const std::int32_t from = bounds[i];
        const bool tookPart = from >= 0;
        if (tookPart)
            texts.emplace_back(slice(from, bounds[i + 1]));
        else
            texts.emplace_back();
        positions.push_back(tookPart ? from : length);
        matched.push_back(tookPart ? 1 : 0);
    }
    m_matchTexts.emplace_back(slice(bounds[0], bounds[1]));
    m_matchPositions.push_back(bounds[0]);
}

void MatchResultStore::AppendMatch(std::u16string_view text, std::int32_t position,
                                   const std::vector<std::u16string>& groupTexts,
                                   const std::vector<std::int32_t>& groupPositions,
                                   const std::vector<std::int32_t>& groupMatched)
{
    m_matchTexts.emplace_back(text);
    m_matchPositions.push_back(position);
    auto& texts = m_groupTexts.emplace_back();
    for (const std::u16string& t : groupTexts)
        texts.emplace_back(t);
    m_groupPositions.emplace_back().assign(groupPositions.begin(), groupPositions.end());
    m_groupMatched.emplace_back().assign(groupMatched.begin(), groupMatched.end());
}
