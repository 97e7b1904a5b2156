#pragma once

#include <QString>

#include <memory>
#include <string>

class QWidget;
struct EvaluationRequest;
struct EvaluationResult;
struct MatchResultStore;

// File > Export Results…: the result on show as CSV, or as the JSON the
// command-line tool writes for the same request.
class ResultExport {
public:
    ResultExport(QWidget* owner, const MatchResultStore& store);
    ~ResultExport();
    ResultExport(const ResultExport&) = delete;
    ResultExport& operator=(const ResultExport&) = delete;

    // After each run: what it was asked and what it answered. engine names
    // the library that answered, empty for this program's own.
    void AfterRun(std::shared_ptr<const EvaluationRequest> request, const EvaluationResult& result, std::string engine);
    // A completed run whose result is still on show.
    bool CanExport() const;
    // Asks where, and writes; a failure is said in a message.
    void Export();

    enum class Format { Csv, Json };
    // Writes the result to path; the error's text, empty when it was written.
    QString WriteTo(const QString& path, Format format) const;

private:
    struct Run;
    QWidget* m_owner;
    const MatchResultStore& m_store;
    std::unique_ptr<Run> m_run;
};
