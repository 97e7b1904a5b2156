// The dialog's recent list: adding, the four buttons, and the profile.
#include "platform/MessageBox.h"
#include "recent/ProfileFile.h"
#include "recent/RecentExpressions.h"
#include "ui/CGlyphwickDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The list lives under this section and key: LoadRecentExpressions reads it there and
// StoreRecentExpressions writes it back.
constexpr std::string_view kSection = "AppData";
constexpr std::string_view kKey = "RecentExpressions";

std::u16string Shortened(const RecentEntry& entry)
{
    // A question box cannot lay out a gigabyte either.
    constexpr std::size_t kShown = 500;
    // One unit more than is shown is read, only to tell whether the entry is longer; a longer
    // entry is cut and ends with an ellipsis.
    std::u16string text = entry.Start(kShown + 1);
    if (text.size() > kShown) {
        // If the last kept unit is a high surrogate, its low half would fall off, so that unit
        // goes too. For example, a pair at indexes 499 and 500 leaves 499 units plus the ellipsis.
        const bool pairCut = text[kShown - 1] >= 0xD800 && text[kShown - 1] <= 0xDBFF;
        text.resize(pairCut ? kShown - 1 : kShown);
        text += u'\u2026';
    }
    return text;
}

} // namespace

void CGlyphwickDlg::ShowRecentRows(int count)
{
    // The row source holds the shared m_recent pointer, not the dialog. A row outside the list
    // gives an empty string, and a maxLength of npos asks for the whole text.
    m_recentList.SetRowText([rows = m_recent](int row, std::size_t maxLength) {
        if (row < 0 || std::size_t(row) >= rows->size())
            return std::u16string();
        const RecentEntry& entry = (*rows)[std::size_t(row)];
        return maxLength == std::u16string::npos ? entry.Text() : entry.Start(maxLength);
    });
    // Rows are added at the end, so count must be the number of entries just appended to m_recent.
    m_recentList.AddRows(count);
}

void CGlyphwickDlg::AddRecentExpression(const std::u16string& pattern)
{
    // A pattern already in the list is not added a second time.
    if (FindRecentEntry(*m_recent, pattern) != -1)
        return;
    m_recent->emplace_back(pattern);
    ShowRecentRows(1);
}

void CGlyphwickDlg::OnBnClickedRecentUse()
{
    const int index = m_recentList.GetCurSel();
    if (index == -1)
        return;
    // The list row index is used directly as the entry index, so rows and entries must stay in the
    // same order.
    m_patternEdit.SetWindowText((*m_recent)[std::size_t(index)].Text());
}

void CGlyphwickDlg::OnBnClickedRecentCopy()
{
    const int index = m_recentList.GetCurSel();
    if (index == -1)
        return;
    const RecentEntry& entry = (*m_recent)[std::size_t(index)];
    QString text;
    if (const std::optional<std::string_view> utf8 = entry.Utf8()) {
        // Stored as it is (no line breaks): one conversion instead of two.
        text = QString::fromUtf8(utf8->data(), qsizetype(utf8->size()));
    } else {
        // Other programs on this platform expect LF line breaks.
        text = ToQString(entry.Text());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // setMimeData hands ownership of the data to the clipboard.
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void CGlyphwickDlg::OnBnClickedRecentRemove()
{
    const int index = m_recentList.GetCurSel();
    if (index == -1)
        return;
    const std::u16string question =
        u"Remove selected expression from the list?\r\n\r\n" + Shortened((*m_recent)[std::size_t(index)]);
    // The question shows at most 500 units of the entry, however long the pattern is.
    if (AskYesNo(this, question, u"Remove Expression:") != IDYES)
        return;
    // The entry and its row go at the same index, which keeps the two in step.
    m_recent->erase(m_recent->begin() + index);
    m_recentList.DeleteString(index);
}

void CGlyphwickDlg::OnBnClickedRecentClearAll()
{
    if (AskYesNo(this, u"Clear all expressions from the list?", u"Clear:") == IDYES) {
        m_recent->clear();
        m_recentList.ResetContent();
    }
}

void CGlyphwickDlg::OnUpdateRecentCommands(CCmdUI* cmdUI)
{
    // The recent commands are enabled only while the list has entries.
    cmdUI->Enable(!m_recent->empty());
}

void CGlyphwickDlg::LoadRecentExpressions(const ProfileValues& profile)
{
    // Anything but a text (a junk file can make a list of it) counts as unreadable.
    const std::optional<ProfileValues::Stored> stored = profile.GetStored(kSection, kKey);
    // A missing or unreadable value leaves the list as it is.
    if (!stored)
        return;
    std::optional<std::vector<RecentEntry>> entries = ReadRecentEntries(stored->raw, stored->keep);
    if (!entries)
        return;
    // A copy of the list as loaded is kept for StoreRecentExpressions, which merges against it at
    // save time.
    m_recentLoaded = *entries;
    *m_recent = std::move(*entries);
    ShowRecentRows(int(m_recent->size()));
}

void CGlyphwickDlg::StoreRecentExpressions(ProfileValues& profile, const std::vector<RecentEntry>& entries) const
{
    // The value is read again from the profile being saved; if it is missing or unreadable, onDisk
    // stays empty.
    std::vector<RecentEntry> onDisk;
    if (const std::optional<ProfileValues::Stored> stored = profile.GetStored(kSection, kKey))
        if (std::optional<std::vector<RecentEntry>> read = ReadRecentEntries(stored->raw, stored->keep))
            onDisk = std::move(*read);
    // The merge is given three lists: what is on disk now, what was loaded at the start, and what
    // the dialog holds.
    StoredRecentValue value = StoreRecentEntries(onDisk, m_recentLoaded, entries);
    // keep goes along with the pieces, so the text they view stays alive while the profile holds
    // them.
    profile.SetPieces(kSection, kKey, std::move(value.pieces), std::move(value.keep));
}
