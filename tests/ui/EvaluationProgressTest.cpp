#include "DialogDriver.h"

#include "eval/EvaluationProgress.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

const QString kCatastrophicPattern = QStringLiteral("(a*)*b");
const QString kCatastrophicSubject(30, QChar(u'a'));
const QString kTooComplex = QStringLiteral("Error:\nregular expression error\n"
                                           "An attempted match failed because it was too complex.");

EvaluationProgress* ShownProgress()
{
    auto* window = qobject_cast<EvaluationProgress*>(QApplication::activeModalWidget());
    return window && window->isVisible() ? window : nullptr;
}

// Counts the progress windows shown, and the paints of one widget.
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* painted) : m_painted(painted) { qApp->installEventFilter(this); }
    int progressShown = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<EvaluationProgress*>(watched))
            ++progressShown;
        if (event->type() == QEvent::Paint && watched == m_painted)
            ++paints;
        return false;
    }

private:
    QWidget* m_painted;
};

} // namespace

class EvaluationProgressTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_profile = std::make_unique<QTemporaryDir>();
        QVERIFY(m_profile->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_profile->path());
    }

    void aLongRunShowsProgressAndCancelRestoresTheDialog()
    {
        DialogDriver d;
        d.Search(QStringLiteral("a"), QStringLiteral("aaa")); // a result to be replaced
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 3"));
        Watcher watcher(d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->viewport());

        QElapsedTimer clock;
        qint64 shownAt = -1, cancelledAt = -1;
        QString firstElapsed, laterElapsed;
        bool modal = false;
        WhileProgressShows([&](EvaluationProgress* progress) {
            shownAt = clock.elapsed();
            modal = QApplication::activeModalWidget() == progress && progress->parentWidget() == &d.dialog();
            QCOMPARE(progress->findChild<QLabel*>("evaluationStatus")->text(), QStringLiteral("Evaluating…"));
            firstElapsed = progress->findChild<QLabel*>("evaluationElapsed")->text();
            // The dialog beneath keeps painting.
            watcher.paints = 0;
            d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->viewport()->update();
            QTest::qWait(250);
            laterElapsed = progress->findChild<QLabel*>("evaluationElapsed")->text();
            cancelledAt = clock.elapsed();
            auto* cancel = progress->findChild<QPushButton*>("evaluationCancel");
            QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        });
        d.Retype("IDC_PATTERN_EDIT", kCatastrophicPattern);
        d.Retype("IDC_SUBJECT_EDIT", kCatastrophicSubject);
        clock.start();
        d.Click("IDC_SEARCH");
        const qint64 endedAt = clock.elapsed();

        QVERIFY2(shownAt >= kProgressDelay.count() - 10, qPrintable(QString::number(shownAt)));
        QVERIFY(modal);
        QVERIFY2(firstElapsed.startsWith(QStringLiteral("Time so far: 0.")), qPrintable(firstElapsed));
        QVERIFY2(laterElapsed != firstElapsed, qPrintable(laterElapsed));
        QVERIFY(watcher.paints > 0);
        // Generous, for loaded machines; the benchmark measures the real figure.
        QVERIFY2(endedAt - cancelledAt < 2000, qPrintable(QString::number(endedAt - cancelledAt)));

        QVERIFY(!ShownProgress());
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), kTooComplex);
        QCOMPARE(d.dialog().Store().MatchCount(), 0);
        QCOMPARE(d.dialog().Store().m_currentMatch, -1);
        QVERIFY(!d.Find<QListWidget>("IDC_RECENT_LIST")->findItems(kCatastrophicPattern, Qt::MatchExactly).isEmpty());
        QVERIFY(!d.Visible("IDC_MATCH_COUNTER"));

        // Responsive again: the next run works as ever.
        d.Search(QStringLiteral("b"), QStringLiteral("abcb"));
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 2"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("b"));
    }

    void escapeAndTheCloseBoxCancelToo_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close box") << false;
    }

    void escapeAndTheCloseBoxCancelToo()
    {
        QFETCH(bool, escape);
        DialogDriver d;
        WhileProgressShows([&](EvaluationProgress* progress) {
            if (escape)
                QTest::keyClick(progress, Qt::Key_Escape);
            else
                progress->close();
        });
        d.Retype("IDC_PATTERN_EDIT", kCatastrophicPattern);
        d.Retype("IDC_SUBJECT_EDIT", kCatastrophicSubject);
        d.Click("IDC_EXACT_MATCH");
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), kTooComplex);
        QVERIFY(!ShownProgress());
        QVERIFY(d.dialog().isVisible());
    }

    void quickRunsShowNoProgressAndTellTheirTime()
    {
        DialogDriver d;
        Watcher watcher(d.Find("IDC_MATCH_COUNTER"));
        const QRegularExpression time(QStringLiteral(" in [0-9]+\\.[0-9]+ (ms|s)$"));

        d.Search(QStringLiteral("a"), QStringLiteral("banana"));
        QString tip = d.Find("IDC_MATCH_COUNTER")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Search: 3 matches in ")) && time.match(tip).hasMatch(),
                 qPrintable(tip));

        d.Click("IDC_EXACT_MATCH");
        tip = d.Find("IDC_MATCH_COUNTER")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Exact Match: 0 matches in ")), qPrintable(tip));

        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("b(an)+a"));
        d.Click("IDC_EXACT_MATCH");
        tip = d.Find("IDC_MATCH_COUNTER")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Exact Match: 1 match in ")), qPrintable(tip));

        // A failed run leaves the last completed run's figure.
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("("));
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Find("IDC_MATCH_COUNTER")->toolTip(), tip);

        QCOMPARE(watcher.progressShown, 0);
    }

    // A signal or the session ending closes the dialog the ordinary way.
    void closingDuringARunStopsItAndKeepsTheList()
    {
        DialogDriver d;
        WhileProgressShows([&](EvaluationProgress*) { d.dialog().close(); });
        d.Retype("IDC_PATTERN_EDIT", kCatastrophicPattern);
        d.Retype("IDC_SUBJECT_EDIT", kCatastrophicSubject);
        QElapsedTimer clock;
        clock.start();
        d.Click("IDC_SEARCH");

        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!d.dialog().isVisible());
        QCOMPARE(d.dialog().result(), int(IDCANCEL));
        QVERIFY(!ShownProgress());
        QSettings profile;
        QCOMPARE(profile.value(QStringLiteral("AppData/RecentExpressions")).toString(), kCatastrophicPattern + "\n");
    }

private:
    // Acts once on the progress window when it shows; a run it fails to end
    // is cancelled after a while, so that a fault fails the test instead of hanging it.
    void WhileProgressShows(std::function<void(EvaluationProgress*)> act)
    {
        auto* poll = new QTimer(this);
        auto* giveUp = new QElapsedTimer;
        giveUp->start();
        connect(poll, &QTimer::timeout, this, [poll, giveUp, act = std::move(act), acted = false]() mutable {
            EvaluationProgress* progress = ShownProgress();
            if (!progress)
                return;
            if (!acted) {
                acted = true;
                act(progress);
            } else if (giveUp->elapsed() > 15000) {
                QWARN("the run did not end; cancelling it");
                progress->reject();
            }
            if (!ShownProgress() || giveUp->elapsed() > 15000) {
                poll->deleteLater();
                delete giveUp;
            }
        });
        poll->start(20);
    }

    std::unique_ptr<QTemporaryDir> m_profile;
};

QTEST_MAIN(EvaluationProgressTest)
#include "EvaluationProgressTest.moc"
