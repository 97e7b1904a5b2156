// The dialog's recent list: adding, and the four buttons.
#include "recent/RecentList.h"
#include "ui/CGlyphwickDlg.h"

void CGlyphwickDlg::AddRecentExpression(const std::u16string& pattern)
{
    m_recent->Add(pattern);
}

void CGlyphwickDlg::OnBnClickedRecentUse()
{
    // Only a selected entry is copied into the pattern box. With nothing selected the button does
    // nothing.
    if (const std::optional<RecentEntry> entry = m_recent->Selected())
        m_patternEdit.SetWindowText(entry->Text());
}

void CGlyphwickDlg::OnBnClickedRecentCopy()
{
    m_recent->CopySelected();
}

void CGlyphwickDlg::OnBnClickedRecentRemove()
{
    m_recent->RemoveSelected(this);
}

void CGlyphwickDlg::OnBnClickedRecentClearAll()
{
    m_recent->ClearAll(this);
}

void CGlyphwickDlg::OnUpdateRecentCommands(CCmdUI* cmdUI)
{
    // The commands sharing this handler are enabled whenever the list holds any entry. Selection
    // is not checked here, so Use with nothing selected stays enabled and simply has no effect.
    cmdUI->Enable(!m_recent->Empty());
}
