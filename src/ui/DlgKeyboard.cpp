// Every control from the keyboard: the order Tab walks, the labels' keys,
// the recent list's keys, and menu entries for the option and highlight boxes.
#include "platform/StaticControls.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/Resource.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>

#include <array>
#include <utility>

namespace {

// Reading order: the boxes, the recent list and its buttons, the options,
// the commands, the step buttons, the panes, the highlight boxes, the links.
const std::vector<int> kTabOrder{
    IDC_PATTERN_EDIT,  IDC_SUBJECT_EDIT,     IDC_RECENT_LIST, IDC_RECENT_USE,        IDC_RECENT_COPY,
    IDC_RECENT_REMOVE, IDC_RECENT_CLEAR_ALL, IDC_LANGUAGE,    IDC_IGNORE_CASE,       IDC_IGNORE_WHITESPACE,
    IDC_SEARCH,        IDC_EXACT_MATCH,      IDC_MATCH_PREV,  IDC_MATCH_NEXT,        IDC_GROUP_PREV,
    IDC_GROUP_NEXT,    IDC_MATCH_TEXT,       IDC_GROUP_TEXT,  IDC_HIGHLIGHT_MATCHES, IDC_HIGHLIGHT_GROUPS,
    IDC_LINK_HELP,     IDC_LINK_DONATE,
};

// The labels' keys move the focus to the control each one names.
constexpr std::array<std::pair<const char16_t*, int>, 6> kLabelBuddies{{
    {u"Regular Ex&pression:", IDC_PATTERN_EDIT},
    {u"St&ring:", IDC_SUBJECT_EDIT},
    {u"Rece&nt Expressions:", IDC_RECENT_LIST},
    {u"L&anguage:", IDC_LANGUAGE},
    {u"&Matches:", IDC_MATCH_TEXT},
    {u"&Capture Groups:", IDC_GROUP_TEXT},
}};

// Menu entries that stand for a box of the window.
constexpr std::array<std::pair<int, int>, 4> kBoxEntries{{
    {ID_TOGGLE_IGNORE_CASE, IDC_IGNORE_CASE},
    {ID_TOGGLE_IGNORE_WHITESPACE, IDC_IGNORE_WHITESPACE},
    {ID_TOGGLE_HIGHLIGHT_MATCHES, IDC_HIGHLIGHT_MATCHES},
    {ID_TOGGLE_HIGHLIGHT_GROUPS, IDC_HIGHLIGHT_GROUPS},
}};

int BoxOfEntry(int entryId)
{
    for (const auto& [entry, box] : kBoxEntries)
        if (entry == entryId)
            return box;
    return 0;
}

} // namespace

void CGlyphwickDlg::SetupKeyboard()
{
    SetTabOrder(kTabOrder);
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        for (const auto& [text, id] : kLabelBuddies)
            if (label->text() == QString::fromUtf16(text))
                label->setBuddy(GetDlgItem(id));
}

bool CGlyphwickDlg::OnRecentListKey(QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnBnClickedRecentUse();
        break;
    case Qt::Key_Delete:
        OnBnClickedRecentRemove();
        break;
    default:
        return false;
    }
    ScheduleIdle();
    return true;
}

void CGlyphwickDlg::OnToggleBox(int id)
{
    // As a click on the box: it changes, and says so to whoever listens.
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(BoxOfEntry(id))))
        box->click();
}

void CGlyphwickDlg::OnUpdateToggleBox(CCmdUI* cmdUI)
{
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(BoxOfEntry(cmdUI->m_nID))))
        cmdUI->SetCheck(box->isChecked() ? BST_CHECKED : BST_UNCHECKED);
}
