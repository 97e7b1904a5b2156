// The dialog's result presentation: panes, counters, stepping, colouring and
// the reaction to edits.
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "results/HighlightPainter.h"
#include "results/Highlighting.h"
#include "results/ResultDisplay.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/Resource.h"

#include <future>
#include <system_error>
#include <utility>

namespace {

void Show(CCmdUI* cmdUI, bool visible)
{
    cmdUI->Show(visible);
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
    dialog.StepHighlighting();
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

HighlightOptions CGlyphwickDlg::CurrentHighlightOptions() const
{
    HighlightOptions options;
    options.matches = m_highlightMatchesCheck.GetCheck() == BST_CHECKED;
    options.groups = m_highlightGroupsCheck.GetCheck() == BST_CHECKED;
    const int grammar = m_languageCombo.GetCurSel();
    options.grammar = kGrammars[static_cast<std::size_t>(grammar >= 0 && grammar < 6 ? grammar : 0)].option;
    options.ignoreWhitespace = m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED;
    return options;
}

void CGlyphwickDlg::ResetHighlighting()
{
    m_painter->Reset();
}

void CGlyphwickDlg::HighlightMatches()
{
    m_painter->AddMatches(m_store, CurrentHighlightOptions());
}

void CGlyphwickDlg::HighlightGroups()
{
    m_painter->AddGroups(m_store, CurrentHighlightOptions());
}

// Colours only what the boxes show, so a refresh never starts from a reset.
void CGlyphwickDlg::RefreshHighlighting()
{
    m_painter->Refresh(m_store, CurrentHighlightOptions());
}

void CGlyphwickDlg::StepHighlighting()
{
    m_painter->Step(m_store);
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
        return ReadableOn(windowText, back) == windowText ? windowText : QColor(Qt::black);
    };
    switch (id) {
    case IDC_MATCH_COUNTER:
    case IDC_GROUP_COUNTER:
    case IDC_MATCH_INDEX:
    case IDC_MATCH_LENGTH:
    case IDC_GROUP_INDEX:
    case IDC_GROUP_LENGTH:
        return {m_store.m_currentMatch == -1 ? m_clrInfoTextNoMatch : m_clrInfoText, m_clrInfoBack};
    case IDC_LEGEND_MATCH_SELECTED:
        return {onMatchColour(m_clrMatchSelected), m_clrMatchSelected};
    case IDC_LEGEND_MATCH_OTHER:
        return {onMatchColour(m_clrMatchOther), m_clrMatchOther};
    case IDC_LEGEND_GROUP_SELECTED:
        return {TextColourOn(m_clrGroupSelected, window, pal), std::nullopt};
    case IDC_LEGEND_GROUP_OTHER:
        return {TextColourOn(m_clrGroupOther, window, pal), std::nullopt};
    case IDC_LEGEND_GROUP_INACTIVE:
        return {TextColourOn(m_clrGroupInactive, window, pal), std::nullopt};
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
    // With CR LF line breaks the box is compared without building its text.
    const auto lineBreaks = ResultOptions().lineBreaks;
    auto sameSubject = [&] {
        return lineBreaks == WindowOptions::LineBreaks::CrLf
                   ? m_subjectEdit.TextEquals(m_store.m_lastSubject)
                   : SubjectWithLineBreaks(m_subjectEdit.GetWindowText(), lineBreaks) == m_store.m_lastSubject;
    };
    if (pattern == m_store.m_lastPattern && sameSubject()) {
        // Colours sit in the layout and do not move with the text: put the
        // parentheses back on their characters.
        m_painter->PatternEdited(m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED);
        return;
    }
    // A large result and its colour ranges take a while to free: give them to
    // another thread, so the keystroke that discarded them answers at once.
    std::unique_ptr<SubjectHighlightLayout> ranges = m_painter->Release();
    MatchResultStore discarded = std::exchange(m_store, MatchResultStore());
    m_store.m_exactMode = discarded.m_exactMode;
    try {
        m_freeing = std::async(std::launch::async, [gone = std::move(discarded), ranges = std::move(ranges)]() mutable {
            MatchResultStore freed = std::move(gone);
            ranges.reset();
        });
    } catch (const std::system_error&) {
        // No thread to be had: they are freed here instead.
    }
    UpdateCounters();
    UpdateResultPanes();
}
