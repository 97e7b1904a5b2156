#pragma once

#include <string>
#include <string_view>

class OutputStream;
struct EvaluationResult;
struct MatchResultStore;

// The text in double quotes on one line: quotes, backslashes and control
// characters are escaped (\r, \n, \t, else \x1b or \u{85} style).
std::string VisibleText(std::u16string_view text);
void AppendVisibleText(std::string& out, std::u16string_view text);

// Each match with its groups, one line each; "No matches" (Search) or
// "No match" (Exact Match); or the match pane's message. Written match by match.
void WriteListing(OutputStream& out, const EvaluationResult& result, const MatchResultStore& store);
