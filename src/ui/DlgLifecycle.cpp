// How the dialog starts and ends: the profile is read once at start, and
// every way out saves the recent list and the session first; a run still
// going is cancelled before the dialog goes.
#include "recent/ProfileFile.h"
#include "recent/Session.h"
#include "ui/CGlyphwickDlg.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

namespace {

std::string ProfilePath()
{
    // The settings class would read its file whole just to be asked its name;
    // a name beside it that nobody writes costs nothing, and follows any
    // folder set for the user's profiles.
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                          QStringLiteral("glyphwick-profile-folder"));
    const QString path = QFileInfo(probe.fileName()).path() + QLatin1Char('/') + QCoreApplication::applicationName() +
                         QStringLiteral(".conf");
    return QFile::encodeName(path).toStdString();
}

} // namespace

void CGlyphwickDlg::LoadProfile()
{
    auto profile = std::make_shared<const ProfileRead>(ReadProfile(ProfilePath()));
    LoadRecentExpressions(profile->values);
    m_storedSession = std::make_unique<Session>(ReadSession(profile->values));
    m_profileAtStart = std::move(profile);
    m_profileRead = true;
}

void CGlyphwickDlg::SaveProfile()
{
    const Session session = CurrentSession();
    const ProfileSaveResult result = ::SaveProfile(
        ProfilePath(),
        [&](ProfileValues& profile) {
            StoreRecentExpressions(profile, *m_recent);
            StoreSession(profile, session);
        },
        std::chrono::seconds(2), m_profileAtStart.get());
    if (!result.saved)
        std::fprintf(stderr, "glyphwick: the profile was not saved: %s\n", result.problem.c_str());
}

void CGlyphwickDlg::OnClose()
{
    SaveProfile();
    if (EndAfterEvaluation(IDCANCEL))
        return;
    CDialogEx::OnClose();
}

void CGlyphwickDlg::OnOK()
{
    SaveProfile();
    if (EndAfterEvaluation(IDOK))
        return;
    CDialogEx::OnOK();
}

void CGlyphwickDlg::OnCancel()
{
    SaveProfile();
    if (EndAfterEvaluation(IDCANCEL))
        return;
    CDialogEx::OnCancel();
}
