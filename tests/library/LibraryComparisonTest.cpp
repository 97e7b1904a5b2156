// The comparison on its own: libstdc++ as the other library, in this process,
// so no engine program is needed.
#include "library/LibraryComparison.h"
#include "eval/Evaluation.h"
#include "platform/Controls.h"

#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

class LibraryComparisonTest : public QObject {
    Q_OBJECT

    struct Run {
        EvaluationRequest request;
        MatchResultStore store;
        EvaluationResult result;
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
        LibraryComparison comparison([&](const ComparisonStatus& s) { shown.push_back(s); });
        Run run(u"a+", u"a aa aaa");
        QCOMPARE(run.store.MatchCount(), 3);
        MatchResultStore onShow;
        onShow.m_lastPattern = run.store.m_lastPattern;
        onShow.m_lastSubject = run.store.m_lastSubject;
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
        comparison.Off();
        QCOMPARE(shown.back(), ComparisonStatus{});
        QTest::qWait(100); // an answer that comes now is for a comparison gone
        QCOMPARE(shown.back(), ComparisonStatus{});
        QWidget parent;
        comparison.ShowWindow(&parent);
        QVERIFY(!parent.findChild<QDialog*>());
    }
};

QTEST_MAIN(LibraryComparisonTest)
#include "LibraryComparisonTest.moc"
