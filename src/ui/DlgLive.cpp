// Results as you type: the dialog's side of the runs that start by themselves.
#include "engine/EngineProgram.h"
#include "eval/Cancellation.h"
#include "eval/Evaluation.h"
#include "eval/RunSummary.h"
#include "explain/PatternGuide.h"
#include "library/LibraryRun.h"
#include "library/LibraryRunner.h"
#include "live/LiveSearch.h"
#include "options/WindowOptions.h"
#include "pattern/ErrorLocation.h"
#include "platform/TextMirror.h"
#include "results/BoxLayout.h"
#include "results/HighlightPainter.h"
#include "results/ShownResult.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/StatusBar.h"

#include <memory>
#include <utility>

std::unique_ptr<LiveSearch> CGlyphwickDlg::CreateLiveSearch()
{
    LiveSearch::Hooks hooks;
    hooks.start = [this] { return StartLiveRun(); };
    hooks.stopped = [this] {
        if (m_statusBar)
            m_statusBar->ShowSummary(u"Stopped after 2 s: press Search to run it to the end");
    };
    auto live = std::make_unique<LiveSearch>(std::move(hooks), this);
    live->setObjectName(QStringLiteral("liveSearch"));
    // Nothing starts by itself before the session is back in the boxes.
    live->SetEnabled(false);
    return live;
}

void CGlyphwickDlg::OnLiveInputChanged()
{
    m_live->Edited();
}

std::optional<std::function<std::function<void()>(CancelToken&)>> CGlyphwickDlg::StartLiveRun()
{
    const WindowOptions::Library library = m_options->library;
    // A missing engine program is said when the user asks for a run, not at each keystroke.
    if (m_runningEvaluation || (library == WindowOptions::Library::Libcxx && !IsExecutable(LibcxxEngineProgram())))
        return std::nullopt;
    // The window only takes what it must: the subject is shared as the box
    // holds it, and made into the request's text on the worker.
    auto options = std::make_shared<EvaluationRequest>(RequestWithoutSubject(m_lastExactMode));
    std::shared_ptr<const std::u16string> subject = m_subjectEdit.RawText();
    if (m_statusBar)
        m_statusBar->ShowSummary(u"Searching\u2026");
    const WindowOptions::LineBreaks lineBreaks = m_options->lineBreaks;
    return [this, library, lineBreaks, options, subject](CancelToken& token) mutable -> LiveSearch::Finish {
        options->subject = SubjectWithLineBreaks(TextWithCrLf(*subject), lineBreaks);
        subject.reset(); // the box may change its own copy in place again
        std::shared_ptr<const EvaluationRequest> request = std::move(options);
        auto working = std::make_shared<MatchResultStore>();
        auto result = std::make_shared<EvaluationResult>(m_library->Evaluate(library, *request, *working, token));
        // Held by pointer: what shows it is called once, but must be copyable.
        auto layout = std::make_shared<std::unique_ptr<SubjectHighlightLayout>>();
        if (result->outcome == EvaluationOutcome::Completed && working->MatchCount() > 0 && !token.IsCancelled())
            *layout = LayoutForBox(*working, lineBreaks);
        return [this, request, working, layout, result] {
            ShowLiveResult(request, std::move(*working), std::move(*layout), *result);
        };
    };
}

void CGlyphwickDlg::ShowLiveResult(const std::shared_ptr<const EvaluationRequest>& shared, MatchResultStore&& working,
                                   std::unique_ptr<SubjectHighlightLayout> layout, const EvaluationResult& ran)
{
    const EvaluationRequest& request = *shared;
    // A refusal reads as an explicit run's would: where, and the library's own words.
    const RegexLibrary library =
        m_options->library == WindowOptions::Library::Libcxx ? RegexLibrary::LibCxx : RegexLibrary::LibStdCxx;
    EvaluationResult result = ran;
    if (library == RegexLibrary::LibStdCxx)
        AddRefusalDetail(request, result, library);
    if (result.outcome == EvaluationOutcome::Completed) {
        setUpdatesEnabled(false);
        m_result->Show(std::move(working), std::move(layout), CurrentHighlightOptions());
        ShowCurrent();
        const std::u16string summary = FormatRunSummary(Store().m_exactMode, Store().MatchCount(), result.runTime);
        m_toolTip.UpdateTipText(summary, m_matchCounterText.widget());
        ShowRunInStatusBar(summary);
        setUpdatesEnabled(true);
    } else {
        // As a Search would show it, in the pane: no message box while typing.
        m_result->Clear(request.exactMode);
        ShowCurrent();
        // No string yet is nothing to search, not a mistake, while typing.
        m_matchPane.SetWindowText(result.outcome == EvaluationOutcome::EmptySubject ? std::u16string()
                                                                                    : result.matchPaneText);
        if (m_statusBar)
            m_statusBar->ShowSummary(u"");
        if (result.outcome == EvaluationOutcome::StackOverflow)
            ShowStackOverflow(result.matchPaneText);
    }
    AfterEvaluation(shared, result);
    m_guide->AfterEvaluation(request, result, library);
    ScheduleIdle();
}

void CGlyphwickDlg::OnEvaluateSearchAsYouType()
{
    m_searchAsYouType = !m_searchAsYouType;
    m_live->SetEnabled(m_searchAsYouType);
    if (m_searchAsYouType)
        m_live->Edited();
}

void CGlyphwickDlg::OnUpdateEvaluateSearchAsYouType(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_searchAsYouType ? BST_CHECKED : BST_UNCHECKED);
}

void CGlyphwickDlg::KeepLiveOptions()
{
    KeepInSession(
        "live.searchAsYouType", [this] { return std::u16string(m_searchAsYouType ? u"true" : u"false"); },
        [this](const std::u16string& stored) {
            if (stored == u"true" || stored == u"false")
                m_searchAsYouType = stored == u"true";
        });
}
