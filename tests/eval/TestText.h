/*
 * Test helpers that turn UTF-16 text into readable ASCII for failure traces and copy a store's
 * match texts and positions into plain vectors for comparison.
 */
#pragma once

#include "eval/MatchResultStore.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Readable UTF-16 texts in failure traces.
inline std::string Narrow(const std::u16string& s)
{
    std::string out;
    // Works per UTF-16 unit, so a non-BMP character prints as two escapes. Each escape holds the
    // unit's value in decimal, since std::to_string is used.
    for (char16_t c : s) {
        if (c == u'\r')
            out += "\\r";
        else if (c == u'\n')
            out += "\\n";
        else if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += "\\u{" + std::to_string(static_cast<unsigned>(c)) + "}";
    }
    return out;
}

// The store's match texts and positions as plain values, for comparisons.
inline std::vector<std::u16string> MatchTexts(const MatchResultStore& store)
{
    std::vector<std::u16string> texts;
    // Walks the matches from 0 to MatchCount in stored order; MatchPositions does the same for
    // positions.
    for (std::int32_t m = 0; m < store.MatchCount(); ++m)
        texts.emplace_back(store.Match(m).text);
    return texts;
}
inline std::vector<std::int32_t> MatchPositions(const MatchResultStore& store)
{
    std::vector<std::int32_t> positions;
    for (std::int32_t m = 0; m < store.MatchCount(); ++m)
        positions.push_back(store.Match(m).position);
    return positions;
}
