#pragma once

#include "eval/MatchResultStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::u16string_view kGroupNotMatchedText = u"<<not matched>>";

// What the panes and counters should show. nullopt: leave the control's text
// as it is (a stale counter stays behind a hidden label, which is harmless).
struct ResultTexts {
    std::optional<std::u16string> matchPane;
    std::optional<std::u16string> groupPane;
    std::optional<std::u16string> matchCounter;
    std::optional<std::u16string> matchIndex;
    std::optional<std::u16string> matchLength;
    std::optional<std::u16string> groupCounter;
    std::optional<std::u16string> groupIndex;
    std::optional<std::u16string> groupLength;

    bool operator==(const ResultTexts&) const = default;
};

struct ButtonState {
    bool visible = false;
    bool enabled = false; // always false while hidden

    bool operator==(const ButtonState&) const = default;
};

struct ControlStates {
    bool matchCounterVisible = false;
    bool matchIndexVisible = false;
    bool matchLengthVisible = false;
    bool groupCounterVisible = false;
    bool groupIndexVisible = false;
    bool groupLengthVisible = false;
    ButtonState matchNext;
    ButtonState matchPrev;
    ButtonState groupNext;
    ButtonState groupPrev;

    bool operator==(const ControlStates&) const = default;
};

ResultTexts ComputeResultTexts(const MatchResultStore& store);
ControlStates ComputeControlStates(const MatchResultStore& store);

// Move the current match or group one step (direction > 0 forward, < 0 back),
// stopping at the ends. A new match makes its first group current. Returns
// whether the store changed, i.e. whether the dialog has anything to redraw.
bool StepMatch(MatchResultStore& store, int direction);
bool StepGroup(MatchResultStore& store, int direction);
// Makes a match current with its first group, as stepping to it does.
// Returns whether the store changed.
bool GoToMatch(MatchResultStore& store, std::int32_t index);
