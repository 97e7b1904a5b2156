/*
 * Keeps the recent list in one shared RecentEntries and shows it in a list box that asks for each
 * row's text through a callback holding that shared pointer. Add, RemoveSelected and ClearAll
 * change the entries and the box together, so row index and entry index stay equal. Load keeps a
 * copy of what it read as m_loaded. Store reads the profile value again at save time and merges it
 * with m_loaded and the current list, so entries another copy of the program saved meanwhile are
 * not lost.
 */
#include "RecentList.h"

#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "recent/ProfileFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

constexpr std::string_view kSection = "AppData";
constexpr std::string_view kKey = "RecentExpressions";

// Asks for at most 501 code units. If there are more than 500, the text is cut to 500, or to 499
// when the unit at index 499 is a high surrogate, so no half of a pair remains, and an ellipsis is
// added. For example, a 600-unit entry with a high surrogate at index 499 shows 499 units plus the
// ellipsis.
std::u16string Shortened(const RecentEntry& entry)
{
    // A question box cannot lay out a gigabyte either.
    constexpr std::size_t kShown = 500;
    std::u16string text = entry.Start(kShown + 1);
    if (text.size() > kShown) {
        const bool pairCut = text[kShown - 1] >= 0xD800 && text[kShown - 1] <= 0xDBFF;
        text.resize(pairCut ? kShown - 1 : kShown);
        text += u'\u2026';
    }
    return text;
}

} // namespace

RecentList::RecentList(CListBox& list) : m_list(list) {}

void RecentList::ShowRows(int count)
{
    // The callback captures the shared pointer by value, so rows can still be read after this
    // object is gone. A row past the end gives an empty text. A maxLength of npos asks for the
    // whole entry; any other value decodes only that many units.
    m_list.SetRowText([rows = m_entries](int row, std::size_t maxLength) {
        if (row < 0 || std::size_t(row) >= rows->Size())
            return std::u16string();
        const RecentEntry entry = (*rows)[std::size_t(row)];
        return maxLength == std::u16string::npos ? entry.Text() : entry.Start(maxLength);
    });
    m_list.AddRows(count);
}

void RecentList::Add(const std::u16string& pattern)
{
    // The match is exact in every code unit, so two patterns that differ only in case both stay in
    // the list.
    if (m_entries->Find(pattern) != -1)
        return;
    m_entries->Add(pattern);
    ShowRows(1);
}

std::optional<RecentEntry> RecentList::Selected() const
{
    const int index = m_list.GetCurSel();
    if (index < 0 || std::size_t(index) >= m_entries->Size())
        return std::nullopt;
    return (*m_entries)[std::size_t(index)];
}

void RecentList::CopySelected() const
{
    const std::optional<RecentEntry> entry = Selected();
    if (!entry)
        return;
    QString text;
    if (const std::optional<std::string_view> utf8 = entry->Utf8()) {
        // Stored as it is (no line breaks): one conversion instead of two.
        text = QString::fromUtf8(utf8->data(), qsizetype(utf8->size()));
    } else {
        // Other programs on this platform expect LF line breaks.
        text = ToQString(entry->Text());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void RecentList::RemoveSelected(QWidget* owner)
{
    const std::optional<RecentEntry> entry = Selected();
    if (!entry)
        return;
    const std::u16string question = u"Remove selected expression from the list?\r\n\r\n" + Shortened(*entry);
    if (AskYesNo(owner, question, u"Remove Expression") != IDYES)
        return;
    // The entries and the box are cut at the same index, which keeps rows aligned with entries.
    const int index = m_list.GetCurSel();
    m_entries->Remove(std::size_t(index));
    m_list.DeleteString(index);
}

void RecentList::ClearAll(QWidget* owner)
{
    if (AskYesNo(owner, u"Clear all expressions from the list?", u"Clear") == IDYES) {
        m_entries->Clear();
        m_list.ResetContent();
    }
}

void RecentList::Load(const ProfileValues& profile)
{
    // Anything but a text (a junk file can make a list of it) counts as unreadable.
    const std::optional<ProfileValues::Stored> stored = profile.GetStored(kSection, kKey);
    if (!stored)
        return;
    std::optional<RecentEntries> entries = RecentEntries::Read(stored->raw, stored->keep);
    if (!entries)
        return;
    // The copy is taken before the move and shares the bytes read with the list.
    m_loaded = *entries;
    *m_entries = std::move(*entries);
    ShowRows(int(m_entries->Size()));
}

void RecentList::Store(ProfileValues& profile) const
{
    RecentEntries onDisk;
    if (const std::optional<ProfileValues::Stored> stored = profile.GetStored(kSection, kKey))
        if (std::optional<RecentEntries> read = RecentEntries::Read(stored->raw, stored->keep, m_loaded))
            onDisk = std::move(*read);
    StoredRecentValue value = StoreRecentEntries(onDisk, m_loaded, *m_entries);
    profile.SetPieces(kSection, kKey, std::move(value.pieces), std::move(value.keep));
}
