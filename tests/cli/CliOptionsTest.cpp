/*
 * Tests the command-line parser in-process. ParseArguments turns an argument list into a
 * ParsedArguments: its error is empty on success and otherwise holds the exact one-line usage
 * message, and its options hold the grammar index, flags, texts, timeout, stack, locale and
 * replacement settings. HelpText is searched for every option name and for the exit statuses. The
 * last test closes a loop: EngineArguments and ReplaceArguments render an EvaluationRequest as
 * arguments, which ParseArguments must read back to the same values. RequestJson and
 * ReadRequestJson must carry those arguments and both UTF-16 texts unchanged, and TimeoutArgument
 * does the same for exact nanoseconds.
 */
#include "cli/CliOptions.h"
#include "eval/Evaluation.h"
#include "eval/Replacement.h"
#include "protocol/Request.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// Options may come between the two positional texts, and "--name=value" reads the same as "--name
// value".
TEST(Arguments, PositionalsAndOptionForms)
{
    ParsedArguments p = ParseArguments({"--grammar=egrep", "--icase", "a+", "--exact", "b"});
    EXPECT_EQ(p.error, "");
    // Grammars are numbered in the order ECMAScript, BRE, ERE, awk, grep, egrep, so egrep is 5 and
    // BRE, below, is 1.
    EXPECT_EQ(p.options.grammarIndex, 5);
    EXPECT_TRUE(p.options.ignoreCase);
    EXPECT_TRUE(p.options.exactMode);
    EXPECT_FALSE(p.options.ignoreWhitespace || p.options.crlf || p.options.json);
    EXPECT_EQ(p.options.pattern.argument, "a+");
    EXPECT_EQ(p.options.subject.argument, "b");

    // After --, and for a lone -, everything is text.
    p = ParseArguments({"-", "--", "--json"});
    // A lone "-" fills PATTERN. After "--", "--json" is the subject text and sets no flag.
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.pattern.argument, "-");
    EXPECT_EQ(p.options.subject.argument, "--json");
    EXPECT_FALSE(p.options.json);

    // A file option's value may itself look like an option.
    p = ParseArguments({"--pattern-file", "-", "--subject-file", "--json", "--grammar", "BRE"});
    // The value after a file option is taken whatever it looks like, so "-" names standard input
    // and "--json" names a file; neither text then has an argument.
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.pattern.file, "-");
    EXPECT_EQ(p.options.subject.file, "--json");
    EXPECT_EQ(p.options.grammarIndex, 1);
    EXPECT_FALSE(p.options.pattern.argument || p.options.subject.argument);

    // With one file option, a single argument is the other text.
    p = ParseArguments({"--pattern-file", "p.txt", "s"});
    // When one text comes from a file, the only positional argument is the other text, in either
    // order.
    EXPECT_EQ(p.error, "");
    EXPECT_FALSE(p.options.pattern.argument);
    EXPECT_EQ(p.options.subject.argument, "s");
    p = ParseArguments({"p", "--subject-file", "s.txt"});
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.pattern.argument, "p");
    EXPECT_FALSE(p.options.subject.argument);

    // An unknown option before -h gives no error; help is honoured whatever the rest of the
    // arguments are.
    p = ParseArguments({"--no-such-thing", "-h"});
    EXPECT_EQ(p.error, "");
    EXPECT_TRUE(p.options.help);
}

