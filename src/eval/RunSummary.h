#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// "Search: 2,500 matches in 3.2 ms": what the last completed run found and how long it took.
std::u16string FormatRunSummary(bool exactMode, std::int32_t matchCount, std::chrono::nanoseconds runTime);

// ", stack 1.2 MiB": what the run took on its stack, "" when not measured.
std::u16string FormatStackNote(std::size_t stackBytes);

// How long a run has been going: "0.3 s", "59.9 s", "1 min 05 s".
std::u16string FormatElapsed(std::chrono::nanoseconds elapsed);

// What the window does with a finished run's matches: "Showing 100,000 matches…".
std::u16string FormatWorkStatus(std::u16string_view doing, std::int32_t matchCount);
