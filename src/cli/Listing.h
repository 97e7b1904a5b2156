#pragma once

#include <string>
#include <string_view>

class OutputStream;
struct EvaluationResult;
struct MatchResultStore;
struct SplitResult;

// Each match with its groups, one line each; "No matches" (Search) or
// "No match" (Exact Match); or the match pane's message. Written match by match.
void WriteListing(OutputStream& out, const EvaluationResult& result, const MatchResultStore& store);

// Each token of std::regex_token_iterator, one line each, or "No tokens".
void WriteTokenListing(OutputStream& out, const SplitResult& split, std::u16string_view subject);
