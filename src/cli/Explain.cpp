/*
 * Serves --explain. The pattern is read with the request's flags, whitespace option and locale,
 * the way this program's own library would read it, and then printed as text or as one JSON line.
 * The exit status is 0 for a valid pattern and 1 otherwise.
 */
#include "Explain.h"

#include "CliApp.h"
#include "CliOptions.h"
#include "Output.h"
#include "eval/Evaluation.h"
#include "pattern/ErrorLocation.h"
#include "pattern/PatternExplain.h"
#include "protocol/EngineReport.h"

namespace {

// Any engine name other than libc++ counts as libstdc++.
RegexLibrary ThisLibrary()
{
    return ThisEngine() == "libc++" ? RegexLibrary::LibCxx : RegexLibrary::LibStdCxx;
}

} // namespace

int WriteExplanation(OutputStream& out, const CliOptions& options, const EvaluationRequest& request)
{
    const auto flags = RequestFlags(request);
    const PatternReading reading =
        ReadPatternText(request.pattern, flags, request.ignoreWhitespace, ThisLibrary(), ReadingLocale(request));
    if (options.json)
        out << ExplainJson(reading, request.pattern, flags) << "\n";
    else
        out << ExplainText(reading, request.pattern, flags);
    return reading.Valid() ? kExitMatched : kExitNoMatch;
}

void AddRefusalDetail(const EvaluationRequest& request, EvaluationResult& result)
{
    AddRefusalDetail(request, result, ThisLibrary());
}
