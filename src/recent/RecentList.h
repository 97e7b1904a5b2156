#pragma once

#include "recent/RecentExpressions.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CListBox;
class ProfileValues;
class QWidget;

// The recent list: every evaluated pattern once, in the order first
// evaluated, shown in a list box that holds no copy of the entries; kept in
// the profile, merged there with what another copy of the program saved.
class RecentList {
public:
    explicit RecentList(CListBox& list);

    // After a run: the pattern joins the list unless it is there already.
    void Add(const std::u16string& pattern);
    // The entry selected in the list, if any.
    std::optional<RecentEntry> Selected() const;
    // The selected entry onto the clipboard, with the line breaks other programs expect.
    void CopySelected() const;
    // Each asks owner's user first.
    void RemoveSelected(QWidget* owner);
    void ClearAll(QWidget* owner);
    bool Empty() const { return m_entries->Empty(); }
    const RecentEntries& Entries() const { return *m_entries; }

    // From the profile read at start; an unreadable value leaves the list empty.
    void Load(const ProfileValues& profile);
    // Into the profile about to be saved: this copy's changes since it was read.
    void Store(ProfileValues& profile) const;

private:
    void ShowRows(int count);

    CListBox& m_list;
    // Row by row; the list box's rows share them (they may outlive this object).
    std::shared_ptr<RecentEntries> m_entries = std::make_shared<RecentEntries>();
    // The list as read at start, so that a save can tell what this copy
    // changed; it shares what it read with the list.
    RecentEntries m_loaded;
};
