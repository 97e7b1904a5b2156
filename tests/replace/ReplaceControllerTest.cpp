// The Replace window's controller on its own, with a bare owner window.
#include "replace/ReplaceController.h"
#include "eval/Evaluation.h"
#include "eval/Replacement.h"
#include "library/LibraryRun.h"
#include "replace/WindowPlacement.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/resource.h>

// The address space this process takes now, in bytes.
rlim_t VirtualMemory()
{
    // Reads the VmSize line of /proc/self/status, given in kB, so the shift by 10 makes bytes;
    // gives 0 if the file or the line is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) << 10;
    return 0;
}

class ReplaceControllerTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The controller's widgets are found by object name through owner; owner and options are
        // declared first because replace is built from both.
        QWidget owner;
        // The controller writes the format and the first-only choice into options as the user
        // changes them, which the tests read back.
        WindowOptions options;
        ReplaceController replace{&owner, options};

        QString Shown() const
        {
            return owner.findChild<QPlainTextEdit*>(QStringLiteral("replaceResult"))->toPlainText();
        }
    };

private slots:
    void followsEachRunAndTheFormatAsTyped()
    {
        Fixture f;
        QVERIFY(!f.replace.Showing());
        f.replace.Open();
        QVERIFY(f.replace.Showing());
        // Before any run, the result box holds a prompt starting "Press Search".
        QVERIFY2(f.Shown().startsWith(QStringLiteral("Press Search")), qPrintable(f.Shown()));

        EvaluationRequest request;
        request.pattern = u"(\\w)(\\w*)";
        request.subject = u"ab cd\r\nef";
        f.replace.AfterEvaluation(std::make_shared<const EvaluationRequest>(request),
                                  WindowOptions::Library::Libstdcxx);
        QCOMPARE(f.Shown(), QStringLiteral("ab cd\nef")); // "$&", line breaks as the platform has them

        auto* format = f.owner.findChild<QLineEdit*>(QStringLiteral("replaceFormat"));
        format->selectAll();
        // "$2$1" swaps the two groups of each word: "ab" has (\w) = "a" and (\w*) = "b", giving
        // "ba"; each keystroke updates options and the result.
        QTest::keyClicks(format, QStringLiteral("$2$1"));
        QCOMPARE(f.options.replaceFormat, std::u16string(u"$2$1"));
        QCOMPARE(f.Shown(), QStringLiteral("ba dc\nfe"));

        // With first only, "ab" alone is replaced, and Request then carries the flag.
        f.owner.findChild<QCheckBox*>(QStringLiteral("replaceFirstOnly"))->click();
        QVERIFY(f.options.replaceFirstOnly);
        QCOMPARE(f.Shown(), QStringLiteral("ba cd\nef"));
        QVERIFY(f.replace.Request().firstOnly);
    }

    void anErrorShowsInPlaceOfTheText()
    {
        Fixture f;
        f.replace.Open();
        EvaluationRequest request;
        // "(" does not compile, so the library's message takes the place of the result.
        request.pattern = u"(";
        request.subject = u"a";
        f.replace.AfterEvaluation(std::make_shared<const EvaluationRequest>(request),
                                  WindowOptions::Library::Libstdcxx);
        QVERIFY2(f.Shown().contains(QStringLiteral("unmatched '('")), qPrintable(f.Shown()));
        QVERIFY(!f.owner.findChild<QWidget*>(QStringLiteral("replaceCopy"))->isEnabled()); // a note, not a result
    }

    // Memory running out is said as such, not as an error of the pattern,
    // whichever library replaces.
    void memoryRunningOutIsSaid_data()
    {
        QTest::addColumn<WindowOptions::Library>("library");
        QTest::addColumn<QByteArray>("engine"); // a script in place of the engine program; ENGINE runs the real one
        // The libstdc++ row has no script, and the test limits this process's own address space
        // instead; in the libc++ row, ulimit -v takes KiB, so 131072 holds the engine to 128 MiB,
        // and in the last row the script ends itself with SIGKILL.
        QTest::newRow("libstdc++") << WindowOptions::Library::Libstdcxx << QByteArray();
        // Under a limit of its own, low enough to be reached well within the window's two seconds.
        QTest::newRow("libc++") << WindowOptions::Library::Libcxx
                                << QByteArray("ulimit -v 131072\nexec \"$ENGINE\" \"$@\"\n");
        // As the system's out-of-memory killer ends it.
        QTest::newRow("libc++ killed") << WindowOptions::Library::Libcxx << QByteArray("kill -KILL $$\n");
    }
    void memoryRunningOutIsSaid()
    {
        QFETCH(WindowOptions::Library, library);
        QFETCH(QByteArray, engine);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("a sanitizer's shadow memory cannot be mapped under an address-space limit");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        QSKIP("a sanitizer's shadow memory cannot be mapped under an address-space limit");
#endif
#endif
        Fixture f;
        f.replace.Open();
        // Each match brings all the text after it: far more than memory.
        f.owner.findChild<QLineEdit*>(QStringLiteral("replaceFormat"))->setText(QStringLiteral("$'"));
        EvaluationRequest request;
        request.pattern = u"a";
        // 2 << 20 gives 2,097,152 a's; with "$'", the text after each match, every match brings
        // the rest, about 2.2 × 10^12 units in all.
        request.subject = std::u16string(std::size_t(2) << 20, u'a');
        // The current limit is saved so the guard can put it back, and unset both variables,
        // however the test ends, including an early return from a failed QVERIFY.
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
        QTemporaryDir dir;
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_AS, &before);
            qunsetenv("GLYPHWICK_ENGINE_LIBCXX");
            qunsetenv("ENGINE");
        });
        if (!engine.isEmpty()) {
            // The script stands in for the engine: ENGINE names the real program, which the ulimit
            // row execs, and the libc++ engine variable points at the script.
            const QString path = dir.filePath(QStringLiteral("engine"));
            QFile script(path);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n" + engine);
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            qputenv("ENGINE", QByteArray::fromStdString(LibcxxEngineProgram()));
            qputenv("GLYPHWICK_ENGINE_LIBCXX", path.toLocal8Bit());
        } else {
            rlimit limited = before;
            // Only the soft limit drops, to 64 MiB above the present address space; the hard limit
            // stays, so the guard can raise the soft one back.
            limited.rlim_cur = VirtualMemory() + (rlim_t(64) << 20);
            QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);
        }
        // Each row must end with the result box saying memory ran out, whether the limit hit this
        // process, a child under ulimit, or a child killed by SIGKILL.
        f.replace.AfterEvaluation(std::make_shared<const EvaluationRequest>(request), library);
        QVERIFY2(f.Shown().startsWith(QStringLiteral("Memory ran out")), qPrintable(f.Shown().left(300)));
    }

    // A screen of 1600 x 1000 and a window of 500 x 400 beside an owner of 700 x 600.
    void placesBesideWhereThereIsRoom_data()
    {
        QTest::addColumn<QPoint>("owner");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("placed");
        const QRect screen(0, 0, 1600, 1000);
        // With the owner at x 100 its right edge is 800, and 800 + 500 fits in 1600; at x 850 the
        // right edge is 1550 and leaves no room, so the window goes left, at 850 - 500 = 350.
        QTest::newRow("room on the right") << QPoint(100, 100) << screen << QPoint(800, 100);
        QTest::newRow("only on the left") << QPoint(850, 100) << screen << QPoint(350, 100);
        // At y 700 a window of height 400 would end at 1100, so its top moves up to 1000 - 400 =
        // 600.
        QTest::newRow("top kept on screen") << QPoint(850, 700) << screen << QPoint(350, 600);
        // At x 450 neither side has 500 free, so the window goes below, at the owner's bottom 600,
        // ending just at 1000.
        QTest::newRow("only below") << QPoint(450, 0) << screen << QPoint(450, 600);
        QTest::newRow("nowhere beside: below") << QPoint(0, 0) << QRect(0, 0, 800, 1000) << QPoint(0, 600);
        // On 800 x 700 no side has room, and y 300 puts the window's bottom on the screen's bottom
        // at 700.
        QTest::newRow("no room anywhere: least covered") << QPoint(50, 50) << QRect(0, 0, 800, 700) << QPoint(50, 300);
        // The owner's right edge is -800, and -800 + 500 = -300 stays inside a screen that ends at
        // 0.
        QTest::newRow("a screen not at the origin")
            << QPoint(-1500, 100) << QRect(-1600, 0, 1600, 1000) << QPoint(-800, 100);
    }

    void placesBesideWhereThereIsRoom()
    {
        QFETCH(QPoint, owner);
        QFETCH(QRect, screen);
        QFETCH(QPoint, placed);
        // PlaceBeside takes the owner's rectangle, the window's size and the screen, and gives the
        // window's top-left corner.
        QCOMPARE(PlaceBeside(QRect(owner, QSize(700, 600)), QSize(500, 400), screen), placed);
    }
};

QTEST_MAIN(ReplaceControllerTest)
#include "ReplaceControllerTest.moc"