// Each row's whole error line is compared, so a change of wording in any message fails its row.
TEST(Arguments, UsageErrors)
{
    // Covers unknown options and grammars, missing and repeated values, too many texts, a text
    // given both ways, standard input asked for twice, bad sizes and flag lists, a flag that
    // belongs to the other list, and --tokens with --exact.
    const std::pair<Args, std::string> table[] = {
        {{"--bogus"}, "unknown option \"--bogus\"; put -- before a PATTERN or SUBJECT that starts with -"},
        {{"-x"}, "unknown option \"-x\"; put -- before a PATTERN or SUBJECT that starts with -"},
        {{"--grammar"}, "option --grammar needs a value"},
        {{"a", "--subject-file"}, "option --subject-file needs a value"},
        {{"--grammar", "perl"}, "unknown grammar \"perl\"; choose ECMAScript, BRE, ERE, awk, grep or egrep"},
        {{"--grammar=ERE", "--grammar", "BRE"}, "option --grammar given more than once"},
        {{"--icase=yes"}, "option --icase takes no value"},
        {{"a", "b", "c"}, "too many arguments: \"c\" follows PATTERN and SUBJECT"},
        {{"a", "b", "--pattern-file", "f"}, "PATTERN and --pattern-file both given"},
        {{"--pattern-file=p", "--subject-file=s", "a"}, "PATTERN and --pattern-file both given"},
        {{"--subject-file=f", "a", "b"}, "SUBJECT and --subject-file both given"},
        {{"--pattern-file", "-", "--subject-file", "-"},
         "only one of --pattern-file and --subject-file can read standard input"},
        {{"--stack", "8X"}, "option --stack needs a size such as 8M, 512K or 1G, or unlimited, not \"8X\""},
        {{"--stack", "0"}, "option --stack needs a size such as 8M, 512K or 1G, or unlimited, not \"0\""},
        {{"--syntax", "nosubs,icase"},
         "unknown flag \"icase\" for --syntax; choose from nosubs, optimize, collate, multiline"},
        {{"--match-flags", "not_bol,multiline"},
         "unknown flag \"multiline\" for --match-flags; choose from match_not_bol, match_not_eol, match_not_bow, "
         "match_not_eow, match_any, match_not_null, match_continuous, match_prev_avail"},
        {{"--locale="}, "option --locale needs a locale name such as C or C.UTF-8 (see locale -a)"},
        {{"--tokens", "-2"}, "option --tokens needs a list of submatch numbers such as -1 or 1,2 or -1,0, not \"-2\""},
        {{"--tokens", "-1", "--exact"},
         "--tokens lists what std::regex_token_iterator gives: leave out --exact, --replace and --compare"},
        {{"--stack", "1M", "--stack", "2M"}, "option --stack given more than once"},
    };
    for (const auto& [args, error] : table)
        EXPECT_EQ(ParseArguments(args).error, error) << testing::PrintToString(args);
}

// --timeout takes plain decimal seconds and stores nanoseconds. A value is rounded up to the next
// nanosecond and clamped at nanoseconds::max, so any positive input gives at least 1 ns.
TEST(Arguments, TimeoutSeconds)
{
    using namespace std::chrono_literals;
    using std::chrono::nanoseconds;
    // Without the option the timeout is empty.
    EXPECT_FALSE(ParseArguments({"a", "b"}).options.timeout);

    // With 400 zeros, "0." + zeros + "1" is 10 to the power -401, below the smallest positive
    // double, and "1" + zeros is 10 to the power 400, above the largest.
    const std::string zeros(400, '0');
    const std::pair<Args, nanoseconds> good[] = {
        {{"--timeout", "2"}, 2s},
        {{"--timeout=0.25"}, 250ms},
        {{"--timeout", ".5"}, 500ms},
        {{"--timeout", "007."}, 7s},
        {{"--timeout", "1.0000000001"}, 1000000001ns}, // rounds up, never down
        {{"--timeout", "0.0000000001"}, 1ns},          // so a positive value never becomes none
        {{"--timeout", "0." + zeros + "1"}, 1ns},      // too small even for a double
        {{"--timeout", "9223372036"}, 9223372036s},
        {{"--timeout", "9223372037"}, nanoseconds::max()}, // beyond what nanoseconds hold
        {{"--timeout", "1" + zeros}, nanoseconds::max()},  // beyond a double
    };
    // 9223372036 seconds still fits, since nanoseconds::max is about 9223372036.85 seconds;
    // 9223372037 does not fit and is clamped to the maximum.
    for (const auto& [args, timeout] : good) {
        SCOPED_TRACE(testing::PrintToString(args));
        ParsedArguments p = ParseArguments(args);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.options.timeout, timeout);
    }

    // Plain decimals only: no sign, exponent, white space, unit, hex, inf or nan.
    for (const char* value : {"", "0", "0.000", "00", ".", "-1", "-0.5", "+2", "1e3", "2s", " 2", "2 ", "1.2.3", "1,5",
                              "0x10", "nan", "inf", "infinity", "abc"}) {
        // Every rejected value gives the same message as a separate argument and as "=VALUE"; zero
        // and all-zero decimals count as not positive.
        SCOPED_TRACE(value);
        ParsedArguments p = ParseArguments({"--timeout", value, "a", "b"});
        EXPECT_EQ(p.error, "option --timeout needs a positive number of seconds such as 2 or 0.25, not \"" +
                               std::string(value) + "\"");
        EXPECT_EQ(ParseArguments({"--timeout=" + std::string(value), "a", "b"}).error, p.error);
    }
    // A --timeout at the end has no value at all, which gives a different message from a bad
    // value.
    EXPECT_EQ(ParseArguments({"a", "b", "--timeout"}).error, "option --timeout needs a value");
    EXPECT_EQ(ParseArguments({"--timeout=1", "--timeout", "2"}).error, "option --timeout given more than once");
}

