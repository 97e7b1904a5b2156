#pragma once

#include "protocol/EngineReport.h"

#include <string>
#include <vector>

class OutputStream;
struct CliOptions;
struct EvaluationRequest;
struct EvaluationResult;
struct MatchResultStore;
struct ProcessRun;

std::string MissingEngineNote(const std::string& program);

// --compare: this library's result beside the engine program's, as a listing
// side by side or as JSON with both results, and the differences. In two
// steps, so that this side's part is done while the other side still runs:
// the JSON starts with this side's result, then the other's, then the
// differences.
class Comparison {
public:
    Comparison(OutputStream& out, const CliOptions& options, const EvaluationRequest& request,
               const EvaluationResult& result, const MatchResultStore& store, double seconds);
    // Returns the exit status: 0 identical, 1 different, 2 when the other
    // side gave no result to compare (err then says why).
    int Finish(std::string& err, const EvaluationRequest& request, const ProcessRun& other);

private:
    OutputStream& m_out;
    const CliOptions& m_options;
    const EvaluationResult& m_result;
    const MatchResultStore& m_store;
    EngineReport m_own;
};
