/*
 * Chooses where a window's run is evaluated. libstdc++ runs directly through ::Evaluate. libc++
 * runs through RunOnLibcxx, and AdoptReport turns its report into the result, which is then kept
 * for LastReport. Ready checks only libc++, by looking for an executable engine program, and tells
 * the user when it is missing.
 */
#include "LibraryRunner.h"

#include "engine/EngineProgram.h"
#include "eval/Cancellation.h"
#include "eval/RegexTables.h"
#include "library/LibraryRun.h"
#include "platform/MessageBox.h"

bool LibraryRunner::Ready(QWidget* owner, WindowOptions::Library library)
{
    if (library != WindowOptions::Library::Libcxx)
        return true;
    const std::string program = LibcxxEngineProgram();
    if (IsExecutable(program))
        return true;
    ShowMessage(owner,
                u"The libc++ engine program is missing:\n" + std::u16string(program.begin(), program.end()) +
                    u"\n\nIt is built with clang and libc++ and installed beside glyphwick-cli. Choose libstdc++ "
                    u"under Evaluate > Standard Library to evaluate meanwhile.",
                u"Standard Library");
    return false;
}

EvaluationResult LibraryRunner::Evaluate(WindowOptions::Library library, const EvaluationRequest& request,
                                         MatchResultStore& working, CancelToken& token)
{
    // Cleared first, so LastReport never offers an earlier run's report after a libstdc++ run or a
    // failed one.
    m_lastReport.reset();
    if (library == WindowOptions::Library::Libstdcxx) {
        EngineLimits limits;
        limits.cancel = &token;
        return ::Evaluate(request, working, limits);
    }
    LibraryAnswer answer = RunOnLibcxx(request, token);
    if (answer.report) {
        EvaluationResult result = AdoptReport(*answer.report, request, working);
        m_lastReport = std::make_shared<const EngineReport>(std::move(*answer.report));
        return result;
    }
    // Stopped or no answer: nothing of a result, as after a run that failed.
    working.ClearVectors();
    working.ClearIndices();
    EvaluationResult result;
    result.offeredPattern = EvaluatedPattern(request.pattern, request.ignoreWhitespace);
    result.outcome = EvaluationOutcome::RegexError;
    // A stopped run reads like a complexity error. Any other failure shows the trouble text after
    // "Error:", with the store emptied as for a failed run.
    if (answer.cancelled) {
        result.errorCode = std::regex_constants::error_complexity;
        result.matchPaneText = RegexErrorText(std::regex_constants::error_complexity);
    } else {
        result.matchPaneText = u"Error:\r\n" + answer.trouble;
    }
    return result;
}
