// The Replace window's controller on its own, with a bare owner window.
#include "replace/ReplaceController.h"
#include "eval/Evaluation.h"
#include "eval/Replacement.h"
#include "replace/WindowPlacement.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

class ReplaceControllerTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QWidget owner;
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
        QVERIFY2(f.Shown().startsWith(QStringLiteral("Press Search")), qPrintable(f.Shown()));

        EvaluationRequest request;
        request.pattern = u"(\\w)(\\w*)";
        request.subject = u"ab cd\r\nef";
        f.replace.AfterEvaluation(request, WindowOptions::Library::Libstdcxx);
        QCOMPARE(f.Shown(), QStringLiteral("ab cd\nef")); // "$&", line breaks as the platform has them

        auto* format = f.owner.findChild<QLineEdit*>(QStringLiteral("replaceFormat"));
        format->selectAll();
        QTest::keyClicks(format, QStringLiteral("$2$1"));
        QCOMPARE(f.options.replaceFormat, std::u16string(u"$2$1"));
        QCOMPARE(f.Shown(), QStringLiteral("ba dc\nfe"));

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
        request.pattern = u"(";
        request.subject = u"a";
        f.replace.AfterEvaluation(request, WindowOptions::Library::Libstdcxx);
        QVERIFY2(f.Shown().contains(QStringLiteral("unmatched '('")), qPrintable(f.Shown()));
        QVERIFY(!f.owner.findChild<QWidget*>(QStringLiteral("replaceCopy"))->isEnabled()); // a note, not a result
    }

    // A screen of 1600 x 1000 and a window of 500 x 400 beside an owner of 700 x 600.
    void placesBesideWhereThereIsRoom_data()
    {
        QTest::addColumn<QPoint>("owner");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("placed");
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("room on the right") << QPoint(100, 100) << screen << QPoint(800, 100);
        QTest::newRow("only on the left") << QPoint(850, 100) << screen << QPoint(350, 100);
        QTest::newRow("top kept on screen") << QPoint(850, 700) << screen << QPoint(350, 600);
        QTest::newRow("only below") << QPoint(450, 0) << screen << QPoint(450, 600);
        QTest::newRow("nowhere beside: below") << QPoint(0, 0) << QRect(0, 0, 800, 1000) << QPoint(0, 600);
        QTest::newRow("no room anywhere: least covered") << QPoint(50, 50) << QRect(0, 0, 800, 700) << QPoint(50, 300);
        QTest::newRow("a screen not at the origin")
            << QPoint(-1500, 100) << QRect(-1600, 0, 1600, 1000) << QPoint(-800, 100);
    }

    void placesBesideWhereThereIsRoom()
    {
        QFETCH(QPoint, owner);
        QFETCH(QRect, screen);
        QFETCH(QPoint, placed);
        QCOMPARE(PlaceBeside(QRect(owner, QSize(700, 600)), QSize(500, 400), screen), placed);
    }
};

QTEST_MAIN(ReplaceControllerTest)
#include "ReplaceControllerTest.moc"
