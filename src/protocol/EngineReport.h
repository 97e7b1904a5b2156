#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class EvaluationOutcome;
struct EvaluationResult;
struct MatchResultStore;

// One evaluation's answer as either engine gives it: read back from the
// tool's JSON (the libc++ engine program's output) or taken from this
// process's own store. Positions and lengths count UTF-16 code units.
struct ReportedSpan {
    std::int32_t position = 0;
    std::int32_t length = 0;
    bool matched = true;
};

struct ReportedMatch {
    ReportedSpan span;
    std::vector<ReportedSpan> groups;
};

struct EngineReport {
    std::string engine;    // "libstdc++" or "libc++"
    std::string outcome;   // as the JSON's "outcome": "completed", "regex-error", ...
    std::string errorCode; // as the JSON's "errorCode", "" for null
    std::vector<ReportedMatch> matches;
    std::u16string message; // the match pane's text, as the JSON's "message"
    bool exactMode = false;
    double elapsedMs = 0;  // the run on the engine's own clock
    double stackBytes = 0; // as the JSON's "stackBytes": what a program needs on its stack
};

// The outcome as the JSON's "outcome" names it: "completed", "regex-error", ...
std::string_view OutcomeName(EvaluationOutcome outcome);
std::optional<EvaluationOutcome> OutcomeFromName(std::string_view name);

// The standard library this code was compiled with.
std::string_view ThisEngine();

// From the tool's JSON object, read in one pass without a tree (a result can
// be a hundred thousand matches); error says why when there is nothing.
std::optional<EngineReport> ReadEngineReport(std::string_view json, std::string& error);
EngineReport MakeEngineReport(const EvaluationResult& result, const MatchResultStore& store);

// The differences in words, in the order of the result: the outcome, then
// match by match ("match 2: libstdc++ 5 to 8, libc++ 2 to 13", "match 1,
// group 2: ..."). Empty when the two are the same. At most maxListed, the
// last then saying how many more there are.
std::vector<std::string> CompareReports(const EngineReport& a, const EngineReport& b, std::size_t maxListed = 100);

// A report back in the evaluation's own terms, for the listing: the texts
// are the subject's at the reported positions. An error code this library
// does not know keeps its words in matchPaneText only.
void ToEvaluation(const EngineReport& report, std::u16string_view subject, EvaluationResult& result,
                  MatchResultStore& store);
