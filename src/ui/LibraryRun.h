#pragma once

#include "eval/Evaluation.h"
#include "eval/Replacement.h"
#include "protocol/EngineReport.h"

#include <optional>
#include <string>
#include <vector>

class CancelToken;

// The libc++ engine program the window runs: beside the program once
// installed, or where the build tree puts it.
std::string LibcxxEngineProgram();

// One library's answer to a request, or why there is none.
struct LibraryAnswer {
    std::optional<EngineReport> report;
    std::u16string trouble; // when there is no report
    bool cancelled = false;
};

// Blocking, for a worker thread. The libc++ run is a process of its own,
// killed once token is cancelled; the libstdc++ run is this process's own.
LibraryAnswer RunOnLibcxx(const EvaluationRequest& request, const CancelToken& token);
LibraryAnswer RunOnLibstdcxx(const EvaluationRequest& request, CancelToken& token);

// An engine program's report as this window's result: store filled, first
// match current, the match pane's text and the run's time.
EvaluationResult AdoptReport(const EngineReport& report, const EvaluationRequest& request, MatchResultStore& store);

// std::regex_replace on libc++, through the engine program; blocking, killed
// once token is cancelled (the caller then knows it was stopped).
ReplaceResult ReplaceOnLibcxx(const EvaluationRequest& request, const ReplaceRequest& replace,
                              const CancelToken& token);
