/*
 * Checks the engine's stack guard. Recursion past the guard's limit ends as an error_stack result
 * instead of a crash, and a huge pattern ends as error_space. With default limits, a
 * 200000-character subject completes. The deep runs go through Unlimited so that no modelled
 * program's limit stops them first.
 */
#include "TestText.h"
#include "eval/Evaluation.h"

#include <gtest/gtest.h>

namespace {

// The guard's own limits, with no modelled program's stack before them.
EvaluationRequest Unlimited(EvaluationRequest request)
{
    request.stackLimit = 0;
    return request;
}

TEST(StackGuard, DeepRecursionBecomesAnErrorNotACrash)
{
    std::u16string subject(200000, u'x');
    MatchResultStore store;
    // A finished run first, so the checks below can show that the failed run leaves the store's
    // last subject as it was.
    Evaluate({u"a", u"a", 0, false, false, false}, store);

    EngineLimits small{std::size_t{8} << 20};
    // The recursion grows with the subject, and 200000 characters need more than an 8 MiB guard
    // allows.
    EvaluationResult r = Evaluate(Unlimited({u"(.|\\n)*", subject, 0, false, false, false}), store, small);
    EXPECT_EQ(r.outcome, EvaluationOutcome::RegexError);
    EXPECT_EQ(r.errorCode, std::regex_constants::error_stack);
    EXPECT_EQ(r.matchPaneText, RegexErrorText(std::regex_constants::error_stack));
    EXPECT_EQ(store.MatchCount(), 0);
    EXPECT_EQ(store.m_currentMatch, -1);
    EXPECT_EQ(store.m_lastSubject, u"a");

    // The program goes on: the next evaluation works.
    r = Evaluate({u"x+", u"axxb", 0, false, false, false}, store, small);
    EXPECT_EQ(r.outcome, EvaluationOutcome::Completed);
    EXPECT_EQ(MatchTexts(store), std::vector<std::u16string>{u"xx"});
}

TEST(StackGuard, DefaultStackCarriesLongSubjects)
{
    std::u16string subject(200000, u'x');
    MatchResultStore store;
    EvaluationResult r = Evaluate(Unlimited({u"(.|\\n)*", subject, 0, false, false, false}), store);
    ASSERT_EQ(r.outcome, EvaluationOutcome::Completed);
    ASSERT_EQ(store.MatchCount(), 2); // the whole subject, then the empty match at its end
    EXPECT_EQ(store.Match(0).text.size(), subject.size());
}

TEST(StackGuard, HugePatternIsRefusedInWords)
{
    MatchResultStore store;
    EngineLimits small{std::size_t{8} << 20};
    // Four thousand literal characters are more than the 8 MiB guard lets the compiler handle, so
    // compiling fails with error_space.
    EvaluationResult r = Evaluate({std::u16string(4000, u'a'), u"a", 0, false, false, false}, store, small);
    EXPECT_EQ(r.outcome, EvaluationOutcome::RegexError);
    EXPECT_EQ(r.errorCode, std::regex_constants::error_space);
}

} // namespace
