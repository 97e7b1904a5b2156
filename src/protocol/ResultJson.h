#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct EvaluationRequest;
struct EvaluationResult;
struct MatchResultStore;
struct ReplaceResult;
struct SplitResult;

// What the report says beyond the request, the result and the store.
struct JsonRunDetails {
    double elapsedMs = 0;
    std::string_view engine; // the library that answered; empty: this program's own
    bool replacementAsked = false;
    const ReplaceResult* replacement = nullptr; // none when it never ran
    // The match and group the run made current, when the store has moved on
    // since (a window where the user stepped); none: the store's.
    std::optional<std::int32_t> currentMatch, currentGroup;
    bool tokensAsked = false;
    const SplitResult* split = nullptr; // none when it never ran
};

// Called after each match with the text written so far, so that a large
// result can be passed on as it is written; false stops the writing (the
// output failed, and nothing may follow what was lost).
using JsonSpill = std::function<bool(std::string& text)>;

// The result as one JSON object, appended to text match by match; with a
// replacement asked for, its text too (null when the replacement failed).
// The command-line tool's --json output, and the window's export of it.
void WriteResultJson(std::string& text, const EvaluationRequest& request, const EvaluationResult& result,
                     const MatchResultStore& store, const JsonRunDetails& details, const JsonSpill& spill = {});
