// Times the real dialog, offscreen, against the core evaluation and a plain
// Qt text box, side by side in one run. Prints figures and ratios; it never
// fails on a slow machine.
#include "eval/Cancellation.h"
#include "eval/Evaluation.h"
#include "platform/Controls.h"
#include "ui/CGlyphwickDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ordinary text lines of words, three in five ending in a digit.
QString MakeText(int bytes)
{
    static const char* words[] = {"the", "quick",   "brown",      "fox",     "jumps", "over", "lazy", "dog",
                                  "and", "regular", "expression", "matches", "every", "line", "of",   "text"};
    std::mt19937 random(7);
    QString text;
    text.reserve(bytes + 100);
    int column = 0;
    while (text.size() < bytes) {
        QString word = QString::fromLatin1(words[random() % 16]);
        if (random() % 5 < 3)
            word += QString::number(random() % 10);
        text += word;
        column += static_cast<int>(word.size()) + 1;
        if (column > 70) {
            text += QChar(u'\n');
            column = 0;
        } else {
            text += QChar(u' ');
        }
    }
    return text;
}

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
    }

    void Click(const char* name)
    {
        auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        Settle(dialog);
    }
};

const QString kPattern = QStringLiteral("([a-z]+)([0-9])");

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("GlyphwickBench"));
    const int rounds = 5;

    const QString big = MakeText(1 << 20);
    const QString small = MakeText(1 << 20).left(1500);

    Dialog d;
    d.pattern->setPlainText(kPattern);

    // 1. From the Search click to everything shown, against the core alone.
    std::vector<double> core, dialog;
    int matches = 0;
    for (int i = 0; i < rounds; ++i) {
        d.subject->setPlainText(big);
        Settle(d.dialog);
        EvaluationRequest request{
            ToU16(kPattern), ToU16(QString(big).replace(QChar(u'\n'), QStringLiteral("\r\n"))), 0, false, false, false};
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
    std::printf("1. core evaluation          %8.1f ms\n", Median(core));
    std::printf("   Search click to shown    %8.1f ms   ratio %.2f (goal <= 3)\n", Median(dialog),
                Median(dialog) / Median(core));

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
    std::printf("2. step at %6d matches    %8.2f ms\n", matches, Median(stepBig));
    std::printf("   step at %6d matches    %8.2f ms   ratio %.2f (goal <= 2)\n", few.dialog.Store().MatchCount(),
                Median(stepSmall), Median(stepBig) / Median(stepSmall));

    // 3. A keystroke in the big subject with no result held, against a plain box.
    d.subject->setPlainText(big);
    Settle(d.dialog);
    QPlainTextEdit plain;
    plain.resize(d.subject->size());
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setPlainText(big);
    plain.show();
    Settle(plain);
    std::vector<double> inDialog, inPlain;
    for (int i = 0; i < 40; ++i) {
        d.subject->setFocus();
        inDialog.push_back(Millis([&] {
            QTest::keyClick(d.subject, Qt::Key_X);
            Settle(d.dialog);
        }));
        inPlain.push_back(Millis([&] {
            QTest::keyClick(&plain, Qt::Key_X);
            Settle(plain);
        }));
    }
    std::printf("3. keystroke in plain box   %8.3f ms\n", Median(inPlain));
    std::printf("   keystroke in the dialog  %8.3f ms   ratio %.2f (goal <= 1.5)\n", Median(inDialog),
                Median(inDialog) / Median(inPlain));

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
    std::printf("4. Cancel to engine stopped %8.3f ms   (core, cancelled from another thread)\n", Median(engineStop));
    std::printf("   Cancel click to dialog   %8.3f ms   (goal <= 100; worst of %d: %.3f ms)\n", Median(dialogBack),
                rounds, *std::max_element(dialogBack.begin(), dialogBack.end()));

    // 5. From the Search click until shown: the window answers, or the progress window is up.
    d.pattern->setPlainText(kPattern);
    for (int mebibytes : {1, 4}) {
        const QString text = MakeText(mebibytes << 20);
        std::vector<double> unanswered, uncovered, total;
        for (int i = 0; i < 3; ++i) {
            d.subject->setPlainText(text);
            Settle(d.dialog);
            Stretches s;
            total.push_back(Millis([&] { s = MeasureStretches(d.dialog, [&] { d.Click("IDC_SEARCH"); }); }));
            unanswered.push_back(s.unanswered);
            uncovered.push_back(s.uncovered);
        }
        std::printf("5. %2d MiB, %7d matches: click to shown %8.1f ms, longest unanswered %7.1f ms, longest without"
                    " the progress window %7.1f ms (goal <= 400)\n",
                    mebibytes, d.dialog.Store().MatchCount(), Median(total), Median(unanswered), Median(uncovered));
    }
    return 0;
}
