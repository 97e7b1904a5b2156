#include "SignalClose.h"

#include "ui/CGlyphwickDlg.h"

#include <QApplication>
#include <QMessageBox>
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

// A question's own event loop would otherwise keep the program alive until
// someone answers it, and a late Yes would act on a list already saved.
void AnswerQuestionsNo()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            box->reject();
}

} // namespace

void CloseOnSignals(CGlyphwickDlg& dialog)
{
    if (g_signalSocket[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, &dialog);
    QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog] {
        char byte;
        [[maybe_unused]] auto got = ::read(g_signalSocket[1], &byte, 1);
        dialog.SetUnattended();
        AnswerQuestionsNo();
        dialog.close();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
