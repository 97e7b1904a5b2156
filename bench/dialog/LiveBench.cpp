// Results as you type: how a keystroke answers while a run that started by
// itself goes on, beside the same keystroke in a plain Qt text box holding
// the same text. Prints figures and ratios; it never fails on a slow machine.
#include "../Median.h"
#include "../Stopwatch.h"
#include "WordText.h"
#include "live/LiveSearch.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/Resource.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

using bench::Clock;
using bench::Millis;

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Runs the event loop until done says so or the time is up; false when it is up.
bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One keystroke and what it sets off, until the window has settled.
double KeystrokeMillis(QPlainTextEdit& box)
{
    return Millis([&] {
        QTest::keyClick(&box, Qt::Key_X);
        Settle();
    });
}

const QString kPattern = QStringLiteral("([a-z]+)([0-9])");
const QString kSearching = QStringLiteral("Searching\u2026");

// The longest the window's thread went without taking an event while it is
// on: a timer every 2 ms notes each gap between its ticks.
class Unanswered {
public:
    explicit Unanswered(QObject* context)
    {
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, context, [this] {
            const auto now = Clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
    }
    void Start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_tick.start();
    }
    double Stop()
    {
        m_tick.stop();
        return m_longest;
    }

private:
    QTimer m_tick;
    Clock::time_point m_last;
    double m_longest = 0;
};

void Measure(int mebibytes, std::chrono::milliseconds limit)
{
    const QString text = bench::MakeWordText(qsizetype{mebibytes} << 20);
    CGlyphwickDlg dialog;
    dialog.show();
    Settle();
    auto* pattern = dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_PATTERN_EDIT"));
    auto* subject = dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_SUBJECT_EDIT"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("statusSummary"));
    if (QAction* live = dialog.GetMenuEntry(ID_EVALUATE_SEARCH_AS_YOU_TYPE); live && !live->isChecked())
        live->trigger();
    if (auto* live = dialog.findChild<LiveSearch*>(QStringLiteral("liveSearch")))
        live->SetTimes(kLivePause, limit);
    Unanswered unanswered(&dialog);
    // Filling the box is a paste's time, not a run's: it is left out.
    pattern->setPlainText(kPattern);
    const double filled = Millis([&] {
        subject->setPlainText(text);
        Settle();
    });
    // The first run to its end: how long an undisturbed one takes, and the
    // longest the window went unanswered meanwhile (its start, the run, the
    // result shown and painted).
    unanswered.Start();
    const double whole = Millis([&] {
        WaitFor([&] { return status->text() == kSearching; }, 10000);
        WaitFor([&] { return status->text() != kSearching; }, 120000);
        Settle();
    });
    const double firstUnanswered = unanswered.Stop();
    const QString finished = status->text();

    // Keystrokes at the end of the subject, each while a run goes on: a run
    // starts after each pause, reading the subject, and the next key cancels it.
    subject->setFocus();
    subject->moveCursor(QTextCursor::End);
    std::vector<double> typed;
    int missed = 0;
    unanswered.Start();
    status->clear(); // so that the next run's start shows
    QTest::keyClick(subject, Qt::Key_X);
    for (int i = 0; i < 15; ++i) {
        if (!WaitFor([&] { return status->text() == kSearching; }, 5000))
            ++missed;
        status->clear();
        typed.push_back(KeystrokeMillis(*subject));
    }
    const double typingUnanswered = unanswered.Stop();

    QPlainTextEdit plain;
    plain.resize(subject->size());
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setPlainText(text);
    plain.show();
    Settle();
    plain.setFocus();
    plain.moveCursor(QTextCursor::End);
    std::vector<double> plainTyped;
    for (int i = 0; i < 15; ++i)
        plainTyped.push_back(KeystrokeMillis(plain));

    const double median = bench::Median(typed);
    const double plainMedian = bench::Median(plainTyped);
    std::printf("%2d MiB subject: filling the box %.0f ms; an undisturbed run %.0f ms (%s)\n", mebibytes, filled, whole,
                qPrintable(finished));
    std::printf("   longest the window went unanswered meanwhile (start, run, result shown): %.1f ms (goal: about "
                "100 ms)\n",
                firstUnanswered);
    std::printf("   keystroke while a run goes on: median %.2f ms, longest %.2f ms (%zu keys%s)\n", median,
                typed.empty() ? 0.0 : *std::max_element(typed.begin(), typed.end()), typed.size(),
                missed ? ", some found no run going" : "");
    std::printf("   plain QPlainTextEdit keystroke: median %.2f ms, longest %.2f ms   ratio %.2f (goal: answer "
                "within 50 ms)\n",
                plainMedian, *std::max_element(plainTyped.begin(), plainTyped.end()),
                plainMedian > 0 ? median / plainMedian : 0.0);
    std::printf("   longest the window went unanswered while typing and runs started: %.1f ms\n", typingUnanswered);
    dialog.close();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("GlyphwickLiveBench"));
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1, 16};
    // Long enough for the first run to end with every match shown, on a slow machine too.
    const std::chrono::milliseconds limit{60000};
    std::printf("results as you type, pattern %s, runs stop after %lld s\n", qPrintable(kPattern),
                static_cast<long long>(limit.count() / 1000));
    for (int size : sizes)
        Measure(size, limit);
    return 0;
}
