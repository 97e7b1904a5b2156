/*
 * Runs the same request on the other standard library on a worker thread and reports through the
 * show callback whether it agrees. Start takes this run's report into a shared Run and launches
 * the worker. The worker posts its answer to the application's thread, where Finish compares the
 * two reports and sets the status; ShowWindow then builds the side-by-side window from that Run.
 * Only the Run held in m_run counts. Replacing or resetting it cancels the old token and joins its
 * worker, and an answer for a Run that is gone or replaced is dropped.
 */
#include "LibraryComparison.h"

#include "engine/EngineProgram.h"
#include "eval/Cancellation.h"
#include "library/CompareWindow.h"
#include "library/LibraryRun.h"
#include "protocol/EngineReport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include <thread>

namespace {

// Each byte becomes one UTF-16 unit, which keeps ASCII text as it is.
std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

// Where the first difference is ("match 2, group 1"), shortened for the field.
ComparisonStatus Differs(const EngineReport& mine, const EngineReport& other, const std::string& first)
{
    const std::u16string name = Widen(other.engine);
    const std::size_t theirs = other.matches.size(), ours = mine.matches.size();
    std::u16string shortText;
    // There are three cases for the short text. If match counts differ it reads "3 matches against
    // 2". If the first difference starts with "outcome", it is the other library's error code, or
    // its outcome when it has none. Otherwise it is the difference up to its first ": ".
    if (theirs != ours)
        shortText = Widen(std::to_string(theirs)) + u" matches against " + Widen(std::to_string(ours));
    else if (first.rfind("outcome", 0) == 0)
        shortText = Widen(other.errorCode.empty() ? other.outcome : other.errorCode);
    else
        shortText = Widen(first.substr(0, first.find(": ")));
    // The short text goes in the field and the whole first difference in the tooltip, with differs
    // set.
    return {name + u" differs: " + shortText, true, name + u" differs: " + Widen(first)};
}

} // namespace

// Everything one comparison owns. Destroying it cancels and then joins, so a Run never outlives
// its worker.
struct LibraryComparison::Run {
    LibraryComparison* owner;
    CancelToken token;
    std::u16string subject;
    std::thread worker;
    EngineReport mine;
    std::optional<EngineReport> other;
    std::vector<std::string> differences;

    ~Run()
    {
        token.Cancel(); // kills the engine program, or stops this process's run
        if (worker.joinable())
            worker.join();
    }
};

LibraryComparison::LibraryComparison(std::function<void(const ComparisonStatus&)> show) : m_show(std::move(show)) {}

LibraryComparison::~LibraryComparison() = default;

void LibraryComparison::Off()
{
    // Resetting frees the Run, which cancels and joins its worker on this thread. The empty status
    // then hides the field.
    m_run.reset();
    m_show({});
}

void LibraryComparison::Start(const EvaluationRequest& request, const EvaluationResult& result,
                              const MatchResultStore& store, WindowOptions::Library shown,
                              const EngineReport* ownReport)
{
    // Any earlier comparison is stopped and waited for first, so this object has at most one
    // worker running.
    m_run.reset();
    // shown is the library this run used, and the other one is compared with it. When the run used
    // libstdc++, the other is libc++, which needs its engine program.
    const bool otherIsLibcxx = shown == WindowOptions::Library::Libstdcxx;
    const std::u16string other = otherIsLibcxx ? u"libc++" : u"libstdc++";
    if (otherIsLibcxx && !IsExecutable(LibcxxEngineProgram())) {
        m_show({u"libc++ engine program missing", true, {}});
        return;
    }

    auto run = std::make_shared<Run>();
    run->owner = this;
    // This run's report is made now, while store still holds this run's matches.
    run->mine = MakeEngineReport(result, store);
    run->subject = request.subject;
    if (!otherIsLibcxx) {
        // The engine program's own report keeps libc++'s words for its own error codes.
        run->mine.engine = "libc++";
        // The engine program's own report replaces the one made here only when both have the same
        // outcome.
        if (ownReport && ownReport->outcome == run->mine.outcome)
            run->mine = *ownReport;
    }
    m_show({other + u": comparing\u2026", false, {}});
    m_run = run;
    // The worker ends before its run is freed; the run is freed on this
    // thread, so an answer that finds it gone was for a comparison stopped meanwhile.
    std::weak_ptr<Run> weak = run;
    // The worker holds the token by pointer. This holds up because the token lives in the Run,
    // which ~Run frees only after joining the worker.
    run->worker = std::thread([weak, request, otherIsLibcxx, token = &run->token] {
        LibraryAnswer answer = otherIsLibcxx ? RunOnLibcxx(request, *token) : RunOnLibstdcxx(request, *token);
        // A queued invokeMethod runs the lambda on the application object's thread, the same
        // thread that changes m_run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, answer = std::move(answer)]() mutable {
                // lock fails once the Run has been freed, e.g. after Off or a newer Start. When it
                // succeeds, it keeps the Run alive through Finish.
                if (auto run = weak.lock())
                    run->owner->Finish(run, std::move(answer));
            },
            Qt::QueuedConnection);
    });
}

void LibraryComparison::Finish(const std::shared_ptr<Run>& run, LibraryAnswer answer)
{
    if (run != m_run)
        return;
    Run& c = *run;
    if (!answer.report) {
        if (answer.cancelled)
            m_show({u"Comparison stopped", true, {}});
        else
            m_show(
                {Widen(c.mine.engine == "libc++" ? "libstdc++" : "libc++") + u" gave no result", true, answer.trouble});
        return;
    }
    c.other = std::move(answer.report);
    // The first of CompareReports' differences feeds the status; the whole list is kept for the
    // window.
    c.differences = CompareReports(c.mine, *c.other);
    if (c.differences.empty())
        m_show({Widen(c.other->engine) + u" agrees", false, {}});
    else
        m_show(Differs(c.mine, *c.other, c.differences.front()));
}

void LibraryComparison::ShowWindow(QWidget* parent) const
{
    if (!m_run || !m_run->other)
        return;
    if (auto* open = parent->findChild<QDialog*>(QStringLiteral("compareWindow")))
        open->close(); // one window, with the latest comparison
    // parent must not be null, since findChild was called on it.
    auto* window = new CompareWindow(m_run->mine, *m_run->other, m_run->differences, m_run->subject, parent);
    window->show();
}
