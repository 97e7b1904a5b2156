#pragma once

#include "Evaluation.h"

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

// std::regex_token_iterator over a request's subject: how programs split a
// string. Submatch -1 gives the pieces between matches, 0 the matches, n
// group n; a list gives each match's in turn.

// "-1", "0", "1,2", "-1,0": numbers from -1 up, comma-separated; nothing when the list is not one.
std::optional<std::vector<int>> ParseSubmatchList(std::string_view list);
std::string SubmatchListText(const std::vector<int>& submatches);

struct Token {
    std::int32_t position = -1; // UTF-16 offsets; -1 for a group that took no part
    std::int32_t length = 0;
    int submatch = 0;     // which of the list gave it
    bool matched = false; // sub_match::matched: a group that took no part is an empty token
};

struct SplitResult {
    EvaluationOutcome outcome = EvaluationOutcome::Completed;
    std::vector<Token> tokens;
    std::optional<std::regex_constants::error_type> errorCode;
    std::u16string message; // the error text, as the match pane would show it
    bool outOfMemory = false;
    std::size_t stackBytes = 0; // as EvaluationResult's
};

// The tokens, under the same guard, flags, locale, stack model, cancel and
// timeout as Evaluate. The mode and the search rule are ignored: the token
// iterator steps as std::regex_iterator does.
SplitResult Split(const EvaluationRequest& request, const std::vector<int>& submatches,
                  const EngineLimits& limits = {});