// Only checks that each word appears somewhere in the help; the exit statuses 0, 1 and 2 are
// searched with two spaces on either side.
TEST(Arguments, HelpNamesEveryOptionAndExitStatus)
{
    std::string help = HelpText();
    for (const char* word :
         {"--pattern-file", "--subject-file", "--grammar", "--icase",   "--ignore-whitespace", "--exact",  "--crlf",
          "--json",         "--timeout",      "--help",    "--version", "Exit status",         "  0  ",    "  1  ",
          "  2  ",          "egrep",          "--stack",   "--syntax",  "--match-flags",       "--locale", "--tokens"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

// What the window and the tool send the engine program is read back by its
// parser as the same request, option by option; the texts travel beside the
// arguments in the request's JSON, a NUL and a lone surrogate included.
TEST(Arguments, EngineRequestsReadBackAsSent)
{
    // Default request. every and stack each change fields from it, so the round trip is checked
    // both at the defaults and away from them.
    EvaluationRequest plain;
    EvaluationRequest every = plain;
    // grep's index; together with the fields set below, every option differs from plain.
    every.grammarIndex = 4;
    every.ignoreCase = every.ignoreWhitespace = every.exactMode = true;
    every.rule = SearchRule::FreshStart;
    every.stackLimit = 0;
    // All four syntax bits and all eight match-flag bits, as many as the names --syntax and
    // --match-flags accept.
    every.syntaxOptions = 0xF;
    every.matchFlags = 0xFF;
    every.locale = "C";
    EvaluationRequest stack = plain;
    // 512 KiB: 512 shifted left by 10 is 524288 bytes.
    stack.stackLimit = std::size_t{512} << 10;
    // The replacement format in UTF-16 with an e acute, and three flags that read back as
    // formatSed, noCopy and firstOnly.
    ReplaceRequest replace{u"[$1] \u00E9", true, true, true};
    for (const EvaluationRequest& request : {plain, every, stack}) {
        SCOPED_TRACE(request.grammarIndex);
        ParsedArguments p = ParseArguments(EngineArguments(request));
        ASSERT_EQ(p.error, "");
        // Each field must read back equal to what EngineArguments wrote, and JSON output is always
        // requested.
        EXPECT_EQ(p.options.stackLimit, request.stackLimit);
        EXPECT_EQ(p.options.syntaxOptions, request.syntaxOptions);
        EXPECT_EQ(p.options.matchFlags, request.matchFlags);
        EXPECT_EQ(p.options.locale.value_or(""), request.locale);
        EXPECT_EQ(p.options.grammarIndex, request.grammarIndex);
        EXPECT_EQ(p.options.ignoreCase, request.ignoreCase);
        EXPECT_EQ(p.options.ignoreWhitespace, request.ignoreWhitespace);
        EXPECT_EQ(p.options.exactMode, request.exactMode);
        EXPECT_EQ(p.options.freshStart, request.rule == SearchRule::FreshStart);
        EXPECT_TRUE(p.options.json);

        // The replace form must carry the format as UTF-8 and keep the rule, while leaving exact
        // mode and JSON off.
        p = ParseArguments(ReplaceArguments(request, replace));
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.replace, "[$1] \xC3\xA9");
        EXPECT_TRUE(p.options.formatSed && p.options.noCopy && p.options.firstOnly);
        EXPECT_FALSE(p.options.exactMode || p.options.json); // the listing is the replaced text
        EXPECT_EQ(p.options.freshStart, request.rule == SearchRule::FreshStart);
    }

    // Giving the length keeps the NUL inside the pattern instead of ending it there. 0xD800 is a
    // lone high surrogate, and the subject's emoji is a valid surrogate pair.
    const std::u16string pattern(u"a\0.\xD800", 4), subject = u"x\U0001F600";
    std::string problem;
    // The arguments and both texts go through the request JSON and must come back unchanged;
    // problem holds the reader's reason when it fails.
    std::optional<EngineRequest> read =
        ReadRequestJson(RequestJson(ReplaceArguments(every, replace), pattern, subject), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->args, ReplaceArguments(every, replace));
    EXPECT_EQ(read->pattern, pattern);
    EXPECT_EQ(read->subject, subject);

    // Exact nanoseconds, read back as they were.
    for (long long ns : {1LL, 250000000LL, 2000000001LL}) {
        ParsedArguments p = ParseArguments({TimeoutArgument(std::chrono::nanoseconds(ns))});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.timeout, std::chrono::nanoseconds(ns));
    }
}

} // namespace
