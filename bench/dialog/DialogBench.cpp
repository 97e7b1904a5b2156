// Times the real dialog, offscreen, against the core evaluation and a plain
// Qt text box, side by side in one run. Prints figures and ratios; it never
// fails on a slow machine.
#include "../Median.h"
#include "../Stopwatch.h"
#include "WordText.h"
#include "eval/Cancellation.h"
#include "eval/Evaluation.h"
#include "platform/Controls.h"
#include "platform/RichEdit.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/Resource.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using bench::Clock;
using bench::Millis;

// Lets the idle refresh and the painting of whatever changed run.
void Settle(QWidget&)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Dialog {
    CGlyphwickDlg dialog;
    QPlainTextEdit* pattern;
    QPlainTextEdit* subject;

    Dialog()
    {
        dialog.show();
        Settle(dialog);
        pattern = dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_PATTERN_EDIT"));
        subject = dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_SUBJECT_EDIT"));
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_HIGHLIGHT_GROUPS"))->click();
        // These are the figures of the user's own runs; live_bench times the runs as you type.
        if (QAction* live = dialog.GetMenuEntry(ID_EVALUATE_SEARCH_AS_YOU_TYPE); live && live->isChecked())
            live->trigger();
    }

    void Click(const char* name)
    {
        auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        Settle(dialog);
    }
};

const QString kPattern = QStringLiteral("([a-z]+)([0-9])");

// A plain box of the subject box's size holding the same text, to compare keystrokes with.
void FillPlainBox(QPlainTextEdit& plain, const QPlainTextEdit& like, const QString& text)
{
    plain.resize(like.size());
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setPlainText(text);
    plain.show();
    Settle(plain);
}

// One keystroke and what it sets off, until the window has settled.
double KeystrokeMillis(QPlainTextEdit& box, QWidget& window)
{
    return Millis([&] {
        QTest::keyClick(&box, Qt::Key_X);
        Settle(window);
    });
}

// Processor time of the whole process so far.
double CpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Resident and peak resident memory of this process, from the kernel.
double StatusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}
double ResidentBytes()
{
    return StatusBytes("VmRSS:");
}
double PeakBytes()
{
    return StatusBytes("VmHWM:");
}
// Makes the peak start again from what is resident now.
void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QWidget* ShownProgress()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("evaluationProgress") && window->isVisible())
            return window;
    return nullptr;
}

// From the Search click until the result is shown: the longest time the
// event loop went unanswered, and the longest of those that began without
// the progress window up.
struct Stretches {
    double unanswered = 0;
    double uncovered = 0;
};

Stretches MeasureStretches(QWidget& context, const std::function<void()>& click)
{
    Stretches s;
    Clock::time_point last;
    bool covered = false;
    auto note = [&](Clock::time_point now) {
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        s.unanswered = std::max(s.unanswered, gap);
        if (!covered)
            s.uncovered = std::max(s.uncovered, gap);
        last = now;
        covered = ShownProgress() != nullptr;
    };
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &context, [&] { note(Clock::now()); });
    tick.start();
    last = Clock::now();
    click();
    note(Clock::now());
    return s;
}

// Go to Match to `number` (one-based) through the real menu shortcut and
// the real number window: the time from the Enter that accepts the number
// until the window has settled on the match.
double GoToMatchMillis(Dialog& d, int number)
{
    Clock::time_point accepted;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &d.dialog, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* field = modal ? modal->findChild<QLineEdit*>(QStringLiteral("goToMatchNumber")) : nullptr;
        if (!field || !field->isVisible())
            return;
        answer.stop();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::number(number));
        accepted = Clock::now();
        QTest::keyClick(field, Qt::Key_Return);
        if (modal->isVisible()) {
            std::printf("      (Go to Match %d was refused: %s)\n", number,
                        qPrintable(modal->findChild<QLabel*>(QStringLiteral("goToMatchError"))->text()));
            QTest::keyClick(field, Qt::Key_Escape);
        }
    });
    answer.start(5);
    // The shortcut goes to the active window, and there are several here.
    QApplication::setActiveWindow(&d.dialog);
    d.subject->setFocus();
    QTest::keyClick(d.subject, Qt::Key_G, Qt::ControlModifier);
    Settle(d.dialog);
    return std::chrono::duration<double, std::milli>(Clock::now() - accepted).count();
}

