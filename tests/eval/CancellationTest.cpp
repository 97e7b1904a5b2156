#include "eval/Cancellation.h"
#include "eval/Evaluation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using std::regex_constants::error_complexity;

// Takes minutes to run out: the matcher backtracks through every split of the a's.
const EvaluationRequest kCatastrophic{u"(a*)*b", std::u16string(30, u'a'), 0, false, false, false};

void ExpectCancelled(const EvaluationResult& r, const MatchResultStore& store)
{
    EXPECT_EQ(r.outcome, EvaluationOutcome::RegexError);
    EXPECT_EQ(r.errorCode, error_complexity);
    EXPECT_EQ(r.matchPaneText, u"Error:\r\nregular expression error\r\n"
                               u"An attempted match failed because it was too complex.");
    EXPECT_EQ(store.MatchCount(), 0);
    EXPECT_EQ(store.m_currentMatch, -1);
    EXPECT_EQ(store.m_currentGroup, -1);
}

TEST(Cancellation, StopsACatastrophicRunSoonAfterTheCancel)
{
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "exact match" : "search");
        MatchResultStore store;
        Evaluate({u"x", u"axb", 0, false, false, false}, store);
        EvaluationRequest request = kCatastrophic;
        request.exactMode = exact;

        CancelToken token;
        std::chrono::steady_clock::time_point cancelledAt;
        std::thread canceller([&] {
            std::this_thread::sleep_for(100ms);
            cancelledAt = std::chrono::steady_clock::now();
            token.Cancel();
        });
        EngineLimits limits;
        limits.cancel = &token;
        EvaluationResult r = Evaluate(request, store, limits);
        auto stoppedAfter = std::chrono::steady_clock::now() - cancelledAt;
        canceller.join();

        ExpectCancelled(r, store);
        // The earlier record stays; the mode is the cancelled run's, as the pattern compiled.
        EXPECT_EQ(store.m_lastPattern, u"x");
        EXPECT_EQ(store.m_lastSubject, u"axb");
        EXPECT_EQ(store.m_exactMode, exact);
        // Generous: a loaded machine must not fail this, a run that ignores the cancel does.
        EXPECT_LT(stoppedAfter, 5s);
    }
}

TEST(Cancellation, ATokenCancelledBeforehandStopsTheRunAtOnce)
{
    CancelToken token;
    token.Cancel();
    EngineLimits limits;
    limits.cancel = &token;
    MatchResultStore store;
    ExpectCancelled(Evaluate(kCatastrophic, store, limits), store);
    // Even a run that would finish at once.
    ExpectCancelled(Evaluate({u"b", u"abc", 0, false, false, false}, store, limits), store);
}

TEST(Cancellation, MatchesFoundBeforeTheCancelAreDiscarded)
{
    // Many quick matches, then a long hopeless stretch that the cancel interrupts.
    std::u16string subject;
    for (int i = 0; i < 20000; ++i)
        subject += u"b ";
    subject += std::u16string(30, u'a');
    CancelToken token;
    CancelAfter timer(token, 300ms);
    EngineLimits limits;
    limits.cancel = &token;
    MatchResultStore store;
    ExpectCancelled(Evaluate({u"b|(a*)*c", subject, 0, false, false, false}, store, limits), store);
}

// Whenever the cancel lands, while searching or while recording, the run
// either completes in full or ends as cancelled: never a store cut short.
TEST(Cancellation, NeverLeavesAPartialResult)
{
    const std::u16string subject(300000, u'x');
    MatchResultStore full;
    Evaluate({u".", subject, 0, false, false, false}, full);
    ASSERT_EQ(full.MatchCount(), 300000);
    for (auto delay : {0ms, 5ms, 10ms, 20ms, 40ms, 80ms}) {
        CancelToken token;
        CancelAfter timer(token, delay);
        EngineLimits limits;
        limits.cancel = &token;
        MatchResultStore store;
        EvaluationResult r = Evaluate({u".", subject, 0, false, false, false}, store, limits);
        if (r.outcome == EvaluationOutcome::Completed)
            EXPECT_EQ(store.MatchCount(), 300000) << delay.count() << " ms";
        else
            ExpectCancelled(r, store);
    }
}

TEST(Cancellation, AnUncancelledTokenChangesNothing)
{
    CancelToken token;
    EngineLimits limits;
    limits.cancel = &token;
    MatchResultStore store;
    EvaluationResult r = Evaluate({u"(a)(b)?", u"a ab", 0, false, false, false}, store, limits);
    ASSERT_EQ(r.outcome, EvaluationOutcome::Completed);
    EXPECT_EQ(store.MatchCount(), 2);
    EXPECT_GT(r.runTime, 0ns);

    // The stack guard still reports its own error, not a cancel.
    limits.stackBytes = std::size_t{8} << 20;
    EvaluationRequest deep{u"(.|\\n)*", std::u16string(200000, u'x'), 0, false, false, false};
    deep.stackLimit = 0; // the guard's own limit, not a modelled program's
    r = Evaluate(deep, store, limits);
    EXPECT_EQ(r.errorCode, std::regex_constants::error_stack);
}

TEST(Cancellation, CancelAfterFiresOnlyWhenTheTimeRunsOut)
{
    CancelToken early;
    {
        CancelAfter timer(early, 10s);
    }
    EXPECT_FALSE(early.IsCancelled());

    CancelToken late;
    CancelAfter timer(late, 20ms);
    for (int i = 0; i < 500 && !late.IsCancelled(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(late.IsCancelled());

    CancelToken forever;
    CancelAfter never(forever, std::chrono::nanoseconds::max());
    EXPECT_FALSE(forever.IsCancelled());
}

} // namespace
