// How the dialog ends: every way out saves the recent list first, and a run
// still going is cancelled before the dialog goes.
#include "ui/CGlyphwickDlg.h"

void CGlyphwickDlg::OnClose()
{
    SaveRecentExpressions();
    if (EndAfterEvaluation(IDCANCEL))
        return;
    CDialogEx::OnClose();
}

void CGlyphwickDlg::OnOK()
{
    SaveRecentExpressions();
    if (EndAfterEvaluation(IDOK))
        return;
    CDialogEx::OnOK();
}

void CGlyphwickDlg::OnCancel()
{
    SaveRecentExpressions();
    if (EndAfterEvaluation(IDCANCEL))
        return;
    CDialogEx::OnCancel();
}
