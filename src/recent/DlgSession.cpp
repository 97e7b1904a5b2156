// The dialog's session: what the boxes and options held at the last way out.
#include "recent/Session.h"
#include "ui/CGlyphwickDlg.h"

namespace {

// Always yields a value, checked or not; SetChecked leaves a box untouched only when a stored
// session has no value for it.
std::optional<bool> Checked(const CButton& box)
{
    return box.GetCheck() == BST_CHECKED;
}

void SetChecked(CButton& box, const std::optional<bool>& checked)
{
    if (checked)
        box.SetCheck(*checked ? BST_CHECKED : BST_UNCHECKED);
}

} // namespace

Session CGlyphwickDlg::CurrentSession() const
{
    Session session;
    session.pattern = m_patternEdit.GetWindowText();
    session.subject = m_subjectEdit.GetWindowText();
    // With no selection the combo gives -1, and grammar is left unset rather than stored as -1.
    if (const int grammar = m_languageCombo.GetCurSel(); grammar >= 0)
        session.grammar = grammar;
    session.ignoreCase = Checked(m_ignoreCaseCheck);
    session.ignoreWhitespace = Checked(m_ignoreWhitespaceCheck);
    session.highlightMatches = Checked(m_highlightMatchesCheck);
    session.highlightGroups = Checked(m_highlightGroupsCheck);
    // Each registered extra adds what its save function returns, under its key.
    for (const SessionExtra& extra : m_sessionExtras)
        session.extras[extra.key] = extra.save();
    return session;
}

void CGlyphwickDlg::RestoreSession()
{
    if (!m_storedSession)
        return;
    // The stored session is moved out and reset first, so a second call returns at once.
    const Session stored = std::move(*m_storedSession);
    m_storedSession.reset();
    // Set as typed text would be, with nothing to undo and no result held.
    if (stored.pattern)
        m_patternEdit.SetWindowText(*stored.pattern);
    if (stored.subject)
        m_subjectEdit.SetWindowText(*stored.subject);
    if (stored.grammar)
        m_languageCombo.SetCurSel(*stored.grammar);
    SetChecked(m_ignoreCaseCheck, stored.ignoreCase);
    SetChecked(m_ignoreWhitespaceCheck, stored.ignoreWhitespace);
    SetChecked(m_highlightMatchesCheck, stored.highlightMatches);
    SetChecked(m_highlightGroupsCheck, stored.highlightGroups);
    // std::exchange empties m_pendingRestores as it is taken. Each queued restore runs only when
    // the stored session has its key.
    for (auto& [key, restore] : std::exchange(m_pendingRestores, {}))
        if (auto value = stored.extras.find(key); value != stored.extras.end())
            restore(value->second);
    // The extras are kept so that KeepInSession calls made after this point can restore themselves
    // straight away.
    m_storedExtras = stored.extras;
}

void CGlyphwickDlg::KeepInSession(std::string key, std::function<std::u16string()> save,
                                  std::function<void(const std::u16string&)> restore)
{
    // A key that IsSessionKey rejects is neither restored nor saved.
    if (!IsSessionKey(key))
        return;
    // Before the profile is read, or while a stored session still waits for RestoreSession, the
    // restore is queued. Otherwise it runs at once with the stored value, if there is one.
    if (m_storedSession || !m_profileRead) {
        m_pendingRestores[key] = std::move(restore);
    } else if (auto value = m_storedExtras.find(key); value != m_storedExtras.end()) {
        restore(value->second);
    }
    // save is registered whether or not a value was restored, so CurrentSession always writes this
    // key.
    m_sessionExtras.push_back({std::move(key), std::move(save)});
}
