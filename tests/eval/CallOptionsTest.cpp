/*
 * Tests the options a call carries into an evaluation. These are stack sizes as text in both
 * directions, flag-name lists, submatch lists, and how Evaluate, Replace and Split treat a
 * modelled stack limit, a locale that cannot be used, and split token positions. Tests reuse one
 * MatchResultStore across calls, and each count read from it reflects only the latest run. The
 * stack tests build their requests through Deep, whose needed stack grows with the subject's
 * length.
 */
#include "eval/CallOptions.h"
#include "eval/Evaluation.h"
#include "eval/Replacement.h"
#include "eval/TokenSplit.h"

#include <gtest/gtest.h>

namespace {

TEST(CallOptions, StackSizesReadAndSaid)
{
    // K, M and G, optionally followed by iB, scale by powers of 1024, a bare number is bytes, and
    // "unlimited" maps to 0. The parse rejects a zero, an empty text, a suffix without a number,
    // inner space, a sign, an unknown suffix, and a product too large for size_t.
    const std::pair<const char*, std::optional<std::size_t>> read[] = {
        {"8M", std::size_t{8} << 20},
        {"512K", std::size_t{512} << 10},
        {"1G", std::size_t{1} << 30},
        {"8MiB", std::size_t{8} << 20},
        {"65536", 65536},
        {"unlimited", 0},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"8 M", std::nullopt},
        {"-1M", std::nullopt},
        {"8T", std::nullopt},
        {"99999999999999G", std::nullopt},
    };
    for (const auto& [text, bytes] : read)
        EXPECT_EQ(ParseStackSize(text), bytes) << text;

    // A size prints in the largest unit it reaches, with one decimal rounded up, and whole figures
    // drop the decimal. Worked example: three tenths of a MiB is 1048576*3/10 = 314572 bytes after
    // integer division, just under 0.3 MiB, and rounding up still shows 23.3.
    const std::pair<std::size_t, const char*> said[] = {
        {std::size_t{8} << 20, "8 MiB"},
        {std::size_t{512} << 10, "512 KiB"},
        {900, "900 bytes"},
        {(std::size_t{8} << 20) + 1, "8.1 MiB"}, // up: a figure just over 8 MiB never reads as 8
        {std::size_t{23} * (1 << 20) + (1 << 20) * 3 / 10, "23.3 MiB"},
        {std::size_t{3} << 30, "3 GiB"},
    };
    for (const auto& [bytes, text] : said)
        EXPECT_EQ(StackSizeText(bytes), text) << bytes;
    // The article follows how the figure is spoken, so "8" and "18" take "an" while "1", "512" and
    // "110" take "a".
    EXPECT_EQ(ArticleFor("8 MiB"), "an");
    EXPECT_EQ(ArticleFor("18 MiB"), "an");
    EXPECT_EQ(ArticleFor("1 MiB"), "a");
    EXPECT_EQ(ArticleFor("512 KiB"), "a");
    EXPECT_EQ(ArticleFor("110 MiB"), "a");
}

