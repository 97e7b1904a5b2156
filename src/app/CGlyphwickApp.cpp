/*
 * Names the application after its executable and runs the main dialog modally, with signals, loss
 * of the window and session-manager save requests each wired to end or save it.
 */
#include "CGlyphwickApp.h"

#include "SignalClose.h"
#include "WindowLoss.h"
#include "ui/CGlyphwickDlg.h"

#include <QFileInfo>
#include <QSessionManager>

CGlyphwickApp::CGlyphwickApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Glyphwick"));
    setApplicationName(QFileInfo(applicationFilePath()).completeBaseName());
    setApplicationVersion(QStringLiteral(GLYPHWICK_VERSION));
    setDesktopFileName(QStringLiteral("glyphwick"));
}

int CGlyphwickApp::InitInstance()
{
    CGlyphwickDlg dialog;
    CloseOnSignals(dialog);
    const WindowLoss windowLoss(dialog);
    // The session manager's request saves the profile as it stands, unattended, since nobody may
    // be there to answer.
    connect(this, &QGuiApplication::commitDataRequest, &dialog, [&dialog](QSessionManager&) {
        dialog.SetUnattended();
        dialog.SaveProfile();
    });
    dialog.DoModal();
    return 0;
}
