// The dialog's recent list: adding, the four buttons, and the profile.
#include "platform/MessageBox.h"
#include "recent/ProfileFile.h"
#include "recent/RecentExpressions.h"
#include "ui/CGlyphwickDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

constexpr std::string_view kSection = "AppData";
constexpr std::string_view kKey = "RecentExpressions";

} // namespace

void CGlyphwickDlg::AddRecentExpression(const std::u16string& pattern)
{
    if (FindEntry(RecentEntries(), pattern) == -1)
        m_recentList.AddString(pattern);
}

std::vector<std::u16string> CGlyphwickDlg::RecentEntries() const
{
    std::vector<std::u16string> entries;
    entries.reserve(static_cast<std::size_t>(m_recentList.GetCount()));
    for (int i = 0; i < m_recentList.GetCount(); ++i)
        entries.push_back(m_recentList.GetText(i));
    return entries;
}

void CGlyphwickDlg::OnBnClickedRecentUse()
{
    const int index = m_recentList.GetCurSel();
    if (index == -1)
        return;
    m_patternEdit.SetWindowText(m_recentList.GetText(index));
}

void CGlyphwickDlg::OnBnClickedRecentCopy()
{
    const int index = m_recentList.GetCurSel();
    if (index == -1)
        return;
    // Other programs on this platform expect LF line breaks.
    QString text = ToQString(m_recentList.GetText(index));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void CGlyphwickDlg::OnBnClickedRecentRemove()
{
    const int index = m_recentList.GetCurSel();
    if (index == -1)
        return;
    const std::u16string question = u"Remove selected expression from the list?\r\n\r\n" + m_recentList.GetText(index);
    if (AskYesNo(this, question, u"Remove Expression:") != IDYES)
        return;
    m_recentList.DeleteString(index);
}

void CGlyphwickDlg::OnBnClickedRecentClearAll()
{
    if (AskYesNo(this, u"Clear all expressions from the list?", u"Clear:") == IDYES)
        m_recentList.ResetContent();
}

void CGlyphwickDlg::OnUpdateRecentCommands(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_recentList.GetCount() > 0);
}

void CGlyphwickDlg::LoadRecentExpressions(const ProfileValues& profile)
{
    // Anything but a text (a junk file can make a list of it) counts as unreadable.
    const std::optional<std::u16string> stored = profile.Get(kSection, kKey);
    if (!stored)
        return;
    m_recentLoaded = DecodeRecentExpressions(*stored);
    for (const std::u16string& entry : m_recentLoaded)
        m_recentList.AddString(entry);
}

void CGlyphwickDlg::StoreRecentExpressions(ProfileValues& profile, const std::vector<std::u16string>& entries) const
{
    const std::optional<std::u16string> stored = profile.Get(kSection, kKey);
    const std::vector<std::u16string> onDisk =
        stored ? DecodeRecentExpressions(*stored) : std::vector<std::u16string>();
    profile.Set(kSection, kKey, EncodeRecentExpressions(MergeRecentExpressions(onDisk, m_recentLoaded, entries)));
}
