// Results as you type: how a keystroke answers while a run that started by
// itself goes on, beside the same keystroke in a plain Qt text box holding
// the same text. Prints figures and ratios; it never fails on a slow machine.
#include "../Median.h"
#include "../Stopwatch.h"
#include "WordText.h"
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

void Measure(int mebibytes)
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
    pattern->setPlainText(kPattern);
    subject->setPlainText(text);
    // The first run to its end: how long an undisturbed one takes.
    const double whole = Millis([&] {
        WaitFor([&] { return status->text() == kSearching; }, 10000);
        WaitFor([&] { return status->text() != kSearching; }, 60000);
    });
    const QString finished = status->text();

    // Keystrokes at the end of the subject while a run goes on; the longest
    // the window went unanswered meanwhile, the start of each run included
    // (reading the subject out of its box).
    subject->setFocus();
    subject->moveCursor(QTextCursor::End);
    std::vector<double> typed;
    double unanswered = 0;
    Clock::time_point last = Clock::now();
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        const auto now = Clock::now();
        unanswered = std::max(unanswered, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    int missed = 0;
    tick.start();
    for (int i = 0; i < 15; ++i) {
        if (!WaitFor([&] { return status->text() == kSearching; }, 5000)) {
            ++missed;
            QTest::keyClick(subject, Qt::Key_X);
            continue;
        }
        typed.push_back(KeystrokeMillis(*subject));
    }
    tick.stop();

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
    std::printf("%2d MiB subject: an undisturbed run %.0f ms (%s)\n", mebibytes, whole, qPrintable(finished));
    std::printf("   keystroke while a run goes on: median %.2f ms, longest %.2f ms (%zu keys%s)\n", median,
                typed.empty() ? 0.0 : *std::max_element(typed.begin(), typed.end()), typed.size(),
                missed ? ", some found no run going" : "");
    std::printf("   plain QPlainTextEdit keystroke: median %.2f ms, longest %.2f ms   ratio %.2f (goal: answer "
                "within 50 ms)\n",
                plainMedian, *std::max_element(plainTyped.begin(), plainTyped.end()),
                plainMedian > 0 ? median / plainMedian : 0.0);
    std::printf("   longest the window went unanswered while typing and runs started: %.1f ms\n", unanswered);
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
    std::printf("results as you type, pattern %s\n", qPrintable(kPattern));
    for (int size : sizes)
        Measure(size);
    return 0;
}
