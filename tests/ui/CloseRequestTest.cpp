// Close requests delivered by a real window manager while a run is on; run
// through with-window-manager.sh.
#include "ChildProcesses.h"
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "app/WindowLoss.h"
#include "eval/EvaluationProgress.h"
#include "ui/Resource.h"

#include <QDir>
#include <QFile>

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Nested stars with no "b" in the subject make the engine backtrack through a very large number of
// splits, so the run lasts long enough for a close request to arrive.
const QString kCatastrophicPattern = QStringLiteral("(a*)*b");

// A visible EvaluationProgress top-level window is the sign that a run is under way.
bool ProgressShown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<EvaluationProgress*>(window) && window->isVisible())
            return true;
    return false;
}

QString WindowId(QWidget* window)
{
    // Window ids are given in hex with a 0x prefix, the form wmctrl -i and xdotool take.
    return QStringLiteral("0x%1").arg(window->winId(), 0, 16);
}

} // namespace

class CloseRequestTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X server with a window manager (run through with-window-manager.sh)");
    }

    void init()
    {
        // Each function gets a new folder, replacing the last one, so the recent-list check sees
        // only this function's run.
        m_profile = std::make_unique<TemporaryProfile>();
        QVERIFY(m_profile->isValid());
    }

    void aCloseRequestDuringARunEndsTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments"); // %1 stands for the main window's id
        QTest::newRow("window manager's close (close box, window menu)")
            << QStringLiteral("wmctrl") << QStringList{"-i", "-c", "%1"};
        QTest::newRow("Alt+F4") << QStringLiteral("xdotool")
                                << QStringList{"windowactivate", "--sync", "%1", "key", "--clearmodifiers", "alt+F4"};
    }

    void aCloseRequestDuringARunEndsTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        DialogDriver d;
        // A window manager on a loaded machine can take longer than QtTest's 5 s to map a window.
        QVERIFY(QTest::qWaitForWindowExposed(&d.dialog(), 30000));
        d.Retype("IDC_PATTERN_EDIT", kCatastrophicPattern);
        d.Retype("IDC_SUBJECT_EDIT", QString(32, QChar(u'a')));

        QElapsedTimer clock;
        qint64 requestedAt = -1;
        QString failure;
        auto* poll = new QTimer(this);
        // The timer fires while the dialog processes events during the run. The first tick that
        // finds the progress window starts the tool once. After that, ticks only watch for 15 s
        // passing without an end.
        connect(poll, &QTimer::timeout, this, [&, poll] {
            if (requestedAt >= 0) {
                if (clock.elapsed() - requestedAt > 15000) {
                    failure = QStringLiteral("the close request went unheard");
                    d.dialog().close(); // end the test rather than the run's minutes
                    poll->stop();
                }
                return;
            }
            if (!ProgressShown())
                return;
            for (QString& argument : arguments)
                argument.replace(QStringLiteral("%1"), WindowId(&d.dialog()));
            requestedAt = clock.elapsed();
            if (!QProcess::startDetached(program, arguments))
                failure = QStringLiteral("%1 could not be started").arg(program);
        });
        poll->start(50);
        clock.start();
        d.Click("IDC_SEARCH");
        // Click returns only once the run and the dialog have ended, so this is the end time
        // compared against the request.
        const qint64 endedAt = clock.elapsed();
        delete poll;

        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(requestedAt >= 0);
        QVERIFY(!d.dialog().isVisible());
        // A close request ends the dialog as Escape does, with IDCANCEL.
        QCOMPARE(d.dialog().result(), int(IDCANCEL));
        QVERIFY(!ProgressShown());
        QSettings profile;
        // The pattern joins the recent list, saved with a trailing line feed, even though the run
        // was cut short.
        QCOMPARE(profile.value(QStringLiteral("AppData/RecentExpressions")).toString(), kCatastrophicPattern + "\n");
        // Generous for a loaded machine; the request itself travels through two processes.
        QVERIFY2(endedAt - requestedAt < 3000, qPrintable(QString::number(endedAt - requestedAt)));
    }

    // Another client destroys the main window while the libc++ engine
    // program runs: the run ends, the list is saved and the dialog ends.
    void anotherClientDestroyingTheWindowEndsTheProgram()
    {
        DialogDriver d;
        // WindowLoss is attached to the dialog for the whole function, before the window is
        // destroyed.
        const WindowLoss loss(d.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(&d.dialog(), 30000));
        d.dialog().OnOptionCommand(ID_LIBRARY_LIBCXX);
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral(".*x"));
        // setPlainText fills the box at once, since typing 20000 characters would take too long.
        d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->setPlainText(QString(20000, QChar(u'a'))); // seconds on libc++

        bool destroyed = false;
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            if (destroyed || !ProgressShown())
                return;
            QTest::qWait(200); // the engine program is running by now
            destroyed = DestroyFromAnotherClient(d.dialog().internalWinId());
            poll->stop();
        });
        // If the dialog has not ended after 20 s, this closes it. A timer that is no longer active
        // afterwards means the program needed that push.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, this, [&] { d.dialog().close(); });
        giveUp.start(20000);
        poll->start(50);
        d.Click("IDC_SEARCH");
        QTRY_VERIFY_WITH_TIMEOUT(!d.dialog().isVisible(), 10000);
        const bool gaveUp = !giveUp.isActive();
        delete poll;

        QVERIFY(destroyed);
        QVERIFY2(!gaveUp, "the program went on without its window");
        // No engine program may be left running once the dialog has ended.
        QCOMPARE(ChildProcesses(), 0);
        QSettings profile;
        QCOMPARE(profile.value(QStringLiteral("AppData/RecentExpressions")).toString(), QStringLiteral(".*x\n"));
    }

private:
    static bool DestroyFromAnotherClient(WId window)
    {
        // A separate connection makes the destroy come from another client, not from the dialog's
        // own connection.
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(other)) {
            xcb_disconnect(other);
            return false;
        }
        xcb_destroy_window(other, static_cast<xcb_window_t>(window));
        // A round trip: the server has done the request before this returns.
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
        const bool sent = !xcb_connection_has_error(other);
        xcb_disconnect(other);
        return sent;
    }

    std::unique_ptr<TemporaryProfile> m_profile;
};

QTEST_MAIN(CloseRequestTest)
#include "CloseRequestTest.moc"
