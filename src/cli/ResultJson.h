#pragma once

class OutputStream;
struct CliOptions;
struct EvaluationResult;
struct MatchResultStore;
struct ReplaceResult;
struct SplitResult;

// The result as one JSON object, written match by match; with a
// replacement, its text too (null when the replacement failed).
void WriteJson(OutputStream& out, const CliOptions& options, const EvaluationResult& result,
               const MatchResultStore& store, double elapsedMs, const ReplaceResult* replacement = nullptr,
               const SplitResult* split = nullptr);
