#include "CGlyphwickApp.h"

#include "ui/CGlyphwickDlg.h"

#include <QFileInfo>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalSocket[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalSocket[0], &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP close the dialog the ordinary way, so nothing of
// the session is lost.
void CloseOnSignals(CGlyphwickDlg& dialog)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, &dialog);
    QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog] {
        char byte;
        [[maybe_unused]] auto got = ::read(g_signalSocket[1], &byte, 1);
        dialog.close();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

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
    connect(this, &QGuiApplication::commitDataRequest, &dialog,
            [&dialog](QSessionManager&) { dialog.SaveRecentExpressions(); });
    dialog.DoModal();
    return 0;
}
