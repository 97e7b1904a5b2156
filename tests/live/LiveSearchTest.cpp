/*
 * Tests search as you type: first LiveSearch on its own with hand-made work, then the whole dialog
 * through DialogDriver. LiveSearch gets a callback that may return the work for a run; the work
 * runs with a CancelToken and returns a Finish that shows its result. Gate holds a run until the
 * test opens it. ProgressWatcher counts progress windows, and ShownTexts records each change of
 * the match counter and match text, so a test can check that something never appeared. Each test
 * starts from a cleared temporary profile, and any message box answerer is removed afterwards.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "eval/Cancellation.h"
#include "eval/EvaluationProgress.h"
#include "live/LiveSearch.h"
#include "platform/MessageBox.h"
#include "ui/Resource.h"

#include <QAbstractItemView>
#include <QAction>
#include <QSettings>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// (a*)*b over 30 'a's and no 'b' backtracks for a very long time, so a run over these is still
// going when the test acts on it.
const QString kSlowPattern = QStringLiteral("(a*)*b");
const QString kSlowSubject(30, QChar(u'a'));

// A run held on the worker until the test lets it go, as a compile that no cancel interrupts.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // Counts the runs that reached Wait, so the test knows a run is held before it makes its
    // edits.
    std::atomic<int> entered{0};

    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        // Open sets the flag under the lock. Wait's predicate then returns at once when Open came
        // first, and it ignores spurious wakeups.
        opened.notify_all();
    }
    void Wait()
    {
        ++entered;
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
};

// Counts every progress window that shows.
class ProgressWatcher : public QObject {
public:
    ProgressWatcher() { qApp->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<EvaluationProgress*>(watched))
            ++shown;
        // Returning false lets every event go on, so the filter only watches.
        return false;
    }
};

// Everything the match counter and the match pane ever show, as they change.
class ShownTexts : public QObject {
public:
    explicit ShownTexts(DialogDriver& d) : m_d(d) { qApp->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Both controls are read on each paint or update request anywhere in the application. A
        // text is appended only when it differs from the last one appended, whichever control that
        // came from.
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
            for (const char* name : {"IDC_MATCH_COUNTER", "IDC_MATCH_TEXT"}) {
                const QString text = m_d.Text(name);
                if (seen.isEmpty() || seen.back() != text)
                    seen.push_back(text);
            }
        }
        return false;
    }

private:
    DialogDriver& m_d;
};

QString Status(DialogDriver& d)
{
    return d.Find<QLabel>("statusSummary")->text();
}

} // namespace

class LiveSearchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_profile.isValid()); }
    void init() { ClearProfile(); }
    void cleanup() { MessageBoxSeam::SetAnswerer({}); }

    // The feature on its own, with runs the test holds and lets go.
    void aRunShowsItsResultOnlyWhileNoEditCameAfterIt()
    {
        int starts = 0;
        QStringList shown;
        Gate gate;
        LiveSearch live({[&]() -> std::optional<LiveSearch::Work> {
                             // Runs are numbered from 1. Runs 1 and 2 block on the gate and ignore
                             // the cancel; run 3 polls its token. Each Finish records its run
                             // number, so shown lists the runs whose result was shown.
                             const int run = ++starts;
                             return [&gate, &shown, run](CancelToken& token) -> LiveSearch::Finish {
                                 if (run < 3)
                                     gate.Wait(); // a run that ignores the cancel to the end
                                 else
                                     while (!token.IsCancelled())
                                         std::this_thread::sleep_for(1ms);
                                 return [&shown, run] { shown.push_back(QString::number(run)); };
                             };
                         },
                         {}});
        live.SetTimes(10ms, 60s);
        live.Edited();
        QTRY_COMPARE(gate.entered.load(), 1);
        // Edits while the first run is held: it is cancelled, and the next
        // waits for its thread rather than run beside it.
        live.Edited();
        live.Edited();
        QTest::qWait(50);
        // 50 ms after the two edits, starts is still 1: no second run began while run 1 was held.
        QCOMPARE(starts, 1);
        gate.Open();
        QTRY_COMPARE(starts, 2);
        QTRY_VERIFY(!live.Running());
        // Run 1's result was dropped because edits came after it. The two later edits produced
        // only one more run, whose result is the only one shown.
        QCOMPARE(shown, QStringList{QStringLiteral("2")});

        // Stop waits for the run and drops its result; turned off, edits start nothing.
        live.Edited();
        QTRY_COMPARE(starts, 3);
        live.Stop();
        QVERIFY(!live.Running());
        live.SetEnabled(false);
        live.Edited();
        QTest::qWait(50);
        // With live search switched off, starts stays at 3 and shown is unchanged.
        QCOMPARE(starts, 3);
        QCOMPARE(shown, QStringList{QStringLiteral("2")});
    }

    void aRunPastTheLimitIsStoppedAndSaysSo()
    {
        bool stopped = false;
        bool shown = false;
        LiveSearch live({[&]() -> std::optional<LiveSearch::Work> {
                             return [&shown](CancelToken& token) -> LiveSearch::Finish {
                                 while (!token.IsCancelled())
                                     std::this_thread::sleep_for(1ms);
                                 return [&shown] { shown = true; };
                             };
                         },
                         [&] { stopped = true; }});
        // The limit is 100 ms and the work ends only when cancelled. So the stop callback must
        // fire, no run is left going, and Finish never runs.
        live.SetTimes(1ms, 100ms);
        live.Edited();
        QTRY_VERIFY(stopped);
        QVERIFY(!live.Running());
        QVERIFY(!shown);
    }

    void typingShowsTheResultWithoutProgressOrRecentEntry()
    {
        DialogDriver d;
        ProgressWatcher progress;
        MessageBoxSeam::SetAnswerer([](const std::u16string& text, const std::u16string&) {
            qWarning("unexpected message box: %s", qPrintable(QString::fromStdU16String(text)));
            return IDYES;
        });
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("a(b)?"));
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("ab a ab"));
        // Typing alone has shown nothing yet.
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QString());
        // a(b)? over "ab a ab" matches "ab", "a" and "ab": 3 matches, and the first shown is "ab".
        QTRY_COMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 3"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("ab"));
        QVERIFY(Status(d).startsWith(QStringLiteral("Search: 3 matches")));
        QCOMPARE(progress.shown, 0);
        // The recent list stays empty, so runs started by typing add no entry to it.
        QCOMPARE(d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model()->rowCount(), 0);

        // An option is an edit too.
        d.Click("IDC_IGNORE_CASE");
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("AB"));
        // With ignore case on, "AB" gives one match.
        QTRY_COMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 1"));

        // A pattern that does not compile says why as it is typed, and no message box comes.
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("("));
        QTRY_VERIFY(d.Text("IDC_MATCH_TEXT").startsWith(QStringLiteral("Error:")));
        QVERIFY(!d.Visible("IDC_MATCH_COUNTER"));
        QVERIFY(Status(d).isEmpty());
        QCOMPARE(progress.shown, 0);
        QCOMPARE(d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model()->rowCount(), 0);
    }

    // No string yet is nothing to search while typing; the user's own Search
    // still says what is missing.
    void aPatternTypedBeforeAnyStringShowsNoError()
    {
        DialogDriver d;
        ShownTexts texts(d);
        MessageBoxSeam::SetAnswerer([](const std::u16string&, const std::u16string&) { return IDOK; });
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("a+"));
        QTest::qWait(700); // the pause, and the run that follows it
        d.Idle();
        for (const QString& text : texts.seen)
            QVERIFY2(!text.contains(QStringLiteral("Error")), qPrintable(text));
        // Typing the pattern with no subject leaves the match text empty rather than showing an
        // error.
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("baa"));
        QTRY_COMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("aa"));
        d.Retype("IDC_SUBJECT_EDIT", QString());
        QTRY_COMPARE(d.Text("IDC_MATCH_TEXT"), QString());
        d.Click("IDC_SEARCH");
        // This is checked without waiting: the message is there as soon as the click returns.
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("Error: Please enter a string."));
    }

    void theLastCommandRunsAgain()
    {
        DialogDriver d;
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("a+"));
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("aa"));
        d.Click("IDC_EXACT_MATCH");
        QCOMPARE(d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model()->rowCount(),
                 1); // the user's own run keeps its entry
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("b"));
        QTRY_COMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("No match"));
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("aaa"));
        QTRY_COMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("aaa"));
        // The live runs repeated the exact match the user chose last: the whole "aaa" matched, and
        // exact mode is still set.
        QVERIFY(dialogStore(d).m_exactMode);
        QCOMPARE(d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model()->rowCount(), 1);
    }

    void anEditCancelsARunAndNothingOfItIsShown()
    {
        DialogDriver d;
        ShownTexts texts(d);
        d.Type("IDC_SUBJECT_EDIT", kSlowSubject);
        d.Type("IDC_PATTERN_EDIT", kSlowPattern);
        QTRY_COMPARE(Status(d), QStringLiteral("Searching\u2026"));
        // The keystroke answers while the run goes on, and the run is gone at once.
        QElapsedTimer clock;
        clock.start();
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("a"));
        // The retype must return within a second while the slow run goes on, so the run does not
        // hold up the keystroke.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // "a" over 30 'a's gives 30 matches.
        QTRY_COMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 30"));
        // The extra 300 ms gives a late result from the cancelled run time to appear; no text
        // holding "complex" may show.
        QTest::qWait(300);
        for (const QString& text : texts.seen)
            QVERIFY2(!text.contains(QStringLiteral("complex")), qPrintable(text));
    }

    void aLongRunStopsByItselfAndSaysSo()
    {
        DialogDriver d;
        d.Type("IDC_SUBJECT_EDIT", kSlowSubject);
        d.Type("IDC_PATTERN_EDIT", kSlowPattern);
        QTRY_COMPARE(Status(d), QStringLiteral("Searching\u2026"));
        // The dialog stops the run after 2 s. The 10 s timeout leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(Status(d), QStringLiteral("Stopped after 2 s: press Search to run it to the end"),
                                  10000);
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
        QVERIFY(!d.Visible("IDC_MATCH_COUNTER"));
    }

    void theMenuEntryTurnsItOffForTheNextStartToo()
    {
        {
            DialogDriver d;
            QAction* entry = d.dialog().GetMenuEntry(ID_EVALUATE_SEARCH_AS_YOU_TYPE);
            // The entry must start out checked on a cleared profile.
            QVERIFY(entry && entry->isCheckable() && entry->isChecked());
            entry->trigger();
            d.Idle();
            QVERIFY(!entry->isChecked());
            d.Type("IDC_PATTERN_EDIT", QStringLiteral("a"));
            d.Type("IDC_SUBJECT_EDIT", QStringLiteral("a"));
            QTest::qWait(500);
            QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QString());
            // The setting is saved before this dialog goes. The second DialogDriver, made after
            // the first is destroyed, must start with the entry unchecked and run nothing as the
            // user types.
            d.dialog().SaveProfile();
        }
        DialogDriver d;
        d.Idle();
        QVERIFY(!d.dialog().GetMenuEntry(ID_EVALUATE_SEARCH_AS_YOU_TYPE)->isChecked());
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("a"));
        QTest::qWait(500);
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QString());
    }

private:
    static const MatchResultStore& dialogStore(DialogDriver& d) { return d.dialog().Store(); }

    TemporaryProfile m_profile;
};

QTEST_MAIN(LiveSearchTest)
#include "LiveSearchTest.moc"
