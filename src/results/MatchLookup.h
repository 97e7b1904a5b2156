#pragma once

#include "eval/MatchResultStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the user typed into Go to Match: a match number from 1 to the count,
// or the words that say why it is none.
struct MatchNumberAnswer {
    std::optional<std::int32_t> index; // zero-based
    std::u16string error;

    bool operator==(const MatchNumberAnswer&) const = default;
};
MatchNumberAnswer ParseMatchNumber(std::u16string_view text, std::int32_t matchCount);

// The match that holds a subject position (from its first character up to,
// not including, its end), or -1. Matches lie in ascending order and do not
// overlap, so this is a binary search.
std::int32_t MatchAtPosition(const MatchResultStore& store, std::int32_t position);
