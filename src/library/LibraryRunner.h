#pragma once

#include "options/WindowOptions.h"

#include <memory>

class CancelToken;
class QWidget;
struct EngineReport;
struct EvaluationRequest;
struct EvaluationResult;
struct MatchResultStore;

// The standard library that answers the window's runs: libstdc++ in this
// process, or libc++ through its engine program, a process of its own.
class LibraryRunner {
public:
    // False, having told the user why, when library cannot answer.
    static bool Ready(QWidget* owner, WindowOptions::Library library);

    // Blocking, for the evaluation's worker thread: the run fills working.
    EvaluationResult Evaluate(WindowOptions::Library library, const EvaluationRequest& request,
                              MatchResultStore& working, CancelToken& token);

    // The libc++ engine program's own report of the last run, when libc++ answered it.
    std::shared_ptr<const EngineReport> LastReport() const { return m_lastReport; }

private:
    std::shared_ptr<const EngineReport> m_lastReport;
};
