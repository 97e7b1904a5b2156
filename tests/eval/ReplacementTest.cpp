/*
 * Runs each replacement case through Replace under both search rules and compares the produced
 * text with the case's expected text for that rule. It then checks the matched flag, the error
 * outcomes and a cancelled run. A case holds a pattern, a subject and a format request, plus one
 * expected text for each rule. The two texts differ only where the rules find different matches,
 * as with empty matches and a caret.
 */
#include "eval/Replacement.h"
#include "TestText.h"

#include <gtest/gtest.h>

namespace {

struct ReplaceCase {
    const char* name;
    std::u16string pattern, subject;
    ReplaceRequest replace;
    std::u16string iterator;   // std::regex_replace's text
    std::u16string freshStart; // the fresh-start loop's
    // Passed as Replace's grammar argument; only the bre case sets it, to 1, and writes its
    // parentheses and format back-references escaped.
    int grammar = 0;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplaceTable : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTable, GivesTheLibrarysTextUnderEitherRule)
{
    const ReplaceCase& c = GetParam();
    for (SearchRule rule : {SearchRule::Iterator, SearchRule::FreshStart}) {
        // The three flags between grammar and rule stay false, so only the rule changes between
        // the two passes.
        const ReplaceResult r = Replace({c.pattern, c.subject, c.grammar, false, false, false, rule}, c.replace);
        ASSERT_EQ(r.outcome, EvaluationOutcome::Completed);
        // Narrow makes both texts readable ASCII so a mismatch prints legibly, and the streamed
        // label names the rule that failed.
        EXPECT_EQ(Narrow(r.text), Narrow(rule == SearchRule::Iterator ? c.iterator : c.freshStart))
            << (rule == SearchRule::Iterator ? "iterator" : "fresh start");
    }
}

// Worked examples: "x*" on "ab" gives empty matches at 0, 1 and 2 for the iterator, so "-a-b-",
// while the fresh-start loop stops after 1, giving "-a-b". "$$<$`|$'>" around the "b" of "abc"
// yields "$", then the prefix "a" and the suffix "c". "^a" on "aaa" changes only the first a for
// the iterator but all three for the fresh start.
INSTANTIATE_TEST_SUITE_P(
    Formats, ReplaceTable,
    testing::Values(
        ReplaceCase{
            "groups_and_whole", u"(\\w)(\\d)", u"a1 b2", {u"[$2$1|$&]"}, u"[1a|a1] [2b|b2]", u"[1a|a1] [2b|b2]"},
        ReplaceCase{"dollar_prefix_suffix", u"b", u"abc", {u"$$<$`|$'>"}, u"a$<a|c>c", u"a$<a|c>c"},
        ReplaceCase{"sed", u"(a)(b)", u"xabx", {u"\\2\\1&", true}, u"xbaabx", u"xbaabx"},
        ReplaceCase{"no_copy", u"\\d", u"a1b2", {u"<$&>", false, true}, u"<1><2>", u"<1><2>"},
        ReplaceCase{"first_only", u"\\d", u"a1b2", {u"#", false, false, true}, u"a#b2", u"a#b2"},
        // The rules differ where their match lists do.
        ReplaceCase{"empty_matches", u"x*", u"ab", {u"-"}, u"-a-b-", u"-a-b"},
        ReplaceCase{"caret", u"^a", u"aaa", {u"b"}, u"baa", u"bbb"},
        ReplaceCase{"non_bmp", u".", u"\U0001F600b", {u"<$&>"}, u"<\U0001F600><b>", u"<\U0001F600><b>"},
        ReplaceCase{"nothing_matched", u"z", u"abc", {u"-"}, u"abc", u"abc"},
        ReplaceCase{"bre", u"\\(a\\)b", u"ab", {u"\\1\\1", true}, u"aa", u"aa", 1}),
    [](const testing::TestParamInfo<ReplaceCase>& i) { return std::string(i.param.name); });

TEST(Replace, SaysWhetherAnythingMatchedAndReportsErrors)
{
    // A request built from two fields leaves the grammar, the flags and the rule at their
    // defaults.
    EXPECT_TRUE(Replace({u"b", u"abc"}, {u"x"}).matched);
    EXPECT_FALSE(Replace({u"z", u"abc"}, {u"x"}).matched);
    // An unclosed parenthesis gives RegexError with the library's error_paren code.
    const ReplaceResult bad = Replace({u"(", u"abc"}, {u"x"});
    EXPECT_EQ(bad.outcome, EvaluationOutcome::RegexError);
    EXPECT_EQ(bad.errorCode, std::regex_constants::error_paren);
    // An empty subject gets the EmptySubject outcome, not a completed run with no match.
    EXPECT_EQ(Replace({u"a", u""}, {u"x"}).outcome, EvaluationOutcome::EmptySubject);

    // The token is already cancelled when Replace starts. The nested-star pattern on 30 a's with
    // no b is one whose backtracking can run for a long time, and the cancelled run reports
    // error_complexity.
    CancelToken token;
    token.Cancel();
    EngineLimits limits;
    limits.cancel = &token;
    const ReplaceResult cancelled = Replace({u"(a*)*b", std::u16string(30, u'a')}, {u"x"}, limits);
    EXPECT_EQ(cancelled.errorCode, std::regex_constants::error_complexity);
}

} // namespace