TEST(CallOptions, FlagListsTakeNamesWithOrWithoutPrefix)
{
    // Each case gives the list, the bits it should set (or nullopt when the list is rejected), and
    // the name expected back as unknown.
    struct Case {
        const char* list;
        std::optional<std::uint32_t> set;
        const char* unknown;
    };
    // A name may carry the match_ or std::regex_constants:: prefix and spaces around commas, and
    // an empty list sets nothing. An empty item, an unknown name or a bare prefix rejects the
    // whole list. Only a real name is reported as unknown, never an empty item.
    const Case cases[] = {
        {"", 0, ""},
        {"not_bol", 1U << 0, ""},
        {"match_not_bol,std::regex_constants::match_prev_avail", (1U << 0) | (1U << 7), ""},
        {" any , continuous ", (1U << 4) | (1U << 6), ""},
        {"not_bol,,", std::nullopt, ""},
        {"multiline", std::nullopt, "multiline"},
        {"match_", std::nullopt, "match_"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a name left over from an earlier case cannot satisfy
        // the check.
        std::string unknown;
        EXPECT_EQ(ParseFlagList(c.list, kMatchFlagNames, unknown), c.set) << c.list;
        EXPECT_EQ(unknown, c.unknown) << c.list;
    }
    std::string unknown;
    // The syntax-option table has its own bit order, in which multiline is bit 3. FlagListText
    // prints those bits back as the same list, and SyntaxOptions and MatchFlags turn stored bits
    // into the library's own constants.
    EXPECT_EQ(ParseFlagList("nosubs,multiline", kSyntaxOptionNames, unknown), (1U << 0) | (1U << 3));
    EXPECT_EQ(FlagListText((1U << 0) | (1U << 3), kSyntaxOptionNames), "nosubs,multiline");
    EXPECT_EQ(SyntaxOptions(1U << 3), std::regex_constants::multiline);
    EXPECT_EQ(MatchFlags((1U << 1) | (1U << 5)),
              std::regex_constants::match_not_eol | std::regex_constants::match_not_null);
    EXPECT_EQ(MissingFlag(0xF, 0xFF), "") << "this library has every flag";
}

TEST(CallOptions, SubmatchLists)
{
    // An item is a submatch index of at least -1, where -1 is the text between matches as Split
    // uses it. An empty list, a trailing comma, a non-number and 12345 are all rejected.
    // Duplicates are kept.
    const std::pair<const char*, std::optional<std::vector<int>>> cases[] = {
        {"-1", std::vector<int>{-1}},
        {"-1,0", std::vector<int>{-1, 0}},
        {" 1 , 2 ", std::vector<int>{1, 2}},
        {"0,0", std::vector<int>{0, 0}},
        {"", std::nullopt},
        {"-2", std::nullopt},
        {"1,", std::nullopt},
        {"a", std::nullopt},
        {"12345", std::nullopt},
    };
    for (const auto& [list, submatches] : cases)
        EXPECT_EQ(ParseSubmatchList(list), submatches) << list;
}

// Searches (a|b)* over length copies of 'a' under the given modelled stack limit, where 0 means no
// limit. The stack the run needs grows with length, as the next test measures.
EvaluationRequest Deep(std::size_t length, std::size_t stackLimit)
{
    EvaluationRequest request{u"(a|b)*", std::u16string(length, u'a'), 0, false, false, true};
    request.stackLimit = stackLimit;
    return request;
}

// A run that needs more stack than the modelled program has is that
// program's crash, not a result; unlimited, it is the result, with its figure.
TEST(CallStack, OverflowIsWhatTheProgramGets)
{
    MatchResultStore store;
    // A hundred characters need far less than a mebibyte, so the default limit lets the run
    // complete and still report its figure.
    EvaluationResult small = Evaluate(Deep(100, kDefaultStackLimit), store);
    ASSERT_EQ(small.outcome, EvaluationOutcome::Completed);
    EXPECT_GT(small.stackBytes, 0U);
    EXPECT_LT(small.stackBytes, std::size_t{1} << 20);

    // With no limit both runs complete. The half-length run serves only the ratio checked below.
    EvaluationResult half = Evaluate(Deep(10000, 0), store);
    EvaluationResult full = Evaluate(Deep(20000, 0), store);
    ASSERT_EQ(full.outcome, EvaluationOutcome::Completed);
    // Each Evaluate replaces the store's record, so this count is the full run's alone.
    EXPECT_EQ(store.MatchCount(), 1);
    // The unlimited run needs more than the default limit, which is why the same subject crashes
    // under that limit below.
    EXPECT_GT(full.stackBytes, kDefaultStackLimit);
    // The figure grows with the recursion, one frame set per character.
    EXPECT_NEAR(static_cast<double>(full.stackBytes) / static_cast<double>(half.stackBytes), 2.0, 0.1);

    // Under the default limit the same run is a modelled crash. It reports the same needed figure
    // as the unlimited run, empties the store and sets no regex error code.
    EvaluationResult crash = Evaluate(Deep(20000, kDefaultStackLimit), store);
    EXPECT_EQ(crash.outcome, EvaluationOutcome::StackOverflow);
    EXPECT_EQ(crash.stackBytes, full.stackBytes);
    EXPECT_EQ(
        crash.matchPaneText, u"Stack overflow: a program with an 8 MiB stack crashes here (this run needed " + [&] {
            const std::string n = StackSizeText(full.stackBytes);
            return std::u16string(n.begin(), n.end());
        }() + u")");
    EXPECT_EQ(store.MatchCount(), 0);
    EXPECT_FALSE(crash.errorCode);

    // A 512 KiB limit takes "a" where 8 MiB took "an", through ArticleFor.
    crash = Evaluate(Deep(2000, std::size_t{512} << 10), store);
    EXPECT_EQ(crash.outcome, EvaluationOutcome::StackOverflow);
    EXPECT_TRUE(crash.matchPaneText.starts_with(u"Stack overflow: a program with a 512 KiB stack crashes here"));

    // Where the guard itself stops the run, the program needed more still.
    EngineLimits guard{std::size_t{8} << 20};
    crash = Evaluate(Deep(200000, std::size_t{1} << 20), store, guard);
    EXPECT_EQ(crash.outcome, EvaluationOutcome::StackOverflow);
    EXPECT_NE(crash.matchPaneText.find(u"needed more than "), std::u16string::npos);

    // Replace and Split model the same program.
    EXPECT_EQ(Replace(Deep(20000, kDefaultStackLimit), {u"x"}).outcome, EvaluationOutcome::StackOverflow);
    EXPECT_EQ(Replace(Deep(20000, 0), {u"x"}).outcome, EvaluationOutcome::Completed);
    EXPECT_EQ(Split(Deep(20000, kDefaultStackLimit), {-1}).outcome, EvaluationOutcome::StackOverflow);
}

// The sentence as the window shows it where one line does not fit: two
// lines in the pane, a short form in the status bar (whose stack field
// names the limit), the whole as its tip.
TEST(CallStack, OverflowSentenceInFormsThatFit)
{
    // Each row gives the modelled limit, the bytes needed, whether that figure is only a lower
    // bound, and the expected pane and status forms.
    struct Row {
        std::size_t limit, needed;
        bool exhausted;
        const char16_t *pane, *status;
    };
    // The pane breaks the sentence once with CRLF before "crashes here", and the status keeps only
    // the need, with "over" for a lower bound. Worked example: 1500000 bytes is about 1.43 MiB,
    // which rounds up to 1.5.
    const Row rows[] = {
        {std::size_t{8} << 20, std::size_t{23} << 20, false,
         u"Stack overflow: a program with an 8 MiB stack\r\ncrashes here (this run needed 23 MiB)",
         u"Stack overflow: needs 23 MiB"},
        {std::size_t{512} << 10, std::size_t{1} << 30, true,
         u"Stack overflow: a program with a 512 KiB stack\r\ncrashes here (this run needed more than 1 GiB)",
         u"Stack overflow: needs over 1 GiB"},
        {std::size_t{1} << 20, 1500000, false,
         u"Stack overflow: a program with a 1 MiB stack\r\ncrashes here (this run needed 1.5 MiB)",
         u"Stack overflow: needs 1.5 MiB"},
    };
    for (const Row& row : rows) {
        EvaluationRequest request;
        request.stackLimit = row.limit;
        const std::u16string sentence = StackOverflowText(request, row.needed, row.exhausted);
        const StackOverflowDisplay display = DisplayStackOverflow(sentence);
        EXPECT_EQ(display.pane, row.pane);
        EXPECT_EQ(display.status, row.status);
        EXPECT_EQ(display.tip, sentence);
    }
    // Any other text (a refusal, a message of the engine program) is kept whole.
    const std::u16string other = u"Error: the locale \"xx\" is not installed on this machine (see locale -a)";
    // Text that is not an overflow sentence passes unchanged into all three forms.
    EXPECT_EQ(DisplayStackOverflow(other), (StackOverflowDisplay{other, other, other}));
}

TEST(CallLocale, ALocaleNotInstalledIsRefusedInWords)
{
    // A locale that cannot be created refuses the run in Evaluate, Replace and Split alike, with a
    // sentence that names it.
    EvaluationRequest request{u"a", u"a", 0, false, false, false};
    request.locale = "xx_NOWHERE.UTF-8";
    MatchResultStore store;
    const EvaluationResult r = Evaluate(request, store);
    EXPECT_EQ(r.outcome, EvaluationOutcome::Refused);
    EXPECT_EQ(r.matchPaneText,
              u"Error: the locale \"xx_NOWHERE.UTF-8\" is not installed on this machine (see locale -a)");
    EXPECT_EQ(Replace(request, {u"x"}).outcome, EvaluationOutcome::Refused);
    EXPECT_EQ(Split(request, {-1}).outcome, EvaluationOutcome::Refused);
}

// In-process (libstdc++) the imbued locale decides; no global locale is set.
TEST(CallLocale, CAndUtf8ClassifyNonAsciiApart)
{
    // The request is the same both times, so only the locale decides how the accented letters are
    // classed: no match under "C" and one under "C.UTF-8".
    EvaluationRequest request{u"\\w+", u"\u00e9t\u00e9", 0, false, false, true};
    MatchResultStore store;
    request.locale = "C";
    Evaluate(request, store);
    EXPECT_EQ(store.MatchCount(), 0);
    request.locale = "C.UTF-8";
    Evaluate(request, store);
    EXPECT_EQ(store.MatchCount(), 1);
}

TEST(CallSplit, TokensWithPositionsInUtf16)
{
    // The emoji takes two UTF-16 units, so positions after it count from 2. Trace with the list
    // {-1, 0}: each comma yields the text before it and then itself. The empty text between the
    // two commas is a -1 token of length 0 at position 3. No token follows the final comma,
    // because the rest there is empty.
    EvaluationRequest request{u",", u"\U0001F600,,b,", 0, false, false, false};
    const SplitResult split = Split(request, {-1, 0});
    ASSERT_EQ(split.outcome, EvaluationOutcome::Completed);
    struct Expected {
        std::int32_t position, length;
        int submatch;
    };
    const std::vector<Expected> expected = {{0, 2, -1}, {2, 1, 0}, {3, 0, -1}, {3, 1, 0}, {4, 1, -1}, {5, 1, 0}};
    ASSERT_EQ(split.tokens.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(split.tokens[i].position, expected[i].position) << i;
        EXPECT_EQ(split.tokens[i].length, expected[i].length) << i;
        EXPECT_EQ(split.tokens[i].submatch, expected[i].submatch) << i;
    }
    // The rest after the last match is a -1 token whatever the list's order.
    request.pattern = u"(x)?,";
    request.subject = u"\U0001F600,,b";
    // Group 1 never takes part, so each of the two matches yields an unmatched token at position
    // -1 before its -1 text. The fifth token is still the rest "b" at position 4, even though -1
    // comes last in the list.
    const SplitResult rest = Split(request, {1, -1});
    ASSERT_EQ(rest.tokens.size(), 5U);
    EXPECT_EQ(rest.tokens[0].position, -1);
    EXPECT_FALSE(rest.tokens[0].matched);
    EXPECT_EQ(rest.tokens.back().submatch, -1);
    EXPECT_EQ(rest.tokens.back().position, 4);
}

} // namespace
