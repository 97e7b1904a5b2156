// Close requests delivered by a real window manager while a run is on; run
// through with-window-manager.sh.
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "eval/EvaluationProgress.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString kCatastrophicPattern = QStringLiteral("(a*)*b");

bool ProgressShown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<EvaluationProgress*>(window) && window->isVisible())
            return true;
    return false;
}

QString WindowId(QWidget* window)
{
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
        const qint64 endedAt = clock.elapsed();
        delete poll;

        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(requestedAt >= 0);
        QVERIFY(!d.dialog().isVisible());
        QCOMPARE(d.dialog().result(), int(IDCANCEL));
        QVERIFY(!ProgressShown());
        QSettings profile;
        QCOMPARE(profile.value(QStringLiteral("AppData/RecentExpressions")).toString(), kCatastrophicPattern + "\n");
        // Generous for a loaded machine; the request itself travels through two processes.
        QVERIFY2(endedAt - requestedAt < 3000, qPrintable(QString::number(endedAt - requestedAt)));
    }

private:
    std::unique_ptr<TemporaryProfile> m_profile;
};

QTEST_MAIN(CloseRequestTest)
#include "CloseRequestTest.moc"
