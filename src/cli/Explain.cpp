#include "Explain.h"

#include "CliApp.h"
#include "CliOptions.h"
#include "Output.h"
#include "eval/Evaluation.h"
#include "pattern/ErrorLocation.h"
#include "pattern/PatternExplain.h"
#include "protocol/EngineReport.h"

namespace {

RegexLibrary ThisLibrary()
{
    return ThisEngine() == "libc++" ? RegexLibrary::LibCxx : RegexLibrary::LibStdCxx;
}

} // namespace

int WriteExplanation(OutputStream& out, std::string& err, const CliOptions& options, const EvaluationRequest& request)
{
    if (ThisLibrary() == RegexLibrary::LibCxx)
        err += "glyphwick-cli: libc++'s own reading is not followed yet: this is libstdc++'s, which libc++ does not "
               "always share\n";
    const auto flags = RequestFlags(request);
    const PatternReading reading =
        ReadPatternText(request.pattern, flags, request.ignoreWhitespace, ThisLibrary(), EngineLocale());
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
