/*
 * Holds the main dialog as one static table of controls (id, name, text, x, y, width, height,
 * style) in dialog units, and the rule for how each control's edges follow a resize.
 * MainDialogStretch gives named controls an explicit set of edge shares by id. The unnamed labels
 * and the group box cannot be told apart by id, so their shares come from where they sit. The
 * shares are arranged so that controls which line up in the template still line up at any size.
 */
#include "MainDialogTemplate.h"

#include "Resource.h"

const DialogTemplate& MainDialogTemplate()
{
    using S = ControlStyle;
    // Built on the first call only; callers keep the returned reference, which stays valid for the
    // whole program.
    static const DialogTemplate dialog{
        u"Glyphwick",
        457,
        286,
        {
            {IDC_STATIC, "", u"Regular Ex&pression:", 7, 7, 68, 8, S::Label},
            {IDC_STATIC, "", u"St&ring:", 7, 81, 32, 8, S::Label},
            {IDC_MATCHES_LABEL, "IDC_MATCHES_LABEL", u"&Matches:", 7, 179, 58, 12, S::LabelCentredVertically},
            {IDC_EXACT_MATCH, "IDC_EXACT_MATCH", u"E&xact Match", 371, 159, 79, 14, S::PushButton},
            {IDC_SEARCH, "IDC_SEARCH", u"&Search", 285, 159, 79, 14, S::PushButton},
            {IDC_STATIC, "", u"Rece&nt Expressions:", 289, 7, 124, 8, S::Label},
            {IDC_RECENT_LIST, "IDC_RECENT_LIST", u"", 289, 17, 161, 62, S::List},
            {IDC_RECENT_USE, "IDC_RECENT_USE", u"&Use", 288, 83, 40, 14, S::PushButton},
            {IDC_RECENT_CLEAR_ALL, "IDC_RECENT_CLEAR_ALL", u"C&lear All", 411, 83, 40, 14, S::PushButton},
            {IDC_IGNORE_WHITESPACE, "IDC_IGNORE_WHITESPACE", u"&Ignore Whitespace in Regular Expression", 290, 140, 151,
             10, S::CheckBox},
            {IDC_RECENT_REMOVE, "IDC_RECENT_REMOVE", u"Rem&ove", 370, 83, 40, 14, S::PushButton},
            {IDC_MATCH_PREV, "IDC_MATCH_PREV", u"<<", 65, 177, 15, 15, S::PushButton},
            {IDC_MATCH_NEXT, "IDC_MATCH_NEXT", u">>", 211, 177, 15, 15, S::PushButton},
            {IDC_SUBJECT_EDIT, "IDC_SUBJECT_EDIT", u"", 6, 91, 272, 63, S::InputBox},
            {IDC_IGNORE_CASE, "IDC_IGNORE_CASE", u"I&gnore Case", 290, 126, 70, 10, S::CheckBox},
            {IDC_LANGUAGE, "IDC_LANGUAGE", u"", 336, 109, 109, 30, S::DropList},
            {IDC_STATIC, "", u"L&anguage:", 291, 111, 40, 8, S::Label},
            {IDC_STATIC, "", u" Options: ", 285, 100, 165, 55, S::GroupBox},
            {IDC_RECENT_COPY, "IDC_RECENT_COPY", u"Cop&y", 329, 83, 40, 14, S::PushButton},
            {IDC_GROUP_TEXT, "IDC_GROUP_TEXT", u"", 231, 193, 220, 60, S::ResultPane},
            {IDC_MATCH_COUNTER, "IDC_MATCH_COUNTER", u"", 81, 178, 42, 14, S::Field},
            {IDC_MATCH_TEXT, "IDC_MATCH_TEXT", u"", 6, 193, 220, 60, S::ResultPane},
            {IDC_GROUPS_LABEL, "IDC_GROUPS_LABEL", u"&Capture Groups:", 232, 179, 58, 12, S::LabelCentredVertically},
            {IDC_GROUP_PREV, "IDC_GROUP_PREV", u"<<", 289, 177, 15, 15, S::PushButton},
            {IDC_GROUP_NEXT, "IDC_GROUP_NEXT", u">>", 436, 177, 15, 15, S::PushButton},
            {IDC_GROUP_COUNTER, "IDC_GROUP_COUNTER", u"", 305, 178, 42, 14, S::Field},
            {IDC_PATTERN_EDIT, "IDC_PATTERN_EDIT", u"", 6, 17, 272, 63, S::InputBox},
            {IDC_HIGHLIGHT_MATCHES, "IDC_HIGHLIGHT_MATCHES", u"Highlight Matches", 6, 256, 70, 10, S::CheckBox},
            {IDC_HIGHLIGHT_GROUPS, "IDC_HIGHLIGHT_GROUPS", u"Highlight Groups/Su&bmatches", 231, 256, 106, 10,
             S::CheckBox},
            {IDC_LEGEND_MATCH_SELECTED, "IDC_LEGEND_MATCH_SELECTED", u"Selected", 146, 256, 38, 10, S::Field},
            {IDC_LEGEND_MATCH_OTHER, "IDC_LEGEND_MATCH_OTHER", u"Other", 188, 256, 38, 10, S::Field},
            {IDC_LEGEND_GROUP_SELECTED, "IDC_LEGEND_GROUP_SELECTED", u"Selected", 339, 256, 33, 10, S::Field},
            {IDC_LEGEND_GROUP_OTHER, "IDC_LEGEND_GROUP_OTHER", u"Other", 376, 256, 38, 10, S::Field},
            {IDC_LEGEND_GROUP_INACTIVE, "IDC_LEGEND_GROUP_INACTIVE", u"Inactive", 418, 256, 33, 10, S::Field},
            {IDC_MATCH_INDEX, "IDC_MATCH_INDEX", u"", 125, 178, 42, 14, S::Field},
            {IDC_MATCH_LENGTH, "IDC_MATCH_LENGTH", u"", 169, 178, 42, 14, S::Field},
            {IDC_GROUP_INDEX, "IDC_GROUP_INDEX", u"", 349, 178, 42, 14, S::Field},
            {IDC_GROUP_LENGTH, "IDC_GROUP_LENGTH", u"", 393, 178, 42, 14, S::Field},
            {IDC_LINK_HELP, "IDC_LINK_HELP", u"Web Help", 392, 274, 35, 11, S::Link},
            {IDC_LINK_DONATE, "IDC_LINK_DONATE", u"Donate", 431, 274, 26, 11, S::Link},
        },
    };
    return dialog;
}

