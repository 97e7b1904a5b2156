#pragma once

#include <string>
#include <vector>

class OutputStream;
struct CliOptions;
struct EvaluationRequest;
struct EvaluationResult;
struct MatchResultStore;
struct ProcessRun;

// The request the engine program reads with --request.
std::string RequestJson(const std::vector<std::string>& args, std::u16string_view pattern, std::u16string_view subject);

std::string MissingEngineNote(const std::string& program);

// --compare: this library's result beside the engine program's, as a listing
// side by side or as JSON with both results, and the differences. Returns
// the exit status: 0 identical, 1 different, 2 when the other side gave no
// result to compare (err then says why).
int WriteComparison(OutputStream& out, std::string& err, const CliOptions& options, const EvaluationRequest& request,
                    const EvaluationResult& result, const MatchResultStore& store, double seconds,
                    const ProcessRun& other);
