// The dialog's side of the pattern explained: the guide reads the pattern box
// with the grammar, options and library the next run would use.
#include "eval/RegexTables.h"
#include "explain/PatternGuide.h"
#include "options/WindowOptions.h"
#include "ui/CGlyphwickDlg.h"

#include <QAbstractButton>
#include <QComboBox>

// Called once to build the guide; the lambda handed to it reads the grammar list, the case box,
// the whitespace box and the library option again on each call, so the guide always gets the
// settings as the window stands at that moment.
void CGlyphwickDlg::CreatePatternGuide()
{
    m_guide = std::make_unique<PatternGuide>(this, m_patternEdit, [this] {
        PatternSettings settings;
        const int grammar = m_languageCombo.GetCurSel();
        // GetCurSel returns -1 when nothing is selected, and that falls back to the first grammar:
        // -1 gives index 0.
        settings.flags = kGrammars[static_cast<std::size_t>(grammar < 0 ? 0 : grammar)].option;
        if (m_ignoreCaseCheck.GetCheck() == BST_CHECKED)
            settings.flags |= std::regex_constants::icase;
        settings.ignoreWhitespace = m_ignoreWhitespaceCheck.GetCheck() == BST_CHECKED;
        settings.library =
            m_options->library == WindowOptions::Library::Libcxx ? RegexLibrary::LibCxx : RegexLibrary::LibStdCxx;
        return settings;
    });
    for (CTabRichEditCtrl* box : {&m_patternEdit, &m_subjectEdit})
        m_guide->KeepShortcutFrom(box->widget());
    // Changing the grammar or toggling either box calls SettingsChanged, so the guide can ask for
    // the settings again through the lambda above. A control whose widget does not cast stays
    // unconnected.
    if (auto* combo = qobject_cast<QComboBox*>(m_languageCombo.widget()))
        connect(combo, &QComboBox::currentIndexChanged, m_guide.get(), &PatternGuide::SettingsChanged);
    for (CButton* check : {&m_ignoreCaseCheck, &m_ignoreWhitespaceCheck})
        if (auto* button = qobject_cast<QAbstractButton*>(check->widget()))
            connect(button, &QAbstractButton::toggled, m_guide.get(), &PatternGuide::SettingsChanged);
}

void CGlyphwickDlg::OnToolsExplainPattern()
{
    m_guide->OpenExplainWindow();
}

void CGlyphwickDlg::OnEvaluateGoToError()
{
    m_guide->GoToError();
}
