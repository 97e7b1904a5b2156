/*
 * Two lookups for moving to a match: ParseMatchNumber turns the Go to Match text into a zero-based
 * index or a message, and MatchAtPosition finds by binary search the match that covers a subject
 * position.
 */
#include "MatchLookup.h"

#include <algorithm>
#include <string>

namespace {

std::u16string Number(std::int64_t n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

MatchNumberAnswer ParseMatchNumber(std::u16string_view text, std::int32_t matchCount)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (matchCount <= 0)
        return {std::nullopt, u"There are no matches to go to."};
    const std::u16string range = u"Type a match number from 1 to " + Number(matchCount) + u".";
    if (text.empty())
        return {std::nullopt, range};
    std::int64_t value = 0;
    for (char16_t c : text) {
        // Only ASCII digits pass, so a sign or an inner space makes the text not a number.
        if (c < u'0' || c > u'9')
            return {std::nullopt, u"\u201C" + std::u16string(text) + u"\u201D is not a number. " + range};
        // Anything past the count is out of range; stop growing before it overflows.
        value = std::min<std::int64_t>(value * 10 + (c - u'0'), std::int64_t{matchCount} + 1);
    }
    // The capped value still fails here: with 5 matches, 99999999999 stays at 6 and is out of
    // range, and 0 fails as well.
    if (value < 1 || value > matchCount)
        return {std::nullopt, u"There is no match " + std::u16string(text) + u". " + range};
    return {static_cast<std::int32_t>(value - 1), {}};
}

std::int32_t MatchAtPosition(const MatchResultStore& store, std::int32_t position)
{
    // The first match that ends after the position.
    std::int32_t low = 0, high = store.MatchCount();
    while (low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        // With matches [2,5) and [7,9), position 6 gives low = 1, and because 7 > 6 the result is
        // -1. Position 5 does the same, since ends are exclusive.
        if (store.Match(mid).End() <= position)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < store.MatchCount() && store.Match(low).position <= position)
        return low;
    return -1;
}
