#pragma once

#include <functional>
#include <string>

struct EvaluationRequest;
struct EvaluationResult;
struct MatchResultStore;
struct ReplaceResult;

// The replacement's part of the report: whether one was asked for, and its
// result (none when it never ran).
struct JsonReplacement {
    bool asked = false;
    const ReplaceResult* result = nullptr;
};

// Called after each match with the text written so far, so that a large
// result can be passed on as it is written; false stops the writing (the
// output failed, and nothing may follow what was lost).
using JsonSpill = std::function<bool(std::string& text)>;

// The result as one JSON object, appended to text match by match; with a
// replacement asked for, its text too (null when the replacement failed).
// The command-line tool's --json output, and the window's export of it.
void WriteResultJson(std::string& text, const EvaluationRequest& request, const EvaluationResult& result,
                     const MatchResultStore& store, double elapsedMs, const JsonReplacement& replacement = {},
                     const JsonSpill& spill = {});
