/*
 * Tests the progress window that appears while a long evaluation runs in the dialog. DialogDriver
 * drives the dialog, and a pattern that backtracks without end keeps each run going. A polling
 * timer acts on the progress window while the click that started the run is still being handled,
 * so the dialog is processing events during the run. Application-wide event filters count shows
 * and paints, watch every paint, or hook each shown window's status signal. init gives every test
 * a fresh temporary profile, and cleanup drops the status spies and restores the delay that some
 * tests set to zero.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "eval/EvaluationProgress.h"
#include "ui/Resource.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// The nested quantifier against a subject of only 'a', with no 'b' anywhere, makes backtracking
// grow exponentially with length. That keeps these runs going past the progress delay until
// something cancels them.
const QString kCatastrophicPattern = QStringLiteral("(a*)*b");
const QString kCatastrophicSubject(30, QChar(u'a'));
// The match pane shows this text after every cancelled run in these tests, including one cancelled
// while a fast pattern's result is being shown.
const QString kTooComplex = QStringLiteral("Error:\nregular expression error\n"
                                           "An attempted match failed because it was too complex.");

// A progress window that still exists but is hidden does not count, so the checks after a run can
// tell that the window was taken down.
EvaluationProgress* ShownProgress()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<EvaluationProgress*>(window); progress && progress->isVisible())
            return progress;
    return nullptr;
}

// Counts the progress windows shown, and the paints of one widget.
class Watcher : public QObject {
public:
    // The filter sits on the whole application, so it sees the events of every object; Qt removes
    // it when the watcher is destroyed.
    explicit Watcher(QWidget* painted) : m_painted(painted) { qApp->installEventFilter(this); }
    int progressShown = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Show events of progress windows are counted, so shows of other windows during a run
        // do not skew the count.
        if (event->type() == QEvent::Show && qobject_cast<EvaluationProgress*>(watched))
            ++progressShown;
        if (event->type() == QEvent::Paint && watched == m_painted)
            ++paints;
        // Returning false leaves every event to its normal handling, so watching changes nothing
        // in the dialog.
        return false;
    }

private:
    QWidget* m_painted;
};

// Calls back for each paint of any widget.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(std::function<void(QObject*)> painted) : m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every Paint in the application reaches the callback, so the callback must pick out the
        // widgets it cares about.
        if (event->type() == QEvent::Paint)
            m_painted(watched);
        return false;
    }

private:
    std::function<void(QObject*)> m_painted;
};

// Calls back when a progress window shows, before it paints.
class ShowSpy : public QObject {
public:
    explicit ShowSpy(std::function<void(EvaluationProgress*)> shown) : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Show arrives before the window's first paint, so a status connection made here is in
        // place ahead of what the window displays.
        if (event->type() == QEvent::Show)
            if (auto* progress = qobject_cast<EvaluationProgress*>(watched))
                m_shown(progress);
        return false;
    }

private:
    std::function<void(EvaluationProgress*)> m_shown;
};

} // namespace

class EvaluationProgressTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Each test runs against its own temporary profile, so the recent expressions and settings
        // one test stores do not reach the next.
        m_profile = std::make_unique<TemporaryProfile>();
        QVERIFY(m_profile->isValid());
    }

    void cleanup()
    {
        // Destroying the ShowSpy objects removes their filters, so later windows get no status
        // connections from an earlier test.
        m_spies.clear();
        // A zero delay left over from a test would make the quick runs of later tests show the
        // window.
        ProgressSeam::SetDelay(kProgressDelay);
    }

    void aLongRunShowsProgressAndCancelRestoresTheDialog()
    {
        DialogDriver d;
        // This first result gives the later checks something that must be replaced by the
        // cancelled run.
        d.Search(QStringLiteral("a"), QStringLiteral("aaa")); // a result to be replaced
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 3"));
        Watcher watcher(d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->viewport());

        QElapsedTimer clock;
        qint64 shownAt = -1, cancelledAt = -1;
        QString firstElapsed, laterElapsed;
        bool owned = false;
        QString typedMeanwhile;
        // The callback runs from the poll timer while d.Click below is still inside the run, so
        // everything it does happens with the run in progress.
        WhileProgressShows([&](EvaluationProgress* progress) {
            shownAt = clock.elapsed();
            // The progress window must be parented to the dialog, not shown as a free top-level
            // window.
            owned = progress->parentWidget() == &d.dialog();
            // The dialog takes no input meanwhile, yet is not blocked for the window system.
            auto* pattern = d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT");
            // The typing and the Clear All click reach the dialog during the run. Later checks
            // show neither took effect: the pattern text is unchanged and the recent list still
            // holds the pattern.
            QTest::keyClicks(pattern, QStringLiteral("zz"));
            QTest::mouseClick(d.Find<QPushButton>("IDC_RECENT_CLEAR_ALL"), Qt::LeftButton);
            typedMeanwhile = pattern->toPlainText();
            QCOMPARE(progress->findChild<QLabel*>("evaluationStatus")->text(), QStringLiteral("Evaluating…"));
            firstElapsed = progress->findChild<QLabel*>("evaluationElapsed")->text();
            // The dialog beneath keeps painting.
            watcher.paints = 0;
            d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->viewport()->update();
            // The 250 ms wait gives the elapsed label time to change, which is checked against the
            // first reading.
            QTest::qWait(250);
            laterElapsed = progress->findChild<QLabel*>("evaluationElapsed")->text();
            cancelledAt = clock.elapsed();
            auto* cancel = progress->findChild<QPushButton*>("evaluationCancel");
            QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        });
        // The pattern and subject are set after arming the timer, which does nothing until a
        // progress window is visible.
        d.Retype("IDC_PATTERN_EDIT", kCatastrophicPattern);
        d.Retype("IDC_SUBJECT_EDIT", kCatastrophicSubject);
        clock.start();
        d.Click("IDC_SEARCH");
        const qint64 endedAt = clock.elapsed();

        // The 10 ms slack allows for timer granularity, so a window shown right at the delay still
        // passes.
        QVERIFY2(shownAt >= kProgressDelay.count() - 10, qPrintable(QString::number(shownAt)));
        QVERIFY(owned);
        QCOMPARE(typedMeanwhile, kCatastrophicPattern);
        // No modal widget is active, so the dialog is kept from taking input without being made
        // modal.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY2(firstElapsed.startsWith(QStringLiteral("Time so far: 0.")), qPrintable(firstElapsed));
        QVERIFY2(laterElapsed != firstElapsed, qPrintable(laterElapsed));
        QVERIFY(watcher.paints > 0);
        // Generous, for loaded machines; the benchmark measures the real figure.
        QVERIFY2(endedAt - cancelledAt < 2000, qPrintable(QString::number(endedAt - cancelledAt)));

        QVERIFY(!ShownProgress());
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), kTooComplex);
        // The cancelled run leaves no matches and no current match, rather than the earlier "a"
        // result.
        QCOMPARE(d.dialog().Store().MatchCount(), 0);
        QCOMPARE(d.dialog().Store().m_currentMatch, -1);
        const QAbstractItemModel* recent = d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model();
        // The cancelled pattern is still entered in the recent list, under Qt::UserRole, which
        // also shows that the Clear All click during the run was ignored.
        QVERIFY(!recent->match(recent->index(0, 0), Qt::UserRole, kCatastrophicPattern, 1, Qt::MatchExactly).isEmpty());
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
        // Each row ends the run its own way: the Escape key sent to the window, or a direct
        // close(). Both must cancel it and leave the dialog open.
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
        // Exact Match goes through the same progress handling as Search.
        d.Click("IDC_EXACT_MATCH");
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), kTooComplex);
        QVERIFY(!ShownProgress());
        QVERIFY(d.dialog().isVisible());
    }

    // As a modal window would: the blocked window hands the focus back, and
    // Escape cancels wherever it is pressed.
    void escapeAnywhereCancelsAndTheOwnerGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("inReplaceWindow");
        QTest::newRow("main window") << false;
        QTest::newRow("Replace window") << true;
    }

    void escapeAnywhereCancelsAndTheOwnerGivesTheFocusBack()
    {
        QFETCH(bool, inReplaceWindow);
        DialogDriver d;
        // The Replace window is opened so that Escape can also be pressed there; Idle lets it
        // finish showing.
        d.dialog().OnToolsReplace();
        d.Idle();
        QWidget* activeAfterClick = nullptr;
        EvaluationProgress* shown = nullptr;
        WhileProgressShows([&](EvaluationProgress* progress) {
            shown = progress;
            // A window manager activates the window clicked; without one only the click tells.
            QApplication::setActiveWindow(&d.dialog());
            auto* pattern = d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT");
            QTest::mouseClick(pattern->viewport(), Qt::LeftButton);
            // The short wait lets the activation change settle before it is read.
            QTest::qWait(50);
            activeAfterClick = QApplication::activeWindow();
            QWidget* target = inReplaceWindow ? d.Find("replaceWindow")->findChild<QWidget*>("replaceFormat") : pattern;
            QTest::keyClick(target, Qt::Key_Escape);
        });
        d.Retype("IDC_PATTERN_EDIT", kCatastrophicPattern);
        d.Retype("IDC_SUBJECT_EDIT", kCatastrophicSubject);
        d.Click("IDC_SEARCH");
        QVERIFY(shown);
        QCOMPARE(activeAfterClick, shown);
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), kTooComplex);
        // The status bar reports the run as cancelled, which proves the Escape reached the run.
        QCOMPARE(d.Text("statusSummary"), QStringLiteral("Cancelled"));
        QVERIFY(d.Find("replaceWindow")->isVisible()); // the Escape went to the run, not to the window
    }

    // Half a run has nothing to compare: the status bar says it was
    // cancelled, and no comparison is said to agree.
    void aCancelledRunComparesNothing()
    {
        DialogDriver d;
        // Library comparison is switched on, and the search that follows puts a comparison on
        // show.
        d.dialog().OnOptionCommand(ID_COMPARE_LIBRARIES);
        d.Search(QStringLiteral("a"), QStringLiteral("banana")); // a comparison on show
        // reject() is the same cancel as the button, applied directly.
        WhileProgressShows([](EvaluationProgress* progress) { progress->reject(); });
        d.Retype("IDC_PATTERN_EDIT", kCatastrophicPattern);
        d.Retype("IDC_SUBJECT_EDIT", kCatastrophicSubject);
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Text("statusSummary"), QStringLiteral("Cancelled"));
        QTest::qWait(500); // where a comparison would say something by now
        // The comparison label must be both empty and hidden, so nothing is claimed about the half
        // run.
        QCOMPARE(d.Text("statusComparison"), QString());
        QVERIFY(!d.Visible("statusComparison"));
    }

    void quickRunsShowNoProgressAndTellTheirTime()
    {
        DialogDriver d;
        Watcher watcher(d.Find("IDC_MATCH_COUNTER"));
        // The tooltip must end with a time, for example " in 0.42 ms"; a time without a decimal
        // point fails the pattern.
        const QRegularExpression time(QStringLiteral(" in [0-9]+\\.[0-9]+ (ms|s)$"));

        // "banana" holds three "a", hence "3 matches".
        d.Search(QStringLiteral("a"), QStringLiteral("banana"));
        QString tip = d.Find("IDC_MATCH_COUNTER")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Search: 3 matches in ")) && time.match(tip).hasMatch(),
                 qPrintable(tip));

        // Exact Match needs the whole subject to match, so "a" against "banana" gives 0 matches.
        d.Click("IDC_EXACT_MATCH");
        tip = d.Find("IDC_MATCH_COUNTER")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Exact Match: 0 matches in ")), qPrintable(tip));

        // "b(an)+a" covers all of "banana", giving the singular "1 match".
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("b(an)+a"));
        d.Click("IDC_EXACT_MATCH");
        tip = d.Find("IDC_MATCH_COUNTER")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Exact Match: 1 match in ")), qPrintable(tip));

        // A failed run leaves the last completed run's figure.
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("("));
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Find("IDC_MATCH_COUNTER")->toolTip(), tip);

        // None of these runs shows the progress window, since each ends before the delay.
        QCOMPARE(watcher.progressShown, 0);
    }

    // A close request from the window system (the close box, Alt+F4), a
    // signal or the session ending: the run stops, the list is kept, the dialog ends.
    void closingDuringARunStopsItAndKeepsTheList_data()
    {
        QTest::addColumn<bool>("throughWindowSystem");
        QTest::newRow("close request of the window") << true;
        QTest::newRow("close of the widget") << false;
    }

    void closingDuringARunStopsItAndKeepsTheList()
    {
        QFETCH(bool, throughWindowSystem);
        DialogDriver d;
        QElapsedTimer clock;
        qint64 requestedAt = -1;
        WhileProgressShows([&](EvaluationProgress*) {
            requestedAt = clock.elapsed();
            // windowHandle()->close() goes through the window system's close request, while the
            // other row closes the widget directly.
            if (throughWindowSystem)
                d.dialog().windowHandle()->close();
            else
                d.dialog().close();
        });
        d.Retype("IDC_PATTERN_EDIT", kCatastrophicPattern);
        d.Retype("IDC_SUBJECT_EDIT", kCatastrophicSubject);
        clock.start();
        d.Click("IDC_SEARCH");

        QVERIFY(requestedAt >= 0);
        // Generous, for loaded machines: a request that went unheard would take the run's whole length.
        QVERIFY2(clock.elapsed() - requestedAt < 3000, qPrintable(QString::number(clock.elapsed() - requestedAt)));
        QVERIFY(!d.dialog().isVisible());
        // The dialog ends as cancelled, whichever path closed it.
        QCOMPARE(d.dialog().result(), int(IDCANCEL));
        QVERIFY(!ShownProgress());
        QSettings profile;
        // The recent list is saved as newline-terminated entries, so the one pattern stored reads
        // back as the pattern followed by "\n".
        QCOMPARE(profile.value(QStringLiteral("AppData/RecentExpressions")).toString(), kCatastrophicPattern + "\n");
    }

    // Past the delay every step of a run happens with the window up: it says
    // what it does, and the dialog paints either the old result or the whole new one.
    void theResultAppearsWholeWhileTheWindowSaysWhatItDoes()
    {
        DialogDriver d;
        d.Search(QStringLiteral("a"), QStringLiteral("aaa"));
        // Repeating "ab\n" 5,000 times gives 5,000 matches of "(a)(b)", enough for the colouring
        // and showing steps to report a status.
        const QString subject = QStringLiteral("ab\n").repeated(5000);
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("(a)(b)"));
        // Pasting goes through the edit box the way a user would, which leaves the view at the end
        // of the text.
        PasteSubject(d, subject);
        // A zero delay puts the window up for the whole run, so every step reports a status to it.
        ProgressSeam::SetDelay(std::chrono::milliseconds(0));

        QStringList statuses;
        QStringList halfShown;
        auto* counter = d.Find<QLabel>("IDC_MATCH_COUNTER");
        auto* pane = d.Find<QPlainTextEdit>("IDC_MATCH_TEXT");
        auto* subjectView = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->viewport();
        // Only the lines in view carry colours: the paste left the view at the end.
        CRichEditCtrl subjectBox;
        subjectBox.Attach(d.Find("IDC_SUBJECT_EDIT"));
        auto colouredInView = [&] { return subjectBox.ColouredLineCount() > 0; };
        // On each paint of the counter, the pane or the subject, the three must all be old or all
        // new. Any mix is recorded with the values seen.
        PaintSpy spy([&](QObject* painted) {
            if (painted != counter && painted != pane->viewport() && painted != subjectView)
                return;
            const bool newCounter = counter->text() == QStringLiteral("1 / 5000");
            const bool newPane = pane->toPlainText() == QStringLiteral("ab");
            const bool coloured = colouredInView();
            if (newCounter != newPane || newCounter != coloured)
                halfShown << QStringLiteral("%1 | %2 | %3").arg(counter->text(), pane->toPlainText()).arg(coloured);
        });
        OnStatus([&](EvaluationProgress*, const QString& status) { statuses << status; });
        d.Click("IDC_SEARCH");

        // Exactly two statuses are expected, in this order, with the count written using a
        // thousands separator.
        QCOMPARE(statuses, (QStringList{"Colouring 5,000 matches…", "Showing 5,000 matches…"}));
        QVERIFY2(halfShown.isEmpty(), qPrintable(halfShown.join('\n')));
        QVERIFY(!ShownProgress());
        QCOMPARE(counter->text(), QStringLiteral("1 / 5000"));
        QCOMPARE(pane->toPlainText(), QStringLiteral("ab"));
        QVERIFY(colouredInView());
    }

    void cancelWhileShowingEndsAsACancelledRun()
    {
        DialogDriver d;
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("(a)(b)"));
        PasteSubject(d, QStringLiteral("ab\n").repeated(5000));
        // Group highlighting is switched on for this run.
        d.Click("IDC_HIGHLIGHT_GROUPS");
        ProgressSeam::SetDelay(std::chrono::milliseconds(0));
        // The cancel is clicked only once the window reports the showing step, so it lands after
        // the matches are found.
        OnStatus([](EvaluationProgress* progress, const QString& status) {
            if (status.startsWith(QStringLiteral("Showing")))
                QTest::mouseClick(progress->findChild<QPushButton*>("evaluationCancel"), Qt::LeftButton);
        });
        d.Click("IDC_SEARCH");

        QVERIFY(!ShownProgress());
        QVERIFY(d.dialog().isVisible());
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), kTooComplex);
        QCOMPARE(d.dialog().Store().MatchCount(), 0);
        QCOMPARE(d.dialog().Store().m_currentMatch, -1);
        // The store must hold no result, not a partly shown one.
        QVERIFY(!d.dialog().Store().HoldsResult());
        const QPalette palette = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->palette();
        // The first line keeps the plain palette colours, so no colouring from the cancelled run
        // remains.
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 0), palette.base().color());
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 0), palette.text().color());
        QVERIFY(!d.Visible("IDC_MATCH_INDEX"));

        // The next run shows its result as ever.
        ProgressSeam::SetDelay(kProgressDelay);
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 5000"));
    }

private:
    static void PasteSubject(DialogDriver& d, const QString& text)
    {
        // Select All followed by paste replaces the whole subject; Idle lets the work after the
        // paste finish.
        QGuiApplication::clipboard()->setText(text);
        auto* box = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        d.Idle();
    }

    // Follows the status of every progress window that shows.
    void OnStatus(std::function<void(EvaluationProgress*, const QString&)> act)
    {
        // The spy lives in m_spies until cleanup. Each shown window gets a connection with the
        // test as context, so it ends when either the window or the test object goes.
        m_spies.push_back(std::make_unique<ShowSpy>([this, act = std::move(act)](EvaluationProgress* progress) {
            connect(progress, &EvaluationProgress::StatusChanged, this,
                    [progress, act](const QString& status) { act(progress, status); });
        }));
    }

    // Acts once on the progress window when it shows; a run it fails to end
    // is cancelled after a while, so that a fault fails the test instead of hanging it.
    void WhileProgressShows(std::function<void(EvaluationProgress*)> act)
    {
        // Parenting the timer to the test object frees it at the latest with the test.
        auto* poll = new QTimer(this);
        QElapsedTimer giveUp;
        giveUp.start();
        // giveUp is copied when the lambda is made, so the 15 s counts from this call, not from
        // the show. The mutable flag makes act run only once.
        connect(poll, &QTimer::timeout, this, [poll, giveUp, act = std::move(act), acted = false]() mutable {
            EvaluationProgress* progress = ShownProgress();
            // Until a window shows, each tick returns here and the timer keeps polling.
            if (!progress)
                return;
            if (!acted) {
                acted = true;
                act(progress);
            } else if (giveUp.elapsed() > 15000) {
                qWarning("the run did not end; cancelling it");
                // Rejecting ends the run as a cancel, so a run that would not end fails the test's
                // checks instead of hanging it.
                progress->reject();
            }
            // The check runs again after act, since act may already have ended the run. The timer
            // deletes itself once no window is visible or the time is up.
            if (!ShownProgress() || giveUp.elapsed() > 15000)
                poll->deleteLater();
        });
        // The timer polls every 20 ms.
        poll->start(20);
    }

    std::unique_ptr<TemporaryProfile> m_profile;
    std::vector<std::unique_ptr<ShowSpy>> m_spies;
};

QTEST_MAIN(EvaluationProgressTest)
#include "EvaluationProgressTest.moc"
