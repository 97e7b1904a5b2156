// The Replace window's controller on its own, with a bare owner window.
#include "replace/ReplaceController.h"
#include "eval/Evaluation.h"
#include "eval/Replacement.h"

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
};

QTEST_MAIN(ReplaceControllerTest)
#include "ReplaceControllerTest.moc"
