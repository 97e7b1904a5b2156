// The dialog's side of the evaluation: read the controls, run, show.
#include "eval/Evaluation.h"
#include "results/Highlighting.h"
#include "ui/CGlyphwickDlg.h"

#include <QApplication>

void CGlyphwickDlg::OnBnClickedExactMatch() { Evaluate(true); }

void CGlyphwickDlg::OnBnClickedSearch() { Evaluate(false); }

void CGlyphwickDlg::Evaluate(bool exactMode)
{
    EvaluationRequest request;
    request.pattern = m_patternEdit.GetWindowText();
    request.subject = m_subjectEdit.GetWindowText();
    request.ignoreWhitespace = m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED;
    request.grammarIndex = m_languageCombo.GetCurSel();
    request.ignoreCase = m_ignoreCaseCheck.GetCheck() == BST_CHECKED;
    request.exactMode = exactMode;
    if (request.grammarIndex < 0)
        request.grammarIndex = 0;

    AddRecentExpression(request.ignoreWhitespace ? StripWhitespace(request.pattern) : request.pattern);
    m_highlightLayout.reset(); // the evaluation empties the store itself
    ResetHighlighting();
    m_matchPane.SetWindowText(u"");

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const EvaluationResult result = ::Evaluate(request, m_store);
    QApplication::restoreOverrideCursor();

    if (result.outcome != EvaluationOutcome::Completed) {
        m_matchPane.SetWindowText(result.matchPaneText);
        return;
    }
    if (m_store.MatchCount() > 0)
        RefreshHighlighting();
    UpdateCounters();
    UpdateResultPanes();
}
