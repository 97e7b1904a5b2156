/*
 * Carries match offsets from the engine thread to the recording thread. Add turns each match's
 * wide-character positions into UTF-16 offsets and writes them into the chunk being filled; a full
 * chunk is pushed onto the queue under the mutex. Take blocks the reader until a chunk arrives or
 * Finish has run. Finish publishes the last partial chunk and sets m_finished even when that
 * publish throws, so the reader never waits forever.
 */
#include "MatchFeed.h"

#include "WideText.h"

#include <algorithm>
#include <exception>

void MatchFeed::Add(const GuardedMatch& results, const WideText& wide)
{
    const wchar_t* origin = wide.Wide().data();
    // Each engine iterator becomes a UTF-16 offset through its distance from the start of the wide
    // text.
    auto at = [&](GuardedIterator it) { return wide.ToUtf16(static_cast<std::size_t>(IteratorBase(it) - origin)); };
    if (m_chunkCount == 0 && m_filled == 0)
        m_stride = 2 * results.size(); // before the first chunk is handed over, so the reader sees it
    // The chunk is sized once and then written in place: cheaper than growing it match by match.
    if (m_filling.size() < m_filled + 2 * results.size())
        m_filling.resize(std::max(kMatchesPerChunk * m_stride, m_filled + 2 * results.size()));
    std::int32_t* out = m_filling.data() + m_filled;
    for (const auto& sub : results) {
        *out++ = sub.matched ? at(sub.first) : -1;
        *out++ = sub.matched ? at(sub.second) : -1;
    }
    m_filled = static_cast<std::size_t>(out - m_filling.data());
    if (m_filled >= kMatchesPerChunk * m_stride) {
        // Abandonment is checked only when a chunk is full.
        if (m_abandoned.load(std::memory_order_relaxed))
            throw Abandoned();
        Publish();
    }
}

void MatchFeed::Finish()
{
    std::exception_ptr failed;
    try {
        Publish();
    } catch (...) {
        failed = std::current_exception();
    }
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_ready.notify_one();
    }
    if (failed)
        std::rethrow_exception(failed);
}

void MatchFeed::Publish()
{
    if (m_filled == 0)
        return;
    m_filling.resize(m_filled);
    ++m_chunkCount;
    std::lock_guard lock(m_mutex);
    m_chunks.push_back(std::move(m_filling));
    m_filling.clear();
    m_filled = 0;
    m_ready.notify_one();
}

bool MatchFeed::Take(std::vector<std::int32_t>& chunk)
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return !m_chunks.empty() || m_finished; });
    // Empty here means finished, since the wait returned.
    if (m_chunks.empty())
        return false;
    chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    return true;
}
