#pragma once

#include <string>
#include <string_view>

class OutputStream;
struct EvaluationResult;
struct MatchResultStore;

// Each match with its groups, one line each; "No matches" (Search) or
// "No match" (Exact Match); or the match pane's message. Written match by match.
void WriteListing(OutputStream& out, const EvaluationResult& result, const MatchResultStore& store);
