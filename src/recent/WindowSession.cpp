/*
 * Moves the window's state between its controls and the profile file. Load reads the profile once,
 * gives its values to the recent list, and parses a Session that waits in m_stored until Restore
 * puts it into the controls. Save takes Current and writes it, together with the recent list,
 * through SaveProfile, passing along the profile read at start. Keep lets other parts register
 * extra settings. Their restore callback waits in m_pendingRestores until Restore runs, or runs at
 * once if Restore has already happened.
 */
#include "WindowSession.h"

#include "platform/Controls.h"
#include "platform/RichEdit.h"
#include "recent/ProfileFile.h"
#include "recent/RecentList.h"
#include "recent/Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

std::string ProfilePath()
{
    // The settings class would read its file whole just to be asked its name;
    // a name beside it that nobody writes costs nothing, and follows any
    // folder set for the user's profiles.
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                          QStringLiteral("glyphwick-profile-folder"));
    // The path is the folder of the probe's file name plus the application name with ".conf".
    // QFile::encodeName turns it into the local 8-bit file name.
    const QString path = QFileInfo(probe.fileName()).path() + QLatin1Char('/') + QCoreApplication::applicationName() +
                         QStringLiteral(".conf");
    return QFile::encodeName(path).toStdString();
}

std::optional<bool> Checked(const CButton& box)
{
    // Always returns a value: any state other than checked gives false.
    return box.GetCheck() == BST_CHECKED;
}

void SetChecked(CButton& box, const std::optional<bool>& checked)
{
    // An absent value leaves the box at its default.
    if (checked)
        box.SetCheck(*checked ? BST_CHECKED : BST_UNCHECKED);
}

} // namespace

WindowSession::WindowSession(const SessionControls& controls, RecentList& recent)
    : m_controls(controls), m_recent(recent)
{}

WindowSession::~WindowSession() = default;

void WindowSession::Load()
{
    // The read is kept in m_atStart so that Save can pass it to SaveProfile.
    auto profile = std::make_shared<const ProfileRead>(ReadProfile(ProfilePath()));
    m_recent.Load(profile->values);
    m_stored = std::make_unique<Session>(ReadSession(profile->values));
    m_atStart = std::move(profile);
    // m_read together with m_stored tells Keep three states apart: not yet loaded, loaded but not
    // restored, and restored.
    m_read = true;
}

ProfileSaveResult WindowSession::Save() const
{
    const Session session = Current();
    return SaveProfile(
        ProfilePath(),
        [&](ProfileValues& profile) {
            m_recent.Store(profile);
            StoreSession(profile, session);
        },
        std::chrono::seconds(2), m_atStart.get());
}

Session WindowSession::Current() const
{
    Session session;
    session.pattern = m_controls.pattern.GetWindowText();
    session.subject = m_controls.subject.GetWindowText();
    // With no selection (-1), grammar stays absent, and StoreSession then removes its key.
    if (const int grammar = m_controls.grammar.GetCurSel(); grammar >= 0)
        session.grammar = grammar;
    session.ignoreCase = Checked(m_controls.ignoreCase);
    session.ignoreWhitespace = Checked(m_controls.ignoreWhitespace);
    session.highlightMatches = Checked(m_controls.highlightMatches);
    session.highlightGroups = Checked(m_controls.highlightGroups);
    for (const Extra& extra : m_extras)
        session.extras[extra.key] = extra.save();
    return session;
}

void WindowSession::Restore()
{
    if (!m_stored)
        return;
    // The stored session is moved out and reset, so a second Restore does nothing and later Keep
    // calls restore at once.
    const Session stored = std::move(*m_stored);
    m_stored.reset();
    if (stored.pattern)
        m_controls.pattern.SetWindowText(*stored.pattern);
    if (stored.subject)
        m_controls.subject.SetWindowText(*stored.subject);
    if (stored.grammar)
        m_controls.grammar.SetCurSel(*stored.grammar);
    SetChecked(m_controls.ignoreCase, stored.ignoreCase);
    SetChecked(m_controls.ignoreWhitespace, stored.ignoreWhitespace);
    SetChecked(m_controls.highlightMatches, stored.highlightMatches);
    SetChecked(m_controls.highlightGroups, stored.highlightGroups);
    // exchange empties the waiting map, so each callback runs at most once. A key with no stored
    // value never has its callback called.
    for (auto& [key, restore] : std::exchange(m_pendingRestores, {}))
        if (auto value = stored.extras.find(key); value != stored.extras.end())
            restore(value->second);
    // These are kept so that Keep calls made after Restore can still restore.
    m_storedExtras = stored.extras;
}

void WindowSession::Keep(std::string key, std::function<std::u16string()> save,
                         std::function<void(const std::u16string&)> restore)
{
    // An invalid key is neither saved nor restored.
    if (!IsSessionKey(key))
        return;
    // A key registered twice replaces the waiting restore. At save, the later registration's text
    // wins, because Current writes the extras in order.
    if (m_stored || !m_read) {
        m_pendingRestores[key] = std::move(restore);
    } else if (auto value = m_storedExtras.find(key); value != m_storedExtras.end()) {
        restore(value->second);
    }
    m_extras.push_back({std::move(key), std::move(save)});
}
