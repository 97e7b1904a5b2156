// How the dialog starts and ends: the profile is read once at start, and
// every way out saves the recent list and the session first; a run still
// going is cancelled before the dialog goes.
#include "platform/MessageBox.h"
#include "recent/ProfileFile.h"
#include "recent/Session.h"
#include "recent/WindowSession.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/StatusBar.h"

#include <cstdio>

void CGlyphwickDlg::LoadProfile()
{
    m_session->Load();
}

void CGlyphwickDlg::SaveProfile()
{
    SaveAndSay(false);
}

void CGlyphwickDlg::SetUnattended()
{
    m_unattended = true;
}

void CGlyphwickDlg::SaveAndSay(bool leaving)
{
    const ProfileSaveResult result = m_session->Save();
    if (result.saved)
        return;
    std::fprintf(stderr, "glyphwick: the profile was not saved: %s\n", result.problem.c_str());
    const std::u16string why = ToU16(QString::fromStdString(result.problem));
    if (m_statusBar)
        m_statusBar->ShowSummary(u"Recent expressions and session not saved: " + why);
    // Once the window goes, the status bar is seen no more: a notice says it
    // instead, unless nobody may be there to answer it. The program ends all the same.
    if (leaving && !m_unattended)
        ShowMessage(this, u"The recent expressions and the session could not be saved:\n" + why, u"Glyphwick");
}

void CGlyphwickDlg::RestoreSession()
{
    m_session->Restore();
}

Session CGlyphwickDlg::CurrentSession() const
{
    return m_session->Current();
}

void CGlyphwickDlg::KeepInSession(std::string key, std::function<std::u16string()> save,
                                  std::function<void(const std::u16string&)> restore)
{
    m_session->Keep(std::move(key), std::move(save), std::move(restore));
}

void CGlyphwickDlg::OnClose()
{
    SaveAndSay(true);
    if (EndAfterEvaluation(IDCANCEL))
        return;
    CDialogEx::OnClose();
}

void CGlyphwickDlg::OnOK()
{
    SaveAndSay(true);
    if (EndAfterEvaluation(IDOK))
        return;
    CDialogEx::OnOK();
}

void CGlyphwickDlg::OnCancel()
{
    SaveAndSay(true);
    if (EndAfterEvaluation(IDCANCEL))
        return;
    CDialogEx::OnCancel();
}
