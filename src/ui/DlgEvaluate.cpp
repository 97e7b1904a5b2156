// The dialog's side of the evaluation: read the controls, run, show.
#include "eval/Cancellation.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationProgress.h"
#include "eval/RunSummary.h"
#include "explain/PatternGuide.h"
#include "library/LibraryRunner.h"
#include "live/LiveSearch.h"
#include "matches/MatchesWindow.h"
#include "options/WindowOptions.h"
#include "pattern/ErrorLocation.h"
#include "replace/ReplaceController.h"
#include "results/BoxLayout.h"
#include "results/HighlightPainter.h"
#include "results/Highlighting.h"
#include "results/ShownResult.h"
#include "ui/CGlyphwickDlg.h"

#include <memory>
#include <utility>

void CGlyphwickDlg::OnBnClickedExactMatch()
{
    Evaluate(true);
}

void CGlyphwickDlg::OnBnClickedSearch()
{
    Evaluate(false);
}

EvaluationRequest CGlyphwickDlg::RequestFromControls(bool exactMode)
{
    EvaluationRequest request = RequestWithoutSubject(exactMode);
    request.subject = SubjectWithLineBreaks(m_subjectEdit.GetWindowText(), m_options->lineBreaks);
    return request;
}

EvaluationRequest CGlyphwickDlg::RequestWithoutSubject(bool exactMode)
{
    EvaluationRequest request;
    request.pattern = m_patternEdit.GetWindowText();
    request.ignoreWhitespace = m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED;
    request.grammarIndex = m_languageCombo.GetCurSel();
    request.ignoreCase = m_ignoreCaseCheck.GetCheck() == BST_CHECKED;
    request.exactMode = exactMode;
    request.rule = m_options->rule;
    // A line break in the pattern is one too: in grep and egrep it separates
    // alternatives, and a CR left before it would belong to the one before.
    request.pattern = SubjectWithLineBreaks(request.pattern, m_options->lineBreaks);
    request.stackLimit = m_options->stackLimit;
    request.syntaxOptions = m_options->syntaxOptions;
    request.matchFlags = m_options->matchFlags;
    request.locale = m_options->locale;
    if (request.grammarIndex < 0)
        request.grammarIndex = 0;
    return request;
}

