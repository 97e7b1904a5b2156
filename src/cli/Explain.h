#pragma once

#include <string>
#include <string_view>

class OutputStream;
struct EvaluationRequest;
struct EvaluationResult;
struct CliOptions;

// glyphwick-cli --explain: how this program's library reads the request's
// pattern, as text or (with --json) one object. Returns the exit status.
int WriteExplanation(OutputStream& out, const CliOptions& options, const EvaluationRequest& request);

// Where the library refused the run's pattern and its own words, added to the result.
void AddRefusalDetail(const EvaluationRequest& request, EvaluationResult& result);
