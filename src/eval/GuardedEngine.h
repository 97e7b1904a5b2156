#pragma once

#include "Cancellation.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <regex>

// libstdc++'s matcher recurses once per character or so; a long subject
// would overflow any fixed stack and kill the process. The engine therefore
// runs on a thread with a large stack, and reads the subject through
// GuardedIterator, which turns a nearly exhausted stack into
// regex_error(error_stack) instead of a crash.
namespace stack_guard {

// Lowest stack address the engine may use on this thread; 0 means unguarded.
// A cancel raises it to the top, so the check below doubles as the cancel
// check at no extra cost.
inline thread_local std::atomic<std::uintptr_t> t_limit{0};
inline thread_local const CancelToken* t_token = nullptr;

// Throws error_complexity when the run was cancelled, else error_stack.
[[noreturn]] void ThrowExhausted();

[[gnu::always_inline]] inline void Check()
{
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < t_limit.load(std::memory_order_relaxed))
        [[unlikely]]
        ThrowExhausted();
}

// For the points between engine calls: throws error_complexity once cancelled.
void ThrowIfCancelled();

} // namespace stack_guard

#if defined(_LIBCPP_VERSION)
// libc++ matches on plain pointers only: for any other iterator it copies the
// rest of the subject into a string at every search, which makes a search
// loop quadratic. Its matcher keeps its own list of states instead of
// recursing, so there is no stack to guard while matching; cancelling takes
// effect between searches, and within one search only by ending the process
// (the libc++ engine program runs in its own).
using GuardedIterator = const wchar_t*;
inline const wchar_t* IteratorBase(const wchar_t* it)
{
    return it;
}
inline constexpr bool kCancelWithinSearch = false;
#else
class GuardedIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = wchar_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const wchar_t*;
    using reference = const wchar_t&;

    GuardedIterator() = default;
    explicit GuardedIterator(const wchar_t* p) : m_p(p) {}

    const wchar_t* base() const { return m_p; }
    friend const wchar_t* IteratorBase(GuardedIterator it) { return it.m_p; }

    // The matcher dereferences or compares at nearly every step of its
    // recursion, so these are where the stack is checked.
    reference operator*() const
    {
        stack_guard::Check();
        return *m_p;
    }
    reference operator[](difference_type n) const
    {
        stack_guard::Check();
        return m_p[n];
    }
    friend bool operator==(GuardedIterator a, GuardedIterator b)
    {
        stack_guard::Check();
        return a.m_p == b.m_p;
    }
    friend auto operator<=>(GuardedIterator a, GuardedIterator b) { return a.m_p <=> b.m_p; }

    // clang-format off
    GuardedIterator& operator++() { ++m_p; return *this; }
    GuardedIterator operator++(int) { auto t = *this; ++m_p; return t; }
    GuardedIterator& operator--() { --m_p; return *this; }
    GuardedIterator operator--(int) { auto t = *this; --m_p; return t; }
    GuardedIterator& operator+=(difference_type n) { m_p += n; return *this; }
    GuardedIterator& operator-=(difference_type n) { m_p -= n; return *this; }
    // clang-format on
    friend GuardedIterator operator+(GuardedIterator a, difference_type n) { return a += n; }
    friend GuardedIterator operator+(difference_type n, GuardedIterator a) { return a += n; }
    friend GuardedIterator operator-(GuardedIterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(GuardedIterator a, GuardedIterator b) { return a.m_p - b.m_p; }

private:
    const wchar_t* m_p = nullptr;
};
inline constexpr bool kCancelWithinSearch = true;
#endif

using GuardedMatch = std::match_results<GuardedIterator>;

struct EngineLimits {
    // Reserved, not committed: only the pages the engine touches cost memory.
    std::size_t stackBytes = std::size_t{1} << 30;
    // Stops the run from another thread; none means it runs to its end.
    CancelToken* cancel = nullptr;
};

// Runs work on a thread whose stack is guarded as above, with about
// reserveBytes of stack left unused for the compiler and unwinding, while
// meanwhile runs on this thread; an exception thrown by either is rethrown
// here once both are done. When no such thread can be made, work runs here
// first, guarded by this thread's own stack, then meanwhile.
// peakStack, when given, receives the deepest the work went below its own
// first frame, in bytes (to the page); 0 when it ran on this thread, where
// that cannot be told.
void RunGuarded(const EngineLimits& limits, std::size_t reserveBytes, const std::function<void()>& work,
                const std::function<void()>& meanwhile = {}, std::size_t* peakStack = nullptr);
