/*
 * Builds the status-bar texts for runs: the summary of a finished run, the elapsed time, the work
 * status and the stack note. Numbers are formatted as narrow text with to_string or snprintf and
 * widened one byte at a time.
 */
#include "RunSummary.h"

#include "CallOptions.h"

#include <cstdio>

namespace {

// Each byte is zero-extended to a char16_t, which holds only for ASCII, and the numbers and
// formats here are ASCII.
std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; *text; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

// Grouped by thousands with commas whatever the locale, as a developer reads counts.
std::u16string GroupedCount(std::int32_t count)
{
    std::u16string digits = Widen(std::to_string(count).c_str());
    // Commas go in from the right: "1234567" gets one before index 4, then before index 1, giving
    // "1,234,567".
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, u',');
    return digits;
}

std::u16string Duration(std::chrono::nanoseconds time)
{
    const double ms = std::chrono::duration<double, std::milli>(time).count();
    char text[32];
    // 0.5 ms gives "0.50 ms", 3.21 ms gives "3.2 ms" and 2500 ms gives "2.50 s".
    if (ms < 1)
        std::snprintf(text, sizeof text, "%.2f ms", ms);
    else if (ms < 1000)
        std::snprintf(text, sizeof text, "%.1f ms", ms);
    else
        std::snprintf(text, sizeof text, "%.2f s", ms / 1000);
    return Widen(text);
}

} // namespace

std::u16string FormatRunSummary(bool exactMode, std::int32_t matchCount, std::chrono::nanoseconds runTime)
{
    return std::u16string(exactMode ? u"Exact Match: " : u"Search: ") + GroupedCount(matchCount) +
           (matchCount == 1 ? u" match in " : u" matches in ") + Duration(runTime);
}

std::u16string FormatElapsed(std::chrono::nanoseconds elapsed)
{
    // Tenths, cut rather than rounded, so that the figure never runs ahead of the clock.
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
    char text[32];
    // 600 tenths is one minute. 65.3 s is 653 tenths: 653 / 600 = 1, and 653 / 10 % 60 = 5, giving
    // "1 min 05 s".
    if (tenths < 600)
        std::snprintf(text, sizeof text, "%lld.%lld s", static_cast<long long>(tenths / 10),
                      static_cast<long long>(tenths % 10));
    else
        std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(tenths / 600),
                      static_cast<long long>(tenths / 10 % 60));
    return Widen(text);
}

std::u16string FormatWorkStatus(std::u16string_view doing, std::int32_t matchCount)
{
    return std::u16string(doing) + u" " + GroupedCount(matchCount) + (matchCount == 1 ? u" match…" : u" matches…");
}

std::u16string FormatStackNote(std::size_t stackBytes)
{
    if (stackBytes == 0)
        return {};
    const std::string text = ", stack " + StackSizeText(stackBytes);
    // Each char of the narrow text becomes one char16_t, so the result is right only for ASCII.
    return std::u16string(text.begin(), text.end());
}
