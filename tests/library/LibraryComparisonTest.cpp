// The comparison on its own: libstdc++ as the other library, in this process,
// so no engine program is needed.
#include "library/LibraryComparison.h"
#include "eval/Evaluation.h"
#include "library/CompareWindow.h"
#include "platform/Controls.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

class LibraryComparisonTest : public QObject {
    Q_OBJECT

    struct Run {
        EvaluationRequest request;
        MatchResultStore store;
        EvaluationResult result;
        // The members are set up in declaration order before the body runs, so store already
        // exists when Evaluate fills it and result is ready before any test reads it.
        explicit Run(const std::u16string& pattern, const std::u16string& subject)
        {
            request.pattern = pattern;
            request.subject = subject;
            result = Evaluate(request, store);
        }
    };

private slots:
    void saysWhetherTheOtherLibraryAgrees_data()
    {
        QTest::addColumn<int>("dropped"); // matches left out of what is on show
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("differs");
        QTest::newRow("same result") << 0 << "libstdc++ agrees" << false;
        QTest::newRow("a match fewer") << 1 << "libstdc++ differs: 3 matches against 2" << true;
    }

    void saysWhetherTheOtherLibraryAgrees()
    {
        QFETCH(int, dropped);
        QFETCH(QString, status);
        QFETCH(bool, differs);
        std::vector<ComparisonStatus> shown;
        // The callback keeps every status the comparison reports. The first is there as soon as
        // Start returns, and the verdict comes later, which is why the size is awaited with
        // QTRY_COMPARE.
        LibraryComparison comparison([&](const ComparisonStatus& s) { shown.push_back(s); });
        Run run(u"a+", u"a aa aaa");
        QCOMPARE(run.store.MatchCount(), 3);
        MatchResultStore onShow;
        // The pattern and subject are copied across so onShow describes the same run as the store
        // its matches come from.
        onShow.m_lastPattern = run.store.m_lastPattern;
        onShow.m_lastSubject = run.store.m_lastSubject;
        // "a+" over "a aa aaa" gives 3 matches, and this copies the first 3 - dropped of them.
        // With dropped = 1 the shown side holds 2 against the other library's 3, which gives the
        // "3 matches against 2" row.
        for (std::int32_t m = 0; m < run.store.MatchCount() - dropped; ++m) {
            const auto match = run.store.Match(m);
            onShow.AppendMatch(match.text, match.position, {}, {}, {});
        }
        comparison.Start(run.request, run.result, onShow, WindowOptions::Library::Libcxx, nullptr);
        QCOMPARE(ToQString(shown.front().text), QStringLiteral("libstdc++: comparing\u2026"));
        QTRY_COMPARE(shown.size(), std::size_t(2));
        QCOMPARE(ToQString(shown.back().text), status);
        QCOMPARE(shown.back().differs, differs);

        QWidget parent;
        comparison.ShowWindow(&parent);
        auto* window = parent.findChild<QDialog*>(QStringLiteral("compareWindow"));
        QVERIFY(window);
        // In both data rows the table must have 3 rows, so a match missing on one side still gets
        // its own row.
        QCOMPARE(window->findChild<QTableWidget*>(QStringLiteral("compareTable"))->rowCount(), 3);
        const QString words = window->findChild<QLabel*>(QStringLiteral("compareDifferences"))->text();
        QCOMPARE(words.startsWith(QStringLiteral("The two libraries agree")), !differs);
    }

    void aNewRunOrSwitchingOffDropsTheLastAnswer()
    {
        std::vector<ComparisonStatus> shown;
        LibraryComparison comparison([&](const ComparisonStatus& s) { shown.push_back(s); });
        Run run(u"a", u"aaa");
        comparison.Start(run.request, run.result, run.store, WindowOptions::Library::Libcxx, nullptr);
        // Off comes before any answer can arrive. The status must be empty at once and still empty
        // after 100 ms, and ShowWindow must then open no dialog.
        comparison.Off();
        QCOMPARE(shown.back(), ComparisonStatus{});
        QTest::qWait(100); // an answer that comes now is for a comparison gone
        QCOMPARE(shown.back(), ComparisonStatus{});
        QWidget parent;
        comparison.ShowWindow(&parent);
        QVERIFY(!parent.findChild<QDialog*>());
    }

    // No text is cut off without a way to see it whole: each cell fits its
    // column (a scroll bar takes what the window cannot), and a text cut
    // short at its length shows whole in its tooltip.
    void compareWindowShowsEveryTextWhole()
    {
        const std::u16string subject = u"WX" + std::u16string(60, u'c') + u"atenateYZ";
        // Each report holds one match. This library's spans 0 to 8; the other library's spans 0 to
        // 69 of the 71-character subject (2 + 60 + 9), which is long enough that its cell must be
        // cut short.
        EngineReport mine{"libstdc++", "completed", "", {{{0, 8, true}, {{2, 6, true}}}}, u"", false, 0};
        EngineReport other{"libc++", "completed", "", {{{0, 69, true}, {{2, 60, true}}}}, u"", false, 0};
        CompareWindow window(mine, other, {"match 1"}, subject, nullptr);
        window.show();
        auto* table = window.findChild<QTableWidget*>(QStringLiteral("compareTable"));
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column) {
                const QTableWidgetItem* item = table->item(row, column);
                // The width a cell's text needs in its own font. Every column must be at least
                // that wide, so no cell is clipped.
                const int needed = QFontMetrics(item->font()).horizontalAdvance(item->text());
                QVERIFY2(table->columnWidth(column) >= needed, qPrintable(item->text()));
            }
        // Row 0, column 2 is the cut cell. Its text ends in an ellipsis, and its tooltip gives the
        // span followed by all 69 characters.
        const QTableWidgetItem* cut = table->item(0, 2);
        QVERIFY(cut->text().endsWith(QChar(u'\u2026')));
        QCOMPARE(cut->toolTip(), QStringLiteral("0 to 69   ") + ToQString(subject.substr(0, 69)));
        QVERIFY(table->item(0, 1)->toolTip().isEmpty()); // shown whole already
    }
};

// Q_OBJECT is declared in this .cpp, so the moc output is included here. QTEST_MAIN runs each
// private slot in turn.
QTEST_MAIN(LibraryComparisonTest)
#include "LibraryComparisonTest.moc"
