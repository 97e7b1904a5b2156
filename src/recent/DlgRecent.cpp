// The dialog's recent list: adding, the four buttons, and the profile.
#include "platform/MessageBox.h"
#include "recent/RecentExpressions.h"
#include "ui/CGlyphwickDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>

namespace {

const QString kRecentKey = QStringLiteral("AppData/RecentExpressions");

} // namespace

namespace {

std::vector<std::u16string> Entries(const CListBox& list)
{
    std::vector<std::u16string> entries;
    entries.reserve(static_cast<std::size_t>(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i)
        entries.push_back(list.GetText(i));
    return entries;
}

} // namespace

void CGlyphwickDlg::AddRecentExpression(const std::u16string& pattern)
{
    if (FindEntryIgnoringCase(Entries(m_recentList), pattern) == -1)
        m_recentList.AddString(pattern);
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
    auto* data = new QMimeData;
    data->setText(ToQString(m_recentList.GetText(index)));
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

void CGlyphwickDlg::LoadRecentExpressions()
{
    QSettings settings;
    const QVariant value = settings.value(kRecentKey);
    // Anything but a string (a junk file can make a list of it) counts as unreadable.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return;
    for (const std::u16string& entry : DecodeRecentExpressions(ToU16(value.toString())))
        m_recentList.AddString(entry);
}

void CGlyphwickDlg::SaveRecentExpressions()
{
    QSettings settings;
    settings.setValue(kRecentKey, ToQString(EncodeRecentExpressions(Entries(m_recentList))));
    // A profile that cannot be written must not keep the dialog from closing.
    settings.sync();
}