void CGlyphwickDlg::Evaluate(bool exactMode)
{
    // The user's own run takes over from one that started by itself.
    m_live->Stop();
    m_lastExactMode = exactMode;
    const WindowOptions::Library library = m_options->library;
    if (!LibraryRunner::Ready(this, library))
        return;
    CancelToken token;
    m_runningEvaluation = &token;
    EvaluationResult result;
    std::unique_ptr<SubjectHighlightLayout> layout;
    EvaluationRequest request;
    {
        // The wait counts from the click: reading a large subject out of its
        // box is part of it, and the progress window's delay must include it.
        RunProgress progress(this, token);
        request = RequestFromControls(exactMode);

        // Only a pattern that runs goes on the list (an empty box stops the
        // run before it), as the box holds it whatever the line breaks.
        const bool boxText = m_options->lineBreaks == WindowOptions::LineBreaks::CrLf;
        const std::u16string offered =
            EvaluatedPattern(boxText ? request.pattern : m_patternEdit.GetWindowText(), request.ignoreWhitespace);
        if (!offered.empty() && !request.subject.empty())
            AddRecentExpression(offered);
        // The run fills a store of its own while the dialog, which may repaint
        // meanwhile, shows one with the old result already gone.
        MatchResultStore working = m_result->BeginRun();
        m_matches->Follow();
        m_matchPane.SetWindowText(u"");

        if (library == WindowOptions::Library::Libcxx)
            progress.SetStatus(QStringLiteral("Evaluating on libc++\u2026"));
        const WindowOptions::LineBreaks lineBreaks = m_options->lineBreaks;
        progress.RunOnWorker([&] {
            result = m_library->Evaluate(library, request, working, token);
            // The colour layout needs no widget: work it out here, where the window need not wait.
            if (result.outcome == EvaluationOutcome::Completed && working.MatchCount() > 0 && !token.IsCancelled()) {
                progress.SetStatus(ToQString(FormatWorkStatus(u"Colouring", working.MatchCount())));
                layout = LayoutForBox(working, lineBreaks);
            }
        });
        if (result.outcome == EvaluationOutcome::Completed)
            ShowResult(progress, token, std::move(working), std::move(layout), result);
    }
    m_runningEvaluation = nullptr;

    if (m_endAfterEvaluation) {
        EndDialog(*std::exchange(m_endAfterEvaluation, std::nullopt));
        return;
    }
    // libc++'s engine program adds its own detail to the text it sends.
    if (library == WindowOptions::Library::Libstdcxx)
        AddRefusalDetail(request, result, RegexLibrary::LibStdCxx);
    if (result.outcome != EvaluationOutcome::Completed) {
        m_matchPane.SetWindowText(result.matchPaneText);
        // Nothing is on show: the status bar no longer describes the last result.
        ForgetShownRun(token.IsCancelled() ? u"Cancelled" : u"");
    }
    if (result.outcome == EvaluationOutcome::StackOverflow)
        ShowStackOverflow(result.matchPaneText);
    // Shared by whatever follows the run, never copied: the subject can be large.
    const auto ran = std::make_shared<const EvaluationRequest>(std::move(request));
    if (token.IsCancelled()) {
        // Half a run has nothing to compare; the Replace window still follows.
        m_replace->AfterEvaluation(ran, m_options->library);
        return;
    }
    AfterEvaluation(ran, result);
    m_guide->AfterEvaluation(
        *ran, result, library == WindowOptions::Library::Libcxx ? RegexLibrary::LibCxx : RegexLibrary::LibStdCxx);
}

// Colours, counters and panes of a completed run, all at once: the dialog
// paints none of it until everything is in place. A cancel meanwhile ends
// as a cancel during the run does.
void CGlyphwickDlg::ShowResult(RunProgress& progress, const CancelToken& token, MatchResultStore&& working,
                               std::unique_ptr<SubjectHighlightLayout> layout, EvaluationResult& result)
{
    if (token.IsCancelled()) {
        CancelShowing(working.m_exactMode, result);
        return;
    }
    progress.SetStatus(ToQString(FormatWorkStatus(u"Showing", working.MatchCount())));
    progress.Answer();
    setUpdatesEnabled(false);
    MatchResultStore previous = m_result->Show(std::move(working), std::move(layout), CurrentHighlightOptions());
    progress.Pulse();
    if (token.IsCancelled()) {
        const bool exactMode = m_result->Store().m_exactMode;
        m_result->Withdraw(std::move(previous));
        CancelShowing(exactMode, result);
    } else {
        ShowCurrent();
        const std::u16string summary = FormatRunSummary(Store().m_exactMode, Store().MatchCount(), result.runTime);
        m_toolTip.UpdateTipText(summary, m_matchCounterText.widget());
        ShowRunInStatusBar(summary + FormatStackNote(result.stackBytes));
    }
    setUpdatesEnabled(true);
}

void CGlyphwickDlg::CancelShowing(bool exactMode, EvaluationResult& result)
{
    // The run that was cancelled leaves nothing but its mode, as after a cancel while it ran.
    m_result->Clear(exactMode);
    m_matches->Follow();
    result.outcome = EvaluationOutcome::RegexError;
    result.errorCode = std::regex_constants::error_complexity;
    result.matchPaneText = RegexErrorText(std::regex_constants::error_complexity);
}

bool CGlyphwickDlg::EndAfterEvaluation(int result)
{
    if (!m_runningEvaluation)
        return false;
    m_endAfterEvaluation = result;
    m_runningEvaluation->Cancel();
    return true;
}
