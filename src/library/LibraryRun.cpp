/*
 * Runs a request on either standard library and turns the answer into a LibraryAnswer, a window
 * result or a replacement. libc++ runs in a child process, the engine program, which is sent a
 * JSON request and answers on its standard output. libstdc++ runs in this process, with the token
 * as its cancel limit. AdoptReport turns a libc++ report into the window's result and store.
 * ReplaceOnLibcxx runs a replacement the same way, where the exit status tells matched from
 * unmatched.
 */
#include "library/LibraryRun.h"

#include "engine/EngineProgram.h"
#include "eval/Cancellation.h"
#include "eval/MatchResultStore.h"
#include "eval/RegexTables.h"
#include "protocol/Request.h"
#include "text/Utf8.h"

#include <chrono>
#include <cstdlib>

#ifndef GLYPHWICK_BUILD_ENGINE
// Empty when the build names no engine program of its own.
#define GLYPHWICK_BUILD_ENGINE ""
#endif

namespace {

std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

// The first line the program wrote on its error output, if any, without the
// tool's name before it.
std::u16string FirstLine(const std::string& text)
{
    // Drops a leading tool-name prefix and keeps at most 300 bytes of the first line, then decodes
    // them from UTF-8.
    constexpr std::string_view kTool = "glyphwick-cli: ";
    // Without a newline, find gives npos and substr keeps the whole text.
    std::string line = text.substr(0, text.find('\n'));
    if (line.starts_with(kTool))
        line.erase(0, kTool.size());
    return DecodeUtf8(line.substr(0, 300)).text;
}

} // namespace

std::string LibcxxEngineProgram()
{
    std::string program = EngineProgramPath();
    const char* chosen = std::getenv("GLYPHWICK_ENGINE_LIBCXX");
    // The build tree's program is used only when GLYPHWICK_ENGINE_LIBCXX is unset or empty, the
    // usual program isn't executable, and the build tree's is.
    if (!(chosen && *chosen) && !IsExecutable(program) && IsExecutable(GLYPHWICK_BUILD_ENGINE))
        program = GLYPHWICK_BUILD_ENGINE; // a window run from the build tree
    return program;
}

LibraryAnswer RunOnLibcxx(const EvaluationRequest& request, const CancelToken& token)
{
    LibraryAnswer answer;
    const std::string program = LibcxxEngineProgram();
    ChildProcess process;
    // The request goes to the program as JSON after --request. A failed start leaves report empty,
    // with trouble naming the program.
    if (!process.Start(program, {"--request"},
                       RequestJson(EngineArguments(request), request.pattern, request.subject))) {
        answer.trouble = u"The libc++ engine program could not start: " + Widen(program);
        return answer;
    }
    // Cancellation is checked after the wait, so a stopped run reports only cancelled, whatever
    // the program wrote.
    const ProcessRun run = WaitUnlessCancelled(process, token);
    if (token.IsCancelled()) {
        answer.cancelled = true;
        return answer;
    }
    std::string error;
    // Only standard output is parsed. The signal, or else the first line of standard error, serves
    // only to explain a missing report.
    answer.report = ReadEngineReport(run.out.View(), error);
    if (!answer.report) {
        answer.trouble = u"The libc++ engine program gave no result";
        if (run.signal != 0)
            answer.trouble += u" (it ended on signal " + Widen(std::to_string(run.signal)) + u")";
        else if (!run.err.empty())
            answer.trouble += u": " + FirstLine(run.err);
    }
    return answer;
}

LibraryAnswer RunOnLibstdcxx(const EvaluationRequest& request, CancelToken& token)
{
    LibraryAnswer answer;
    MatchResultStore store;
    EngineLimits limits;
    // The same token limits this run and, read afterwards, marks it cancelled.
    limits.cancel = &token;
    const EvaluationResult result = Evaluate(request, store, limits);
    if (token.IsCancelled()) {
        answer.cancelled = true;
        return answer;
    }
    answer.report = MakeEngineReport(result, store);
    return answer;
}

EvaluationResult AdoptReport(const EngineReport& report, const EvaluationRequest& request, MatchResultStore& store)
{
    EvaluationResult result;
    // The store is cleared before it is filled, so no earlier run's matches remain. When the
    // outcome isn't Completed, the result has only what ToEvaluation set: no run time and no
    // selected match.
    result.offeredPattern = EvaluatedPattern(request.pattern, request.ignoreWhitespace);
    store.ClearVectors();
    store.ClearIndices();
    ToEvaluation(report, request.subject, result, store);
    if (result.outcome != EvaluationOutcome::Completed)
        return result;
    // elapsedMs is taken as fractional milliseconds, so 1.5 ms becomes 1500000 ns.
    result.runTime = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::milli>(report.elapsedMs));
    store.m_lastPattern = result.offeredPattern;
    store.m_lastSubject = request.subject;
    store.SelectFirst();
    // A current match of -1 after SelectFirst means no match, so the match pane stays empty.
    result.matchPaneText = store.m_currentMatch == -1 ? std::u16string() : std::u16string(store.Match(0).text);
    return result;
}

ReplaceResult ReplaceOnLibcxx(const EvaluationRequest& request, const ReplaceRequest& replace, const CancelToken& token)
{
    ReplaceResult result;
    // The outcome starts as RegexError, so a failed start, a cancel or any other exit all return
    // it. Only exit 0 or 1 make it Completed.
    result.outcome = EvaluationOutcome::RegexError;
    const std::string program = LibcxxEngineProgram();
    ChildProcess process;
    if (!process.Start(program, {"--request"},
                       RequestJson(ReplaceArguments(request, replace), request.pattern, request.subject))) {
        result.message = u"The libc++ engine program could not start: " + Widen(program);
        return result;
    }
    const ProcessRun run = WaitUnlessCancelled(process, token);
    // Exit 0 means a match was replaced and 1 means the run finished without one; both bring the
    // text on standard output.
    if (run.exitStatus == 0 || run.exitStatus == 1) {
        Utf8Decoded decoded = DecodeUtf8(run.out.View());
        result.outcome = EvaluationOutcome::Completed;
        result.text = std::move(decoded.text);
        result.matched = run.exitStatus == 0;
    } else if (!token.IsCancelled()) {
        result.message = run.err.empty() ? u"The libc++ engine program gave no result" : FirstLine(run.err);
        result.outOfMemory = RanOutOfMemory(run.err, run.signal, run.killed);
    }
    return result;
}
