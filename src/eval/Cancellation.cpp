/*
 * Lets one thread stop another's evaluation. Cancel sets a flag and, when an engine thread has
 * attached its guard limit, raises that limit to the maximum. CancelAfter runs a timer thread that
 * calls Cancel at its deadline unless it is destroyed first.
 */
#include "Cancellation.h"

#include <algorithm>
#include <limits>

void CancelToken::Cancel()
{
    m_cancelled.store(true, std::memory_order_release);
    std::lock_guard lock(m_mutex);
    // The mutex keeps Attach and Cancel from passing each other: a cancel before Attach is applied
    // by Attach, one after it by this line.
    if (m_limit)
        m_limit->store(std::numeric_limits<std::uintptr_t>::max(), std::memory_order_relaxed);
}

void CancelToken::Attach(std::atomic<std::uintptr_t>* limit)
{
    std::lock_guard lock(m_mutex);
    m_limit = limit;
    if (IsCancelled())
        m_limit->store(std::numeric_limits<std::uintptr_t>::max(), std::memory_order_relaxed);
}

void CancelToken::Detach()
{
    std::lock_guard lock(m_mutex);
    m_limit = nullptr;
}

CancelAfter::CancelAfter(CancelToken& token, std::chrono::nanoseconds timeout)
{
    // A century is forever here, and keeps the deadline from overflowing.
    timeout = std::clamp<std::chrono::nanoseconds>(timeout, {}, std::chrono::hours(24 * 365 * 100));
    m_thread = std::thread([this, &token, deadline = std::chrono::steady_clock::now() + timeout] {
        std::unique_lock lock(m_mutex);
        // wait_until returns false only when the deadline passes with m_stopping still false.
        if (!m_wake.wait_until(lock, deadline, [this] { return m_stopping; }))
            token.Cancel();
    });
}

CancelAfter::~CancelAfter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}
