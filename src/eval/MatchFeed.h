#pragma once

#include "GuardedEngine.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class WideText;

// Carries the matches the engine finds to the thread that records them, in
// chunks, so that recording runs alongside the search instead of after it.
// Each match arrives as UTF-16 offsets: its start and end, then start and end
// of every capture group, -1 for a group that took no part.
class MatchFeed {
public:
    // Thrown to the engine by Add() once the recording side has given up.
    struct Abandoned {};

    // Engine side.
    void Add(const GuardedMatch& results, const WideText& wide);
    // Also when the engine failed: the recording side stops waiting.
    void Finish();
    // Recording side, when it cannot go on: the engine stops at its next chunk.
    void Abandon() { m_abandoned.store(true, std::memory_order_relaxed); }

    // Recording side: hands the matches, a chunk at a time, to
    // record(offsets, stride, matches) until the engine has finished.
    template <class Record> void Drain(Record&& record)
    {
        std::vector<std::int32_t> chunk;
        while (Take(chunk))
            record(chunk.data(), m_stride, chunk.size() / m_stride);
    }

private:
    bool Take(std::vector<std::int32_t>& chunk);
    void Publish();

    static constexpr std::size_t kMatchesPerChunk = 1024;

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::vector<std::int32_t>> m_chunks;
    bool m_finished = false;
    std::atomic<bool> m_abandoned{false};
    std::vector<std::int32_t> m_filling; // engine side only
    std::size_t m_filled = 0;            // engine side only: how much of m_filling is written
    std::size_t m_chunkCount = 0;        // engine side only
    std::size_t m_stride = 2;            // set once, by the first match: the same for a whole run
};
