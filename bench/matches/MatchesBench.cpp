// Times the all-matches window at 1.5 million rows against the same window
// at a thousand: opening it, scrolling it, and following the main window to
// its last match. Prints figures and ratios; it never fails on a slow machine.
#include "../BenchSubject.h"
#include "../Median.h"
#include "../Stopwatch.h"
#include "eval/Evaluation.h"
#include "eval/MatchResultStore.h"
#include "matches/MatchesWindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::Millis;

// Builds one subject from `copies` back-to-back copies of the bench subject and evaluates it into
// a fresh store, so 16 copies give 16 times the matches of one.
MatchResultStore Store(int copies)
{
    const std::u16string part = bench::MakeSubject();
    EvaluationRequest request;
    // Each run of word characters makes one match, with its first character as group 1 and the
    // rest as group 2.
    request.pattern = u"(\\w)(\\w*)";
    for (int i = 0; i < copies; ++i)
        request.subject += part;
    MatchResultStore store;
    Evaluate(request, store);
    return store;
}

// Each field holds the median milliseconds of one step over all rounds.
struct Figures {
    double open = 0, scroll = 0, page = 0, follow = 0, renew = 0;
};

// One window over the store: opened, scrolled to random places, paged, and
// made to follow a jump to the last match, each step painted.
Figures Measure(MatchResultStore& store, int rounds)
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    std::vector<double> open, scroll, page, follow, renew;
    bench::Random random{7};
    for (int round = 0; round < rounds; ++round) {
        // Each round starts at the first match, so the later follow is a full jump from the top to
        // the end.
        store.m_currentMatch = 0;
        auto window = std::make_unique<MatchesWindow>(&owner, store, [](std::int32_t) {});
        QTableView* table = nullptr;
        open.push_back(Millis([&] {
            window->Show();
            table = owner.findChild<QTableView*>(QStringLiteral("allMatchesTable"));
            QApplication::processEvents();
            // Repainting right away puts the paint inside the timed step instead of leaving it to
            // a later event.
            table->viewport()->repaint();
        }));
        QScrollBar* bar = table->verticalScrollBar();
        for (int i = 0; i < 20; ++i) {
            // The bound is the bar's maximum plus one, widened to size_t before adding.
            const int to = static_cast<int>(random.Below(static_cast<std::size_t>(bar->maximum()) + 1));
            scroll.push_back(Millis([&] {
                bar->setValue(to);
                table->viewport()->repaint();
            }));
            page.push_back(Millis([&] {
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                table->viewport()->repaint();
            }));
        }
        store.m_currentMatch = store.MatchCount() - 1;
        follow.push_back(Millis([&] {
            window->Follow();
            table->viewport()->repaint();
        }));
        // A run takes the result away and brings a new one of the same size.
        MatchResultStore away;
        // Swapping in the empty store makes the window follow an empty result; swapping back
        // restores the full one, so the timed follow below meets a whole new result.
        store.SwapVectors(away);
        window->Follow();
        store.SwapVectors(away);
        store.m_currentMatch = 0;
        renew.push_back(Millis([&] {
            window->Follow();
            table->viewport()->repaint();
        }));
    }
    // Each call seeds its own Random with 7, so the large and small stores see the same sequence
    // of draws, scaled to their own bar ranges.
    return {bench::Median(open), bench::Median(scroll), bench::Median(page), bench::Median(follow),
            bench::Median(renew)};
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept; otherwise offscreen lets the bench run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument sets the rounds, at least one: "0" or a non-number gives 1, and no
    // argument gives 5.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    std::printf("Filling the stores (16 copies of the 1 MiB subject, (\\w)(\\w*))...\n");
    MatchResultStore large = Store(16);
    MatchResultStore small;
    {
        EvaluationRequest request;
        request.pattern = u"(\\w)(\\w*)";
        // The small store takes the first 6000 UTF-16 code units of one copy.
        request.subject = bench::MakeSubject().substr(0, 6000);
        Evaluate(request, small);
    }
    // The column count is printed as 4 plus 3 per group of the first match, so two groups give 10.
    std::printf("large: %d matches, %d columns; small: %d matches\n\n", large.MatchCount(), 4 + 3 * large.GroupCount(0),
                small.MatchCount());

    const Figures big = Measure(large, rounds);
    const Figures few = Measure(small, rounds);
    std::printf("%-34s %12s %12s %8s\n", "median of each step, painted (ms)", "large", "small", "ratio");
    const auto row = [](const char* what, double l, double s) {
        // Each ratio is large over small; a zero small median prints 0 instead of dividing by
        // zero.
        std::printf("%-34s %12.2f %12.2f %8.2f\n", what, l, s, s > 0 ? l / s : 0.0);
    };
    row("open the window", big.open, few.open);
    row("scroll to a random place", big.scroll, few.scroll);
    row("page down", big.page, few.page);
    row("follow a jump to the last match", big.follow, few.follow);
    row("follow a new result", big.renew, few.renew);
    return 0;
}
