#pragma once

#include "Evaluation.h"

#include <optional>
#include <regex>
#include <string>

// What std::regex_replace is asked to do.
struct ReplaceRequest {
    std::u16string format;
    bool sed = false;       // format_sed instead of format_default
    bool noCopy = false;    // format_no_copy
    bool firstOnly = false; // format_first_only
};

struct ReplaceResult {
    EvaluationOutcome outcome = EvaluationOutcome::Completed;
    std::u16string text;  // the replaced subject, when completed
    bool matched = false; // whether anything was replaced
    std::optional<std::regex_constants::error_type> errorCode;
    std::u16string message;     // the error text, as the match pane would show it
    bool outOfMemory = false;   // the error is memory running out, not the pattern's
    std::size_t stackBytes = 0; // as EvaluationResult's
};

std::regex_constants::match_flag_type ReplaceFlags(const ReplaceRequest& replace);

// The subject with the request's matches replaced, under the same guard,
// cancel and timeout as Evaluate. The iterator rule is the library's own
// std::regex_replace; the fresh-start rule formats that loop's matches, so
// that the text agrees with the match list. The mode is ignored: replacing
// always searches.
ReplaceResult Replace(const EvaluationRequest& request, const ReplaceRequest& replace, const EngineLimits& limits = {});
