// The dialog's side of the evaluation: read the controls, run, show.
#include "eval/Cancellation.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationProgress.h"
#include "eval/RunSummary.h"
#include "results/Highlighting.h"
#include "ui/CGlyphwickDlg.h"

#include <QApplication>

#include <utility>

void CGlyphwickDlg::OnBnClickedExactMatch()
{
    Evaluate(true);
}

void CGlyphwickDlg::OnBnClickedSearch()
{
    Evaluate(false);
}

// Reads the controls into a request, runs it while the UI waits, then either ends the dialog,
// shows the failure text, or shows the new matches.
void CGlyphwickDlg::Evaluate(bool exactMode)
{
    EvaluationRequest request;
    request.pattern = m_patternEdit.GetWindowText();
    request.subject = m_subjectEdit.GetWindowText();
    request.ignoreWhitespace = m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED;
    request.grammarIndex = m_languageCombo.GetCurSel();
    request.ignoreCase = m_ignoreCaseCheck.GetCheck() == BST_CHECKED;
    request.exactMode = exactMode;
    // The combo reports a negative index when nothing is selected, and the run indexes the grammar
    // table with this value, so it falls back to the first grammar.
    if (request.grammarIndex < 0)
        request.grammarIndex = 0;

    AddRecentExpression(EvaluatedPattern(request.pattern, request.ignoreWhitespace));
    m_highlightLayout.reset(); // the evaluation empties the store itself
    ResetHighlighting();
    m_matchPane.SetWindowText(u"");

    // The run fills a store of its own while the dialog, which may repaint
    // meanwhile, holds one with the old result already gone.
    MatchResultStore working = std::move(m_store);
    // The dialog may repaint during the run, so it keeps the last pattern, subject and mode but no
    // matches.
    m_store = MatchResultStore();
    m_store.m_lastPattern = working.m_lastPattern;
    m_store.m_lastSubject = working.m_lastSubject;
    m_store.m_exactMode = working.m_exactMode;

    CancelToken token;
    // Points at a token on this stack so EndAfterEvaluation can cancel it; it is cleared before
    // the token goes out of scope.
    m_runningEvaluation = &token;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const EvaluationResult result = EvaluateWithProgress(this, request, working, token);
    QApplication::restoreOverrideCursor();
    m_runningEvaluation = nullptr;
    m_store = std::move(working);

    if (m_endAfterEvaluation) {
        // The exchange clears the pending close so it is not applied twice.
        EndDialog(*std::exchange(m_endAfterEvaluation, std::nullopt));
        return;
    }

    if (result.outcome != EvaluationOutcome::Completed) {
        m_matchPane.SetWindowText(result.matchPaneText);
        return;
    }
    if (m_store.MatchCount() > 0)
        RefreshHighlighting();
    UpdateCounters();
    UpdateResultPanes();
    m_toolTip.UpdateTipText(FormatRunSummary(exactMode, m_store.MatchCount(), result.runTime),
                            m_matchCounterText.widget());
}

// Returns false when nothing is running, so the caller must close the dialog itself; otherwise
// Evaluate closes it once the cancelled run returns.
bool CGlyphwickDlg::EndAfterEvaluation(int result)
{
    if (!m_runningEvaluation)
        return false;
    m_endAfterEvaluation = result;
    m_runningEvaluation->Cancel();
    return true;
}