namespace {

// Shares of the extra height: the pattern box, the subject box, the panes.
constexpr EdgeShare kPattern{0.25, 0.5};
constexpr EdgeShare kBoxes{0.7, 1.0}; // pattern and subject together
constexpr EdgeShare kAll{1.0, 1.0};
constexpr EdgeShare kNone{0.0, 0.0};
constexpr EdgeShare kHalf{0.5, 0.5};
// The recent list follows the two boxes, so that the column beside them stays together.
constexpr EdgeShare kRecentBottom{0.7, 1.0};

// Both edges of each axis move by the same share, so the control moves but keeps its size. The
// returned order is left, right, top, bottom, matching the explicit quads below.
ControlStretch Still(EdgeShare x, EdgeShare y)
{
    return {x, x, y, y};
}

} // namespace

ControlStretch MainDialogStretch(const ControlTemplate& row)
{
    // Reading an EdgeShare's first value as the share of extra height and the second as the share
    // of lost height: 100 units taller moves the pattern box's bottom by 25 and the subject box's
    // bottom by 70, so the subject box gains 45. 100 units shorter takes 50 from each box.
    switch (row.id) {
    case IDC_PATTERN_EDIT:
        return {kNone, kAll, kNone, kPattern};
    case IDC_SUBJECT_EDIT:
        return {kNone, kAll, kPattern, kBoxes};
    case IDC_RECENT_LIST:
        // Its bottom uses the same shares as the subject box's bottom, so the list and the boxes
        // end on one line at any height.
        return {kAll, kAll, kNone, kRecentBottom};
    case IDC_RECENT_USE:
    case IDC_RECENT_COPY:
    case IDC_RECENT_REMOVE:
    case IDC_RECENT_CLEAR_ALL:
        return Still(kAll, kRecentBottom);
    case IDC_LANGUAGE:
    case IDC_IGNORE_CASE:
    case IDC_IGNORE_WHITESPACE:
    case IDC_SEARCH:
    case IDC_EXACT_MATCH:
        return Still(kAll, kBoxes);
    case IDC_MATCH_TEXT:
        // The panes' tops follow the boxes and their bottoms the whole height. Growing by 100
        // moves a top by 70 and a bottom by 100, so the panes gain 30. Shrinking by 100 moves both
        // by 100, so they keep their height.
        return {kNone, kHalf, kBoxes, kAll};
    case IDC_GROUP_TEXT:
        // Each pane gets half the extra width: this one's left edge and the match pane's right
        // edge both move by half.
        return {kHalf, kAll, kBoxes, kAll};
    case IDC_MATCHES_LABEL:
    case IDC_MATCH_PREV:
    case IDC_MATCH_COUNTER:
    case IDC_MATCH_INDEX:
    case IDC_MATCH_LENGTH:
        return Still(kNone, kBoxes);
    case IDC_MATCH_NEXT:
    case IDC_GROUPS_LABEL:
    case IDC_GROUP_PREV:
    case IDC_GROUP_COUNTER:
    case IDC_GROUP_INDEX:
    case IDC_GROUP_LENGTH:
        // The match pane's >> button ends at x 226, the match pane's right edge, so it moves with
        // that edge's half share along with the group row's left side.
        return Still(kHalf, kBoxes);
    case IDC_GROUP_NEXT:
        // The group pane's >> button ends at x 451, the group pane's right edge, which moves by
        // the full extra width.
        return Still(kAll, kBoxes);
    case IDC_HIGHLIGHT_MATCHES:
        return Still(kNone, kAll);
    case IDC_LEGEND_MATCH_SELECTED:
    case IDC_LEGEND_MATCH_OTHER:
    case IDC_HIGHLIGHT_GROUPS:
        return Still(kHalf, kAll);
    case IDC_LEGEND_GROUP_SELECTED:
    case IDC_LEGEND_GROUP_OTHER:
    case IDC_LEGEND_GROUP_INACTIVE:
    case IDC_LINK_HELP:
    case IDC_LINK_DONATE:
        return Still(kAll, kAll);
    default:
        break;
    }
    // The labels: the left-hand ones by their boxes, the right-hand column as one.
    if (row.x < 280)
        return Still(kNone, row.y > 50 ? kPattern : kNone);
    return Still(kAll, row.y > 95 ? kBoxes : kNone);
}
