// The status bar, and the click in the subject box that makes a match current.
#include "eval/Evaluation.h"
#include "explain/PatternGuide.h"
#include "library/LibraryComparison.h"
#include "options/WindowOptions.h"
#include "platform/RichEdit.h"
#include "results/ShownResult.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/Resource.h"
#include "ui/StatusBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

void CGlyphwickDlg::UpdateStatusBar()
{
    if (m_statusBar)
        m_statusBar->ShowOptions(ComputeStatusTexts(ResultOptions()));
}

const MatchResultStore& CGlyphwickDlg::Store() const
{
    return m_result->Store();
}

const WindowOptions& CGlyphwickDlg::ResultOptions() const
{
    return m_result->RanWith() ? *m_result->RanWith() : *m_options;
}

void CGlyphwickDlg::ShowRunInStatusBar(const std::u16string& summary, const std::u16string& tip)
{
    m_result->SetRanWith(*m_options);
    if (m_statusBar)
        m_statusBar->ShowSummary(summary, tip);
    UpdateStatusBar();
}

void CGlyphwickDlg::ShowStackOverflow(const std::u16string& sentence)
{
    const StackOverflowDisplay display = DisplayStackOverflow(sentence);
    m_matchPane.SetWindowText(display.pane);
    ShowRunInStatusBar(display.status, display.tip);
}

void CGlyphwickDlg::ForgetShownRun(const std::u16string& summary)
{
    m_result->ForgetRanWith();
    if (m_statusBar)
        m_statusBar->ShowSummary(summary);
    UpdateStatusBar();
    m_comparison->Off();
}

void CGlyphwickDlg::OnOptionsChanged()
{
    UpdateStatusBar();
    if (!m_options->compare)
        m_comparison->Off();
    if (m_guide) // the pattern is read as the chosen library reads it
        m_guide->SettingsChanged();
}

bool CGlyphwickDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == GetDlgItem(IDC_RECENT_LIST) &&
        OnRecentListKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* box = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_SUBJECT_EDIT));
        if (box && watched == box->viewport())
            OnSubjectClick(static_cast<QMouseEvent*>(event));
    }
    return CDialogEx::eventFilter(watched, event);
}

bool CGlyphwickDlg::OnSubjectClick(QMouseEvent* event)
{
    auto* box = qobject_cast<RichEditBox*>(GetDlgItem(IDC_SUBJECT_EDIT));
    if (!box || event->button() != Qt::LeftButton || box->textCursor().hasSelection() || Store().MatchCount() == 0)
        return false;
    // The character under the pointer: the one after the nearest caret place,
    // or the one before it when the pointer lies left of that place.
    const QPoint point = event->position().toPoint();
    QTextCursor caret = box->CursorAt(point);
    if (point.x() < box->CaretRect(caret).left() && caret.positionInBlock() > 0)
        caret.movePosition(QTextCursor::PreviousCharacter);
    if (caret.atBlockEnd() && point.x() > box->CaretRect(caret).left())
        return false; // beyond the end of a line
    // With CR LF the store counts a line break as two, the box as one.
    const bool crLf = ResultOptions().lineBreaks == WindowOptions::LineBreaks::CrLf;
    const std::int32_t position = caret.position() + (crLf ? caret.blockNumber() : 0);
    const std::int32_t match = m_result->MatchAt(position);
    if (match == -1)
        return false;
    ShowMatch(match);
    ScheduleIdle();
    return true;
}
