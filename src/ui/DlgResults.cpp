// The dialog's result presentation: panes, counters, stepping, colouring and
// the reaction to edits.
#include "eval/RegexTables.h"
#include "matches/MatchesWindow.h"
#include "results/HighlightPainter.h"
#include "results/ResultDisplay.h"
#include "results/ShownResult.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/Resource.h"

#include <utility>

namespace {

void Show(CCmdUI* cmdUI, bool visible)
{
    cmdUI->Show(visible);
}

// Enabled state is applied only to a visible control; a hidden one keeps whatever enabled state it
// last had.
void ShowAndEnable(CCmdUI* cmdUI, ButtonState state)
{
    Show(cmdUI, state.visible);
    if (state.visible)
        cmdUI->Enable(state.enabled);
}

// An absent text leaves the control's current text in place, so only the fields that
// ComputeResultTexts fills are changed.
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
    // The texts are recomputed from the store on every call. UpdateResultPanes computes them
    // again, so ShowCurrent computes them twice.
    const ResultTexts texts = ComputeResultTexts(Store());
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
    const ResultTexts texts = ComputeResultTexts(Store());
    SetIf(m_matchPane, texts.matchPane);
    SetIf(m_groupPane, texts.groupPane);
}

namespace {

// What the idle refresh reads the result controls' states from.
struct StateSources {
    // The store-derived flags for the counters and for the four stepping buttons.
    ControlStates results;
    // Read from the match highlight check box; the two match legends are shown only while it is
    // checked.
    bool matchesHighlighted;
    bool groupsHighlighted;
};

// Visibility and enabled state go together: a shown control is enabled and a hidden one is
// disabled.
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

// The store-derived states are recomputed for every query, then the table is searched linearly. An
// identifier not in the table comes back shown and enabled. For example, IDC_GROUP_PREV returns
// the store's groupPrev unchanged, while IDC_LEGEND_GROUP_OTHER gives {true, true} only when group
// highlighting is checked.
ButtonState CGlyphwickDlg::ResultControlState(int id) const
{
    const StateSources sources{ComputeControlStates(Store()), m_highlightMatchesCheck.GetCheck() == BST_CHECKED,
                               m_highlightGroupsCheck.GetCheck() == BST_CHECKED};
    for (const auto& [controlId, stateOf] : kControlStates)
        if (controlId == id)
            return stateOf(sources);
    return Shown(true);
}

void CGlyphwickDlg::OnUpdateResultControl(CCmdUI* cmdUI)
{
    // The command's m_nID selects the row of the state table that decides visibility and enabling.
    ShowAndEnable(cmdUI, ResultControlState(cmdUI->m_nID));
}

void CGlyphwickDlg::ShowCurrent()
{
    UpdateCounters();
    UpdateResultPanes();
    // The matches window follows the new current match after the counters and panes have been
    // rewritten.
    m_matches->Follow();
}

void CGlyphwickDlg::OnBnClickedMatchNext()
{
    // The display is redrawn only when StepMatch reports that the step was taken; otherwise
    // nothing changes on screen.
    if (m_result->StepMatch(+1))
        ShowCurrent();
}
void CGlyphwickDlg::OnBnClickedMatchPrev()
{
    if (m_result->StepMatch(-1))
        ShowCurrent();
}
void CGlyphwickDlg::OnBnClickedGroupNext()
{
    // Same pattern for groups: a step that StepGroup refuses leaves the display as it is.
    if (m_result->StepGroup(+1))
        ShowCurrent();
}
void CGlyphwickDlg::OnBnClickedGroupPrev()
{
    if (m_result->StepGroup(-1))
        ShowCurrent();
}

HighlightOptions CGlyphwickDlg::CurrentHighlightOptions() const
{
    HighlightOptions options;
    options.matches = m_highlightMatchesCheck.GetCheck() == BST_CHECKED;
    options.groups = m_highlightGroupsCheck.GetCheck() == BST_CHECKED;
    const int grammar = m_languageCombo.GetCurSel();
    // A selection outside the first six entries falls back to the first grammar's option. For
    // example, -1 when the combo has no selection gives kGrammars[0].
    options.grammar = kGrammars[static_cast<std::size_t>(grammar >= 0 && grammar < 6 ? grammar : 0)].option;
    options.ignoreWhitespace = m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED;
    return options;
}

void CGlyphwickDlg::ResetHighlighting()
{
    m_result->ResetColours();
}

void CGlyphwickDlg::HighlightMatches()
{
    m_result->AddMatchColours(CurrentHighlightOptions());
}

void CGlyphwickDlg::HighlightGroups()
{
    m_result->AddGroupColours(CurrentHighlightOptions());
}

void CGlyphwickDlg::RefreshHighlighting()
{
    // Recolour gets the current check boxes, grammar and whitespace setting, so a change to any of
    // them is reflected on the next refresh.
    m_result->Recolour(CurrentHighlightOptions());
}

void CGlyphwickDlg::OnBnClickedHighlight()
{
    RefreshHighlighting();
}

// On a dark desktop the colours are moved until they read on what
// lies under them; the legends' own text keeps the desktop's colour where it reads.
ControlColours CGlyphwickDlg::OnCtlColor(int id)
{
    const QPalette pal = palette();
    const QColor window = pal.color(QPalette::Window);
    const QColor windowText = pal.color(QPalette::WindowText);
    // Text that does not read on a match colour goes dark, as inside a match.
    auto onMatchColour = [&](const QColor& back) {
        // ReadableOn decides whether the desktop's text colour reads on back. If it does, that
        // colour is kept; otherwise black is used, whatever other colour ReadableOn proposed.
        return ReadableOn(windowText, back) == windowText ? windowText : QColor(Qt::black);
    };
    switch (id) {
    case IDC_MATCH_COUNTER:
    case IDC_GROUP_COUNTER:
    case IDC_MATCH_INDEX:
    case IDC_MATCH_LENGTH:
    case IDC_GROUP_INDEX:
    case IDC_GROUP_LENGTH:
        // The six info fields share one background. Their text takes the no-match colour while the
        // current match index is -1, and UpdateCounters repaints them so this is re-read after
        // each change.
        return {Store().m_currentMatch == -1 ? m_clrInfoTextNoMatch : m_clrInfoText, m_clrInfoBack};
    case IDC_LEGEND_MATCH_SELECTED:
        return {onMatchColour(m_clrMatchSelected), m_clrMatchSelected};
    case IDC_LEGEND_MATCH_OTHER:
        return {onMatchColour(m_clrMatchOther), m_clrMatchOther};
    case IDC_LEGEND_GROUP_SELECTED:
        // Group legends paint no background of their own (nullopt). Their text colour comes from
        // TextColourOn, judged against the window colour.
        return {TextColourOn(m_clrGroupSelected, window, pal), std::nullopt};
    case IDC_LEGEND_GROUP_OTHER:
        return {TextColourOn(m_clrGroupOther, window, pal), std::nullopt};
    case IDC_LEGEND_GROUP_INACTIVE:
        return {TextColourOn(m_clrGroupInactive, window, pal), std::nullopt};
    default:
        // Any other identifier gets default colours.
        return {};
    }
}

void CGlyphwickDlg::OnEnChangeInput()
{
    // A message about the last run (an error, "Please enter a string.") goes
    // with an edit as a result does.
    const bool message = Store().m_currentMatch == -1 && !m_matchPane.GetWindowText().empty();
    // Edited is always evaluated first, so the result learns of the edit even when the leftover
    // message alone would trigger the refresh. It also receives the ignore-whitespace setting.
    if (m_result->Edited(m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED) || message) {
        ShowCurrent();
        // Forgetting the run with an empty summary clears the status summary, makes the status bar
        // show the current options again, and turns the comparison off.
        ForgetShownRun(u"");
    }
}
