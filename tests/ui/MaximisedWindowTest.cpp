// The maximised state kept with the session, under a real window manager;
// run through with-window-manager.sh.
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include <QProcess>
#include <QScreen>

namespace {

QString WindowId(QWidget* window)
{
    return QStringLiteral("0x%1").arg(window->winId(), 0, 16);
}

bool Wm(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("wmctrl"), arguments) == 0;
}

} // namespace

class MaximisedWindowTest : public QObject {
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

    void maximisedComesBackAndLeavesToTheNormalPlace_data()
    {
        QTest::addColumn<bool>("byWindowManager");
        QTest::newRow("maximised by the window manager") << true;
        QTest::newRow("maximised by the program") << false;
    }

    // Maximised, closed as the window manager closes it, started again:
    // maximised again, and un-maximising gives back the size and place it
    // had before it was maximised, not the template's.
    void maximisedComesBackAndLeavesToTheNormalPlace()
    {
        QFETCH(bool, byWindowManager);
        QRect normal;
        {
            DialogDriver d;
            // A window manager on a loaded machine can take longer than QtTest's 5 s to map a window.
            QVERIFY(QTest::qWaitForWindowExposed(&d.dialog(), 30000));
            const QString id = WindowId(&d.dialog());
            const QRect wanted(QPoint(130, 110), d.dialog().TemplateSize() + QSize(120, 70));
            d.dialog().setGeometry(wanted);
            QTRY_COMPARE_WITH_TIMEOUT(d.dialog().size(), wanted.size(), 10000);
            QTest::qWait(200); // the window manager's answer to the move, if any
            normal = d.dialog().geometry();
            if (byWindowManager)
                QVERIFY(Wm({QStringLiteral("-i"), QStringLiteral("-r"), id, QStringLiteral("-b"),
                            QStringLiteral("add,maximized_vert,maximized_horz")}));
            else
                d.dialog().showMaximized();
            QTRY_VERIFY_WITH_TIMEOUT(d.dialog().isMaximized(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(d.dialog().width() > normal.width(), 10000);
            QVERIFY(Wm({QStringLiteral("-i"), QStringLiteral("-c"), id}));
            QTRY_VERIFY_WITH_TIMEOUT(!d.dialog().isVisible(), 10000);
        }
        DialogDriver d;
        QVERIFY(QTest::qWaitForWindowExposed(&d.dialog(), 30000));
        QTRY_VERIFY_WITH_TIMEOUT(d.dialog().isMaximized(), 10000);
        const QRect room = d.dialog().screen()->availableGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(d.dialog().frameGeometry().width() >= room.width() - 2, 10000);
        QVERIFY(Wm({QStringLiteral("-i"), QStringLiteral("-r"), WindowId(&d.dialog()), QStringLiteral("-b"),
                    QStringLiteral("remove,maximized_vert,maximized_horz")}));
        QTRY_VERIFY_WITH_TIMEOUT(!d.dialog().isMaximized(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(d.dialog().geometry(), normal, 10000);
    }

private:
    std::unique_ptr<TemporaryProfile> m_profile;
};

QTEST_MAIN(MaximisedWindowTest)
#include "MaximisedWindowTest.moc"
