// The dialog's result presentation: panes, counters, stepping, colouring and
// the reaction to edits.
#include "eval/Evaluation.h"
#include "results/Highlighting.h"
#include "results/ResultDisplay.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/Resource.h"

#include <utility>

namespace {

void Show(CCmdUI* cmdUI, bool visible)
{
    cmdUI->m_pOther->ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

void ShowAndEnable(CCmdUI* cmdUI, ButtonState state)
{
    Show(cmdUI, state.visible);
    if (state.visible)
        cmdUI->Enable(state.enabled);
}

void SetIf(CStatic& control, const std::optional<std::u16string>& text)
{
    if (text)
        control.SetWindowText(*text);
}

void SetIf(CRichEditCtrl& control, const std::optional<std::u16string>& text)
{
    if (text)
        control.SetWindowText(*text);
}

} // namespace

void CGlyphwickDlg::UpdateCounters()
{
    const ResultTexts texts = ComputeResultTexts(m_store);
    SetIf(m_matchCounterText, texts.matchCounter);
    SetIf(m_matchIndexText, texts.matchIndex);
    SetIf(m_matchLengthText, texts.matchLength);
    SetIf(m_groupCounterText, texts.groupCounter);
    SetIf(m_groupIndexText, texts.groupIndex);
    SetIf(m_groupLengthText, texts.groupLength);
    // Their colour follows whether a match is current.
    for (CStatic* field : {&m_matchCounterText, &m_matchIndexText, &m_matchLengthText, &m_groupCounterText,
                           &m_groupIndexText, &m_groupLengthText})
        if (field->widget())
            field->widget()->update();
}

void CGlyphwickDlg::UpdateResultPanes()
{
    const ResultTexts texts = ComputeResultTexts(m_store);
    SetIf(m_matchPane, texts.matchPane);
    SetIf(m_groupPane, texts.groupPane);
}

namespace {

// What the idle refresh reads the result controls' states from.
struct StateSources {
    ControlStates results;
    bool matchesHighlighted;
    bool groupsHighlighted;
};

ButtonState Shown(bool visible)
{
    return {visible, visible};
}

using StateOf = ButtonState (*)(const StateSources&);

// Each result control's state, by control identifier.
constexpr std::pair<int, StateOf> kControlStates[] = {
    {IDC_MATCH_COUNTER, [](const StateSources& s) { return Shown(s.results.matchCounterVisible); }},
    {IDC_MATCH_INDEX, [](const StateSources& s) { return Shown(s.results.matchIndexVisible); }},
    {IDC_MATCH_LENGTH, [](const StateSources& s) { return Shown(s.results.matchLengthVisible); }},
    {IDC_GROUP_COUNTER, [](const StateSources& s) { return Shown(s.results.groupCounterVisible); }},
    {IDC_GROUP_INDEX, [](const StateSources& s) { return Shown(s.results.groupIndexVisible); }},
    {IDC_GROUP_LENGTH, [](const StateSources& s) { return Shown(s.results.groupLengthVisible); }},
    {IDC_MATCH_NEXT, [](const StateSources& s) { return s.results.matchNext; }},
    {IDC_MATCH_PREV, [](const StateSources& s) { return s.results.matchPrev; }},
    {IDC_GROUP_NEXT, [](const StateSources& s) { return s.results.groupNext; }},
    {IDC_GROUP_PREV, [](const StateSources& s) { return s.results.groupPrev; }},
    {IDC_LEGEND_MATCH_SELECTED, [](const StateSources& s) { return Shown(s.matchesHighlighted); }},
    {IDC_LEGEND_MATCH_OTHER, [](const StateSources& s) { return Shown(s.matchesHighlighted); }},
    {IDC_LEGEND_GROUP_SELECTED, [](const StateSources& s) { return Shown(s.groupsHighlighted); }},
    {IDC_LEGEND_GROUP_OTHER, [](const StateSources& s) { return Shown(s.groupsHighlighted); }},
    {IDC_LEGEND_GROUP_INACTIVE, [](const StateSources& s) { return Shown(s.groupsHighlighted); }},
};

} // namespace

ButtonState CGlyphwickDlg::ResultControlState(int id) const
{
    const StateSources sources{ComputeControlStates(m_store), m_highlightMatchesCheck.GetCheck() == BST_CHECKED,
                               m_highlightGroupsCheck.GetCheck() == BST_CHECKED};
    for (const auto& [controlId, stateOf] : kControlStates)
        if (controlId == id)
            return stateOf(sources);
    return Shown(true);
}

void CGlyphwickDlg::OnUpdateResultControl(CCmdUI* cmdUI)
{
    ShowAndEnable(cmdUI, ResultControlState(cmdUI->m_nID));
}

namespace {

template <class Step> void StepAndRedraw(CGlyphwickDlg& dialog, MatchResultStore& store, Step step)
{
    if (!step(store))
        return;
    dialog.RefreshHighlighting();
    dialog.UpdateCounters();
    dialog.UpdateResultPanes();
}

} // namespace

void CGlyphwickDlg::OnBnClickedMatchNext()
{
    StepAndRedraw(*this, m_store, [](auto& s) { return StepMatch(s, +1); });
}
void CGlyphwickDlg::OnBnClickedMatchPrev()
{
    StepAndRedraw(*this, m_store, [](auto& s) { return StepMatch(s, -1); });
}
void CGlyphwickDlg::OnBnClickedGroupNext()
{
    StepAndRedraw(*this, m_store, [](auto& s) { return StepGroup(s, +1); });
}
void CGlyphwickDlg::OnBnClickedGroupPrev()
{
    StepAndRedraw(*this, m_store, [](auto& s) { return StepGroup(s, -1); });
}

QColor CGlyphwickDlg::RoleColour(int role) const
{
    switch (static_cast<HighlightRole>(role)) {
    case HighlightRole::MatchSelected:
        return m_clrMatchSelected;
    case HighlightRole::MatchOther:
        return m_clrMatchOther;
    case HighlightRole::GroupSelected:
        return m_clrGroupSelected;
    case HighlightRole::GroupOther:
        return m_clrGroupOther;
    case HighlightRole::GroupInactive:
        return m_clrGroupInactive;
    }
    return {};
}

void CGlyphwickDlg::PaintSubject(const SubjectHighlights& highlights)
{
    auto spans = [this](const std::vector<HighlightRange>& ranges) {
        std::vector<ColourSpan> out;
        out.reserve(ranges.size());
        for (const HighlightRange& r : FlattenRanges(ranges))
            out.push_back({r.start, r.end, RoleColour(static_cast<int>(r.role))});
        return out;
    };
    if (!highlights.matches.empty())
        m_subjectEdit.PaintSpans(ColourLayer::Background, spans(highlights.matches));
    if (!highlights.groups.empty())
        m_subjectEdit.PaintSpans(ColourLayer::Text, spans(highlights.groups));
}

void CGlyphwickDlg::ResetHighlighting()
{
    m_patternEdit.ClearColours();
    m_subjectEdit.ClearColours();
    m_subjectColoured = m_matchesShown = m_groupsShown = false;
    m_shownMatch = -1;
}

void CGlyphwickDlg::HighlightMatches()
{
    if (!m_highlightLayout)
        return;
    PaintSubject(m_highlightLayout->Paint(m_store.m_currentMatch, m_store.m_currentGroup, true, false));
    m_matchesShown = true;
}

void CGlyphwickDlg::HighlightGroups()
{
    if (!m_highlightLayout)
        return;
    PaintSubject(m_highlightLayout->Paint(m_store.m_currentMatch, m_store.m_currentGroup, false, true));
    m_groupsShown = true;
    HighlightPatternParentheses();
}

void CGlyphwickDlg::HighlightPatternParentheses()
{
    m_patternEdit.ClearColours();
    if (!m_groupsShown || m_store.m_currentGroup == -1)
        return;
    if (auto range = CurrentGroupParentheses(m_patternEdit.GetWindowText(), m_store.m_currentGroup))
        m_patternEdit.PaintSpans(ColourLayer::Text, {{range->first, range->second, m_clrGroupSelected}});
}

void CGlyphwickDlg::RefreshHighlighting()
{
    const bool matches = m_highlightMatchesCheck.GetCheck() == BST_CHECKED;
    const bool groups = m_highlightGroupsCheck.GetCheck() == BST_CHECKED;
    if (!m_highlightLayout && m_store.MatchCount() > 0)
        m_highlightLayout = std::make_unique<SubjectHighlightLayout>(m_store);

    // A step under the same options recolours only the places that change.
    if (m_subjectColoured && m_highlightLayout && matches == m_matchesShown && groups == m_groupsShown &&
        m_shownMatch != -1 && m_store.m_currentMatch != -1) {
        PaintSubject(
            m_highlightLayout->Changes(m_shownMatch, m_store.m_currentMatch, m_store.m_currentGroup, matches, groups));
        HighlightPatternParentheses();
    } else {
        ResetHighlighting();
        if (matches)
            HighlightMatches();
        if (groups)
            HighlightGroups();
        m_subjectColoured = m_highlightLayout != nullptr;
    }
    m_shownMatch = m_store.m_currentMatch;
}

void CGlyphwickDlg::OnBnClickedHighlight()
{
    RefreshHighlighting();
}

ControlColours CGlyphwickDlg::OnCtlColor(int id)
{
    switch (id) {
    case IDC_MATCH_COUNTER:
    case IDC_GROUP_COUNTER:
    case IDC_MATCH_INDEX:
    case IDC_MATCH_LENGTH:
    case IDC_GROUP_INDEX:
    case IDC_GROUP_LENGTH:
        return {m_store.m_currentMatch == -1 ? m_clrInfoTextNoMatch : m_clrInfoText, m_clrInfoBack};
    case IDC_LEGEND_MATCH_SELECTED:
        return {std::nullopt, m_clrMatchSelected};
    case IDC_LEGEND_MATCH_OTHER:
        return {std::nullopt, m_clrMatchOther};
    case IDC_LEGEND_GROUP_SELECTED:
        return {m_clrGroupSelected, std::nullopt};
    case IDC_LEGEND_GROUP_OTHER:
        return {m_clrGroupOther, std::nullopt};
    case IDC_LEGEND_GROUP_INACTIVE:
        return {m_clrGroupInactive, std::nullopt};
    default:
        return {};
    }
}

void CGlyphwickDlg::OnEnChangeInput()
{
    if (!m_store.HoldsResult())
        return;
    const std::u16string pattern =
        EvaluatedPattern(m_patternEdit.GetWindowText(), m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED);
    if (pattern == m_store.m_lastPattern && m_subjectEdit.GetWindowText() == m_store.m_lastSubject) {
        // Colours sit in the layout and do not move with the text: put the
        // parentheses back on their characters.
        HighlightPatternParentheses();
        return;
    }
    m_store.Discard();
    m_highlightLayout.reset();
    ResetHighlighting();
    UpdateCounters();
    UpdateResultPanes();
}