// A click on a match in view a few matches away from the current one, until
// the window has settled on it.
double MatchClickMillis(Dialog& d)
{
    const MatchResultStore& store = d.dialog.Store();
    const int target = store.m_currentMatch + 3 < store.MatchCount() ? store.m_currentMatch + 3 : 0;
    const int at = store.Match(target).position + 1; // CR LF: each line break before it counts two
    QTextBlock block = d.subject->document()->begin();
    for (; block.isValid() && block.next().isValid(); block = block.next())
        if (block.next().position() + block.next().blockNumber() > at)
            break;
    QTextCursor cursor(block);
    cursor.setPosition(at - block.blockNumber());
    const QRect caret = d.subject->cursorRect(cursor);
    const double millis = Millis([&] {
        QTest::mouseClick(d.subject->viewport(), Qt::LeftButton, {}, caret.center() + QPoint(2, 0));
        Settle(d.dialog);
    });
    if (store.m_currentMatch != target)
        std::printf("      (the click did not reach match %d)\n", target + 1);
    return millis;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("GlyphwickBench"));
    const int rounds = 5;
    // "dialog_bench 16" runs only the sizes named, from the fifth part on.
    std::vector<int> sizeList;
    for (int i = 1; i < argc; ++i)
        sizeList.push_back(std::atoi(argv[i]));
    const bool onlySizes = !sizeList.empty();
    if (!onlySizes)
        sizeList = {1, 4, 16};

    const QString big = bench::MakeWordText(1 << 20);
    const QString small = bench::MakeWordText(1 << 20).left(1500);

    Dialog d;
    d.pattern->setPlainText(kPattern);

    if (!onlySizes) {
        // 1. From the Search click to everything shown, against the core alone.
        std::vector<double> core, dialog;
        int matches = 0;
        for (int i = 0; i < rounds; ++i) {
            d.subject->setPlainText(big);
            Settle(d.dialog);
            EvaluationRequest request{ToU16(kPattern),
                                      ToU16(QString(big).replace(QChar(u'\n'), QStringLiteral("\r\n"))),
                                      0,
                                      false,
                                      false,
                                      false};
            MatchResultStore store;
            core.push_back(Millis([&] { Evaluate(request, store); }));
            matches = store.MatchCount();
            dialog.push_back(Millis([&] {
                d.Click("IDC_SEARCH");
                d.dialog.repaint(); // everything on screen, not only what was marked dirty
            }));
        }
        std::printf("subject %lld characters, %d matches of %s\n", static_cast<long long>(big.size()), matches,
                    qPrintable(kPattern));
        std::printf("1. core evaluation          %8.1f ms\n", bench::Median(core));
        std::printf("   Search click to shown    %8.1f ms   ratio %.2f (goal <= 3)\n", bench::Median(dialog),
                    bench::Median(dialog) / bench::Median(core));

        // 2. One ">>" step at many matches against one at few.
        std::vector<double> stepBig, stepSmall;
        for (int i = 0; i < rounds; ++i)
            stepBig.push_back(Millis([&] { d.Click("IDC_MATCH_NEXT"); }));
        Dialog few;
        few.pattern->setPlainText(kPattern);
        few.subject->setPlainText(small);
        few.Click("IDC_SEARCH");
        for (int i = 0; i < rounds; ++i)
            stepSmall.push_back(Millis([&] { few.Click("IDC_MATCH_NEXT"); }));
        std::printf("2. step at %6d matches    %8.2f ms\n", matches, bench::Median(stepBig));
        std::printf("   step at %6d matches    %8.2f ms   ratio %.2f (goal <= 2)\n", few.dialog.Store().MatchCount(),
                    bench::Median(stepSmall), bench::Median(stepBig) / bench::Median(stepSmall));

        // 3. A keystroke in the big subject with no result held, against a plain box.
        d.subject->setPlainText(big);
        Settle(d.dialog);
        QPlainTextEdit plain;
        FillPlainBox(plain, *d.subject, big);
        std::vector<double> inDialog, inPlain;
        for (int i = 0; i < 40; ++i) {
            d.subject->setFocus();
            inDialog.push_back(KeystrokeMillis(*d.subject, d.dialog));
            inPlain.push_back(KeystrokeMillis(plain, plain));
        }
        std::printf("3. keystroke in plain box   %8.3f ms\n", bench::Median(inPlain));
        std::printf("   keystroke in the dialog  %8.3f ms   ratio %.2f (goal <= 1.5)\n", bench::Median(inDialog),
                    bench::Median(inDialog) / bench::Median(inPlain));

        // 4. How soon Cancel takes effect on a run that would take minutes.
        std::vector<double> engineStop, dialogBack;
        const EvaluationRequest hopeless{u"(a*)*b", std::u16string(30, u'a'), 0, false, false, false};
        for (int i = 0; i < rounds; ++i) {
            CancelToken token;
            Clock::time_point cancelledAt;
            std::thread canceller([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                cancelledAt = Clock::now();
                token.Cancel();
            });
            EngineLimits limits;
            limits.cancel = &token;
            MatchResultStore store;
            Evaluate(hopeless, store, limits);
            const auto returnedAt = Clock::now();
            canceller.join();
            engineStop.push_back(std::chrono::duration<double, std::milli>(returnedAt - cancelledAt).count());
        }
        d.pattern->setPlainText(QStringLiteral("(a*)*b"));
        d.subject->setPlainText(QString(30, QChar(u'a')));
        for (int i = 0; i < rounds; ++i) {
            Clock::time_point clickedAt;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &d.dialog, [&] {
                QWidget* progress = ShownProgress();
                auto* cancel =
                    progress ? progress->findChild<QAbstractButton*>(QStringLiteral("evaluationCancel")) : nullptr;
                if (!cancel || !cancel->isEnabled())
                    return;
                poll.stop();
                clickedAt = Clock::now();
                QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
            });
            poll.start(50);
            auto* search = d.dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_SEARCH"));
            QTest::mouseClick(search, Qt::LeftButton, {}, search->rect().center());
            dialogBack.push_back(std::chrono::duration<double, std::milli>(Clock::now() - clickedAt).count());
            Settle(d.dialog);
        }
        std::printf("4. Cancel to engine stopped %8.3f ms   (core, cancelled from another thread)\n",
                    bench::Median(engineStop));
        std::printf("   Cancel click to dialog   %8.3f ms   (goal <= 100; worst of %d: %.3f ms)\n",
                    bench::Median(dialogBack), rounds, *std::max_element(dialogBack.begin(), dialogBack.end()));
    }

    // 5. At 1, 4 and 16 MiB: the Search click to everything shown against the
    // core, the longest stretch without an answer or the progress window, a
    // step and a jump against a step at about 100 matches, the first
    // keystroke after the result against a plain box, and memory per match.
    Dialog hundred;
    hundred.pattern->setPlainText(kPattern);
    hundred.subject->setPlainText(bench::MakeWordText(1 << 20).left(1000));
    hundred.Click("IDC_SEARCH");
    std::vector<double> stepHundred;
    for (int i = 0; i < 9; ++i)
        stepHundred.push_back(Millis([&] { hundred.Click(i % 2 ? "IDC_MATCH_PREV" : "IDC_MATCH_NEXT"); }));
    std::printf("5. step at %d matches: %.2f ms\n", hundred.dialog.Store().MatchCount(), bench::Median(stepHundred));

    struct SizeFigures {
        double core = 0, shown = 0, memoryPerMatch = 0, processPerMatch = 0;
        int matches = 0;
    };
    std::vector<SizeFigures> sizes;
    d.pattern->setPlainText(kPattern);
    // The subject is filled the way the window fills it.
    CRichEditCtrl subjectControl;
    subjectControl.Attach(d.subject);
    for (int mebibytes : sizeList) {
        if (mebibytes <= 0) // "dialog_bench 0": only the parts after this one
            continue;
        const QString text = bench::MakeWordText(mebibytes << 20);
        const EvaluationRequest request{ToU16(kPattern),
                                        ToU16(QString(text).replace(QChar(u'\n'), QStringLiteral("\r\n"))),
                                        0,
                                        false,
                                        false,
                                        false};
        const int rounds16 = mebibytes == 16 ? 2 : 3;
        std::vector<double> core16, total, unanswered, uncovered, steps, jumps, goTos, clicks, plainClicks, plainJumps,
            keysDialog, keysPlain, keysAgain, perMatch, processPerMatch;
        int found = 0;
        for (int i = 0; i < rounds16; ++i) {
            {
                MatchResultStore store;
                core16.push_back(Millis([&] { Evaluate(request, store); }));
            }
            subjectControl.SetWindowText(ToU16(text));
            Settle(d.dialog);
            ResetPeakMemory();
            const double before = ResidentBytes();
            Stretches st;
            total.push_back(Millis([&] {
                st = MeasureStretches(d.dialog, [&] { d.Click("IDC_SEARCH"); });
                d.dialog.repaint();
            }));
            found = d.dialog.Store().MatchCount();
            perMatch.push_back((PeakBytes() - before) / std::max(found, 1));
            processPerMatch.push_back(PeakBytes() / std::max(found, 1));
            unanswered.push_back(st.unanswered);
            uncovered.push_back(st.uncovered);
            for (int k = 0; k < 4; ++k)
                steps.push_back(Millis([&] { d.Click(k % 2 ? "IDC_MATCH_PREV" : "IDC_MATCH_NEXT"); }));
            // A jump: the view is at the far end, the step brings it back to the current match.
            for (int k = 0; k < 2; ++k) {
                d.subject->verticalScrollBar()->setValue(d.subject->verticalScrollBar()->maximum());
                Settle(d.dialog);
                jumps.push_back(Millis([&] { d.Click(k % 2 ? "IDC_MATCH_PREV" : "IDC_MATCH_NEXT"); }));
            }
            // Go to Match far away and back, then clicks on matches in view.
            for (int number : {found, 1, found / 2})
                goTos.push_back(GoToMatchMillis(d, number));
            for (int k = 0; k < 3; ++k)
                clicks.push_back(MatchClickMillis(d));
            QPlainTextEdit plainBox;
            FillPlainBox(plainBox, *d.subject, text);
            // The plain box types where the dialog does, with the same view:
            // the cost of a keystroke depends on where it lands.
            QTextCursor caret(plainBox.document());
            caret.setPosition(d.subject->textCursor().position());
            plainBox.setTextCursor(caret);
            plainBox.verticalScrollBar()->setValue(d.subject->verticalScrollBar()->value());
            Settle(plainBox);
            d.subject->setFocus();
            keysDialog.push_back(KeystrokeMillis(*d.subject, d.dialog));
            keysPlain.push_back(KeystrokeMillis(plainBox, plainBox));
            keysAgain.push_back(KeystrokeMillis(*d.subject, d.dialog));
            // What moving the view that far costs a plain box, for comparison with a jump.
            plainBox.verticalScrollBar()->setValue(plainBox.verticalScrollBar()->maximum());
            Settle(plainBox);
            plainJumps.push_back(Millis([&] {
                plainBox.verticalScrollBar()->setValue(0);
                Settle(plainBox);
                plainBox.repaint();
            }));
            // And what a click that only moves the caret costs it.
            const QRect line = plainBox.cursorRect(QTextCursor(plainBox.document()->findBlockByNumber(4)));
            plainClicks.push_back(Millis([&] {
                QTest::mouseClick(plainBox.viewport(), Qt::LeftButton, {}, line.center() + QPoint(20, 0));
                Settle(plainBox);
            }));
        }
        SizeFigures f{bench::Median(core16), bench::Median(total), bench::Median(perMatch),
                      bench::Median(processPerMatch), found};
        sizes.push_back(f);
        std::printf("   %2d MiB, %7d matches: core %8.1f ms, click to shown %8.1f ms (ratio %.2f, goal <= 1.3 at 16)\n",
                    mebibytes, found, f.core, f.shown, f.shown / f.core);
        std::printf("      longest unanswered %7.1f ms, longest without the progress window %7.1f ms (goal <= 400)\n",
                    bench::Median(unanswered), bench::Median(uncovered));
        std::printf("      step %6.2f ms (%.2fx the step at 100), jump %6.2f ms (%.2fx; goal <= 2 at 16)\n",
                    bench::Median(steps), bench::Median(steps) / bench::Median(stepHundred), bench::Median(jumps),
                    bench::Median(jumps) / bench::Median(stepHundred));
        std::printf("      the same view move in a plain box %6.2f ms\n", bench::Median(plainJumps));
        std::printf("      Go to Match %6.2f ms (%.2fx), click on a match %6.2f ms (%.2fx; goal <= 2 at 100,000)\n",
                    bench::Median(goTos), bench::Median(goTos) / bench::Median(stepHundred), bench::Median(clicks),
                    bench::Median(clicks) / bench::Median(stepHundred));
        std::printf("      a click in a plain box %6.2f ms\n", bench::Median(plainClicks));
        std::printf(
            "      first keystroke after the result %7.2f ms, plain box %7.2f ms (difference %.2f; goal <= 50)\n",
            bench::Median(keysDialog), bench::Median(keysPlain), bench::Median(keysDialog) - bench::Median(keysPlain));
        std::printf("      the next keystroke in the dialog %7.2f ms\n", bench::Median(keysAgain));
        std::printf("      peak memory per match: window %.0f bytes (goal <= 250), whole process %.0f bytes\n",
                    f.memoryPerMatch, f.processPerMatch);
    }
    // 6. Pasting 16 MiB over everything, and a 1,000,000-character line:
    // pasting it, the idle window with the caret on it, and typing in it.
    {
        Dialog lone;
        lone.subject->setFocus();
        QApplication::setActiveWindow(&lone.dialog);
        auto paste = [&](const QString& text) {
            QApplication::clipboard()->setText(text);
            return Millis([&] {
                QTest::keyClick(lone.subject, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(lone.subject, Qt::Key_V, Qt::ControlModifier);
                Settle(lone.dialog);
            });
        };
        const double big16 = paste(bench::MakeWordText(16 << 20));
        const double shortText = paste(QStringLiteral("x"));
        QString line = bench::MakeWordText(1000000).replace(QChar(u'\n'), QChar(u' '));
        const double cpuBefore = CpuMillis();
        const double pasted = paste(line);
        const double pasteCpu = CpuMillis() - cpuBefore;
        Settle(lone.dialog);
        const double idleFrom = CpuMillis();
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        const double idleCpu = CpuMillis() - idleFrom;
        std::vector<double> keys;
        for (int i = 0; i < 5; ++i)
            keys.push_back(KeystrokeMillis(*lone.subject, lone.dialog));
        std::printf("6. paste 16 MiB over everything %8.1f ms (a one-character paste %.1f ms)\n", big16, shortText);
        std::printf("   a 1,000,000-character line: paste %.1f ms (%.1f ms CPU), idle 3 s %.1f ms CPU (goal: none "
                    "measurable), keystroke %.1f ms (goal <= 50)\n",
                    pasted, pasteCpu, idleCpu, bench::Median(keys));
        // The same line with a result: Search, steps, the keystroke that
        // discards it, and a click in the line with the keystroke after it.
        lone.pattern->setPlainText(kPattern);
        const double searched = Millis([&] { lone.Click("IDC_SEARCH"); });
        std::vector<double> steps;
        for (int i = 0; i < 5; ++i)
            steps.push_back(Millis([&] { lone.Click("IDC_MATCH_NEXT"); }));
        const int lineMatches = lone.dialog.Store().MatchCount();
        const QRect caret = lone.subject->cursorRect();
        const double click = Millis([&] {
            QTest::mouseClick(lone.subject->viewport(), Qt::LeftButton, {}, QPoint(40, caret.center().y()));
            Settle(lone.dialog);
        });
        std::vector<double> stepsAfterClick;
        for (int i = 0; i < 5; ++i)
            stepsAfterClick.push_back(Millis([&] { lone.Click("IDC_MATCH_NEXT"); }));
        lone.subject->setFocus();
        const double discard = KeystrokeMillis(*lone.subject, lone.dialog);
        const double again = KeystrokeMillis(*lone.subject, lone.dialog);
        std::printf("   with %d matches in it: Search %.1f ms, step %.2f ms; a click in the line %.1f ms, a step after "
                    "it %.2f ms; the keystroke that discards the result %.1f ms, the next %.1f ms\n",
                    lineMatches, searched, bench::Median(steps), click, bench::Median(stepsAfterClick), discard, again);
        // A short line above it: Enter splits the long line, then up and down between the two.
        QTest::keyClick(lone.subject, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(lone.subject, QStringLiteral("above"));
        const double enter = Millis([&] {
            QTest::keyClick(lone.subject, Qt::Key_Return);
            Settle(lone.dialog);
        });
        QTest::keyClick(lone.subject, Qt::Key_Right, Qt::ControlModifier);
        Settle(lone.dialog);
        std::vector<double> vertical;
        for (int i = 0; i < 6; ++i)
            vertical.push_back(Millis([&] {
                QTest::keyClick(lone.subject, i % 2 ? Qt::Key_Down : Qt::Key_Up);
                Settle(lone.dialog);
            }));
        std::printf("   Enter in it %.1f ms; up or down between it and a short line %.2f ms\n", enter,
                    bench::Median(vertical));
    }
    if (sizes.size() == 3)
        std::printf("   growth 1 -> 16 MiB: matches x%.1f, core x%.1f, click to shown x%.1f, memory per match x%.2f\n",
                    static_cast<double>(sizes[2].matches) / sizes[0].matches, sizes[2].core / sizes[0].core,
                    sizes[2].shown / sizes[0].shown, sizes[2].memoryPerMatch / sizes[0].memoryPerMatch);
    return 0;
}
