#pragma once

// How long a piece of work takes on the wall clock, for the benchmarks.
#include <chrono>
#include <functional>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Millis(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace bench
