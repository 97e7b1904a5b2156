#include "SignalClose.h"

#include "ui/CGlyphwickDlg.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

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

// A secondary window's own event loop (a question, Go to Match, a file
// dialog, a menu) would otherwise keep the program alive until someone
// answers it, and a late Yes would act on a list already saved. A dialog is
// answered No or Cancel; any other window is closed.
void EndWindow(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

// Once the program is ending, every secondary window ends as it shows,
// including those that code still running opens after the first have gone.
class WindowEnder : public QObject {
public:
    explicit WindowEnder(QWidget* main) : QObject(main), m_main(main)
    {
        setObjectName(QString::fromLatin1(kName));
        qApp->installEventFilter(this);
    }

    // The one of a main window, made on first use.
    static WindowEnder& Of(QWidget& main)
    {
        if (QObject* made = main.findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
            return *static_cast<WindowEnder*>(made);
        return *new WindowEnder(&main);
    }

    void EndAll()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != m_main && window->isVisible())
                EndWindow(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && widget != m_main)
                // After the show, so that a dialog's exec has its loop to end.
                QTimer::singleShot(0, widget, [widget] { EndWindow(widget); });
        }
        return false;
    }

private:
    static constexpr char kName[] = "glyphwickWindowEnder";
    QWidget* m_main;
};

} // namespace

void EndProgram(CGlyphwickDlg& dialog)
{
    dialog.SetUnattended();
    WindowEnder::Of(dialog).EndAll();
    dialog.close();
}

void CloseOnSignals(CGlyphwickDlg& dialog)
{
    if (g_signalSocket[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, &dialog);
    QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog] {
        char byte;
        [[maybe_unused]] auto got = ::read(g_signalSocket[1], &byte, 1);
        EndProgram(dialog);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
