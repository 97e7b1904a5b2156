#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Lets another thread stop a running evaluation. The engine notices at its
// next guarded step (see GuardedIterator), so a stop takes effect within
// microseconds while it matches; compiling is not interrupted, but a run
// that was cancelled while compiling ends as soon as the compile does.
class CancelToken {
public:
    // Any thread, any time, more than once.
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    // Engine side: the guard limit of the thread that runs the engine, which
    // a cancel raises so that the very next check fails.
    void Attach(std::atomic<std::uintptr_t>* limit);
    void Detach();

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::atomic<std::uintptr_t>* m_limit = nullptr;
};

// Cancels the token when the time runs out, unless destroyed first.
class CancelAfter {
public:
    CancelAfter(CancelToken& token, std::chrono::nanoseconds timeout);
    ~CancelAfter();
    CancelAfter(const CancelAfter&) = delete;
    CancelAfter& operator=(const CancelAfter&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
