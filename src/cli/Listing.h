#pragma once

#include <string>
#include <string_view>

struct EvaluationResult;
struct MatchResultStore;

// The text in double quotes on one line: quotes, backslashes and control
// characters are escaped (\r, \n, \t, else \x1b or \u{85} style).
std::string VisibleText(std::u16string_view text);

// Each match with its groups, one line each; "No matches" (Search) or
// "No match" (Exact Match); or the match pane's message.
std::string FormatListing(const EvaluationResult& result, const MatchResultStore& store);
