#pragma once

#include "options/WindowOptions.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;
struct EngineReport;
struct EvaluationRequest;
struct EvaluationResult;
struct LibraryAnswer;
struct MatchResultStore;

// What the status bar's comparison field shows: empty hides it.
struct ComparisonStatus {
    std::u16string text;
    bool differs = false;
    std::u16string detail; // the tooltip

    bool operator==(const ComparisonStatus&) const = default;
};

// Compare with the Other Library: each run also goes to the other library in
// the background (libc++ through its engine program), and the status says
// whether it agrees. One comparison at a time; a new run stops the last one.
class LibraryComparison {
public:
    // show is called on the window's thread whenever the status changes.
    explicit LibraryComparison(std::function<void(const ComparisonStatus&)> show);
    ~LibraryComparison();
    LibraryComparison(const LibraryComparison&) = delete;
    LibraryComparison& operator=(const LibraryComparison&) = delete;

    // After a run on shown, whatever its outcome. ownReport is the libc++
    // engine program's own report of it, when libc++ ran it.
    void Start(const EvaluationRequest& request, const EvaluationResult& result, const MatchResultStore& store,
               WindowOptions::Library shown, const EngineReport* ownReport);
    // Comparing switched off: stops, and the field goes.
    void Off();
    // The side-by-side window of the finished comparison; nothing before it has finished.
    void ShowWindow(QWidget* parent) const;

private:
    struct Run;
    void Finish(const std::shared_ptr<Run>& run, LibraryAnswer answer);

    std::function<void(const ComparisonStatus&)> m_show;
    std::shared_ptr<Run> m_run;
};
