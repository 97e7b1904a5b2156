// The whole call a program makes (stack, flags, locale, split), checked
// against direct programs built with either library, run as a user runs them.
#include "DirectProgram.h"
#include "Shell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

namespace {

namespace fs = std::filesystem;

// One standard library under test. The name is passed to the tool's --engine and also names the
// binary direct-NAME in the suite's directory, so it must stay usable as part of a file name.
struct Library {
    std::string name;     // as --engine takes it
    std::string compiler; // builds the direct program
};

// One call as a user's program makes it. The defaults give an ECMAScript search with no flags
// under C.UTF-8, and each test's designated initializers override only what differs. Direct and
// Tool read the same Call, so both sides get the same options.
struct Call {
    std::string grammar = "ECMAScript";
    std::string syntax = "-"; // comma-separated; "icase" among them
    std::string match = "-";
    std::string mode = "search"; // exact, search or tokens:LIST
    // Kept as UTF-8 bytes. Both sides read them from files written by WriteText, never from the
    // command line, so line breaks and quotes need no escaping.
    std::string pattern = {}, subject = {};
    std::string locale = "C.UTF-8"; // "-": the program sets none, the tool's "C"
};

// Gives the one-line label used in SCOPED_TRACE, so a failing comparison names every field of its
// call.
std::string Describe(const Call& c)
{
    return c.grammar + " syntax=" + c.syntax + " match=" + c.match + " " + c.mode + " locale=" + c.locale + " /" +
           c.pattern + "/ on \"" + c.subject + "\"";
}

// Used for the printed table's subject column. Each line break becomes a backslash followed by n,
// so a row stays on one line; "a" LF "b" prints as a\nb.
std::string OneLine(std::string text)
{
    // Each pass searches again from the start; this ends because the replacement holds no line
    // break.
    for (std::size_t at; (at = text.find('\n')) != std::string::npos;)
        text.replace(at, 1, "\\n");
    return text;
}

// Fixture shared by the whole suite. The direct program is compiled once per library in
// SetUpTestSuite, and each test then compares Direct with Tool for the same Call.
class CallProcess : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable
        // buffer, which std::string::data gives.
        std::string dir = (fs::path(testing::TempDir()) / "glyphwick-call-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        // Suite-wide state lives behind static pointers because it is created here and freed in
        // TearDownTestSuite, outside any test object.
        s_dir = new fs::path(dir);
        // One source serves both libraries; the two compiler commands below differ only in their
        // flags and in the standard library they link.
        std::ofstream(*s_dir / "direct.cpp") << DirectProgram();
        s_libraries = new std::vector<Library>;
        // A library whose build fails is only reported, not failed. Tests loop over s_libraries,
        // so that library's checks are skipped; with neither built, the tests compare nothing.
        for (const Library& library :
             {Library{"libstdc++", "g++ -std=c++17 -O2"}, Library{"libc++", "clang++ -std=c++17 -O2 -stdlib=libc++"}}) {
            // This must be the same name that Binary rebuilds later, or Direct runs a file that
            // does not exist.
            const std::string binary = (*s_dir / ("direct-" + library.name)).string();
            // The compiler's messages are folded into the captured output, so only the exit status
            // decides; 0 means the binary was written.
            if (Shell(library.compiler + " " + (*s_dir / "direct.cpp").string() + " -o " + binary + " 2>&1").status ==
                0)
                s_libraries->push_back(library);
            else
                std::cerr << "the direct program does not build for " << library.name << ": its checks are left out\n";
        }
    }
    static void TearDownTestSuite()
    {
        // The directory is removed while s_dir still holds its path, and only then is the pointer
        // freed.
        fs::remove_all(*s_dir);
        delete s_dir;
        delete s_libraries;
    }

    static std::string Binary(const Library& library) { return (*s_dir / ("direct-" + library.name)).string(); }

    // Writes text under a fixed name, overwriting the previous file of that name, and returns its
    // path. The pattern and subject files are therefore rewritten for every run and must be used
    // before the next write.
    static std::string WriteText(const std::string& name, const std::string& text)
    {
        const fs::path path = *s_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // What the direct program prints; "crash" when a signal ended it.
    static std::string Direct(const Library& library, const Call& c, const std::string& stack = "8192")
    {
        // ulimit sets the stack limit in KiB in the same shell, and exec then replaces that shell,
        // so the program itself runs under the limit; the default 8192 is 8 MiB. Arguments follow
        // in the order grammar, syntax, match, locale, mode, pattern file, subject file.
        const std::string command = "ulimit -s " + stack + " && exec " + Binary(library) + " " + c.grammar + " " +
                                    Quote(c.syntax) + " " + Quote(c.match) + " " + c.locale + " " + Quote(c.mode) +
                                    " " + WriteText("pattern", c.pattern) + " " + WriteText("subject", c.subject);
        // The program's standard error is discarded, so only what it printed on standard output is
        // compared.
        const ShellOutput run = Shell("sh -c " + Quote(command) + " 2>/dev/null");
        // A shell reports a child ended by a signal as 128 plus the signal number, so any status
        // above 128 counts as a crash rather than as output.
        return run.status > 128 ? "crash" : run.out;
    }

    // The tool's answer for the same call, in the direct program's lines.
    static std::string Tool(const Library& library, const Call& c, const std::vector<std::string>& extra = {})
    {
        // Translates the Call into the tool's options: --json so the answer can be parsed, and the
        // same library as the direct program.
        std::string args = " --engine " + library.name + " --json --grammar " + c.grammar;
        std::string syntax;
        // Splits the comma-separated syntax list. icase is pulled out into --icase and the rest is
        // rejoined for --syntax, so "collate,icase" yields --icase and --syntax collate. A list of
        // "-" skips the loop.
        for (std::size_t from = 0; c.syntax != "-" && from <= c.syntax.size();) {
            std::size_t comma = c.syntax.find(',', from);
            if (comma == std::string::npos)
                comma = c.syntax.size();
            const std::string name = c.syntax.substr(from, comma - from);
            if (name == "icase")
                args += " --icase";
            else
                syntax += (syntax.empty() ? "" : ",") + name;
            // Steps past the comma; when comma is the end of the list, from becomes size plus one
            // and the loop stops.
            from = comma + 1;
        }
        if (!syntax.empty())
            args += " --syntax " + syntax;
        if (c.match != "-")
            args += " --match-flags " + c.match;
        // A program that sets no locale runs in the classic "C" locale, so "-" maps to the tool's
        // C.
        args += " --locale " + std::string(c.locale == "-" ? "C" : c.locale);
        // "exact" adds --exact. "tokens:LIST" passes what follows the seven characters of
        // "tokens:", so "tokens:-1,0" gives --tokens -1,0. "search" adds nothing.
        if (c.mode == "exact")
            args += " --exact";
        else if (c.mode.starts_with("tokens:"))
            args += " --tokens " + Quote(c.mode.substr(7));
        for (const std::string& e : extra)
            args += " " + e;
        const ShellOutput run =
            Shell(std::string(GLYPHWICK_CLI_PATH) + args + " --pattern-file " + WriteText("pattern", c.pattern) +
                  " --subject-file " + WriteText("subject", c.subject) + " 2>/dev/null");
        // Output that is not JSON parses to an empty object; its outcome is then empty, which
        // falls through to the "tool: " branch below.
        const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        const QString outcome = json["outcome"].toString();
        // A stack overflow reported by the tool and a direct program ended by a signal both become
        // "crash", so the two compare equal.
        if (outcome == "stack-overflow")
            return "crash";
        if (outcome != "completed")
            return outcome.toStdString() == "regex-error" ? "error\n" : "tool: " + run.out;
        // Renders one span as the line "WHAT POSITION LENGTH", or "WHAT -" for a part that did not
        // take part in the match.
        auto span = [](const char* what, const QJsonValue& s, bool matched) {
            if (!matched)
                return std::string(what) + " -\n";
            return std::string(what) + " " + std::to_string(s["position"].toInt()) + " " +
                   std::to_string(s["length"].toInt()) + "\n";
        };
        std::string lines;
        // Token mode gives one line per token; a token taken from a group that did not match
        // prints as "token -".
        if (c.mode.starts_with("tokens:")) {
            for (const QJsonValue t : json["tokens"].toArray())
                lines += span("token", t, t["matched"].toBool());
            return lines;
        }
        // Otherwise each match line is followed by one line per group, so a match at 0 of length 7
        // with an unmatched group gives "match 0 7" and then "group -".
        for (const QJsonValue m : json["matches"].toArray()) {
            lines += span("match", m, true);
            for (const QJsonValue g : m["groups"].toArray())
                lines += span("group", g, g["matched"].toBool());
        }
        return lines;
    }

    // Temporary directory holding the source, the binaries and the text files; null outside the
    // suite.
    static fs::path* s_dir;
    // The libraries whose direct program built, in the order tried, libstdc++ first.
    static std::vector<Library>* s_libraries;
};

fs::path* CallProcess::s_dir = nullptr;
std::vector<Library>* CallProcess::s_libraries = nullptr;

// A program on Linux's default 8 MiB stack crashes on a long subject where
// libstdc++'s matcher recurses once per step; the tool's default answer turns
// into a stack overflow within 15 % of the length where it does.
TEST_F(CallProcess, StackOverflowWhereAProgramOnTheDefaultStackCrashes)
{
    // Checks that a shell here can set the 8 MiB limit that Direct uses by default; where it
    // cannot, every Direct command would fail at ulimit.
    if (Shell("sh -c 'ulimit -s 8192' 2>&1").status != 0)
        GTEST_SKIP() << "the stack limit cannot be set to 8 MiB here";
    // The search bounds. A 1000-character subject must not crash, and 200000 characters decides
    // whether the library overflows at all.
    constexpr std::size_t kShortest = 1000, kLongest = 200000;
    std::cout << "pattern | library | a direct program crashes from | the tool says stack overflow from\n";
    for (const Library& library : *s_libraries) {
        // Each pattern repeats a group or an alternation once per character of a subject made of
        // 'a's, so how deep the matcher goes grows with the subject's length.
        for (const char* pattern : {"(a|b)*", "(.)*", "([\\s\\S]*)", "(?:\\w+\\s?)*"}) {
            SCOPED_TRACE(library.name + " " + pattern);
            // Both lambdas below capture this call by reference and overwrite its subject. Each
            // therefore sets the length it needs before running.
            Call call{.mode = "exact", .pattern = pattern};
            auto direct = [&](std::size_t n) {
                call.subject.assign(n, 'a');
                return Direct(library, call) == "crash";
            };
            auto tool = [&](std::size_t n) {
                call.subject.assign(n, 'a');
                return Tool(library, call) == "crash";
            };
            // The first length at which crashes(n) holds, to within half a per cent.
            auto bisect = [](std::size_t lo, std::size_t hi, auto crashes) {
                // Keeps crashes(lo) false and crashes(hi) true, and stops once the gap is at most
                // hi/200, half a per cent. From 1000 and 200000 the first mid is 100500. This
                // assumes crashing only ever starts at some length and holds for every longer
                // subject.
                while (hi - lo > hi / 200) {
                    const std::size_t mid = lo + (hi - lo) / 2;
                    (crashes(mid) ? hi : lo) = mid;
                }
                // hi is returned because it is a length known to crash.
                return hi;
            };
            // No crash even at the longest subject. Only libc++ may give this, and the tool must
            // then not report an overflow either.
            if (!direct(kLongest)) {
                // libc++ keeps its states on the heap: no subject length overflows its stack.
                EXPECT_EQ(library.name, "libc++");
                EXPECT_FALSE(tool(kLongest));
                std::cout << pattern << " | " << library.name << " | none up to " << kLongest << " | none up to "
                          << kLongest << "\n";
                continue;
            }
            // The search needs a lower bound that does not crash; if 1000 characters already
            // crash, the test stops here rather than bisecting from a wrong bound.
            ASSERT_FALSE(direct(kShortest));
            const std::size_t crash = bisect(kShortest, kLongest, direct);
            // The tool must agree to within 15 % on both sides: with a direct crash at 50000, it
            // must answer normally at 42500 and overflow at 57500.
            EXPECT_FALSE(tool(crash * 85 / 100));
            EXPECT_TRUE(tool(crash * 115 / 100));
            // The tool's own threshold is searched only for the printed table; no expectation
            // rests on toolCrash.
            const std::size_t toolCrash = bisect(kShortest, kLongest, tool);
            std::cout << pattern << " | " << library.name << " | " << crash << " | " << toolCrash << "\n";
        }
    }
}

// Each flag of the call as a program passes it, over the grammars, on both
// libraries: the tool gives what the direct program gives. The table printed
// says where a flag changes the answer and where the libraries part.
TEST_F(CallProcess, FlagsGiveWhatADirectProgramGets)
{
    // Each row sets one flag, or a pair, together with a grammar and a text where that flag can
    // matter. Every row is compared on every library that built.
    const std::vector<Call> cases = {
        {.syntax = "nosubs", .pattern = "(a)(b)?", .subject = "ab a"},
        {.grammar = "BRE", .syntax = "nosubs", .pattern = "\\(a\\)b", .subject = "ab"},
        {.grammar = "ERE", .syntax = "nosubs", .mode = "exact", .pattern = "(a|ab)(c|bcd)(d*)", .subject = "abcd"},
        {.grammar = "awk", .syntax = "nosubs", .pattern = "(x)", .subject = "x"},
        {.grammar = "grep", .syntax = "nosubs", .pattern = "\\(x\\)*", .subject = "xx"},
        {.grammar = "egrep", .syntax = "nosubs", .pattern = "(x)|y", .subject = "y\nx"},
        {.syntax = "optimize", .pattern = "(a|b)+c", .subject = "abc bc"},
        {.grammar = "ERE", .syntax = "optimize", .pattern = "(a|ab)(c|bcd)", .subject = "abcd"},
        {.syntax = "collate", .pattern = "[a-c]+", .subject = "abcABC"},
        {.grammar = "BRE", .syntax = "collate,icase", .pattern = "[a-c]*", .subject = "aBc"},
        {.syntax = "multiline", .pattern = "^b|a$", .subject = "a\nb"},
        {.syntax = "multiline", .mode = "exact", .pattern = "a$\\n^b", .subject = "a\nb"},
        {.grammar = "ERE", .syntax = "multiline", .pattern = "^b", .subject = "a\nb"},
        {.match = "not_bol", .pattern = "^a", .subject = "aa"},
        {.grammar = "egrep", .match = "not_bol", .pattern = "^a|b", .subject = "ab"},
        {.match = "not_eol", .pattern = "a$", .subject = "aa"},
        {.grammar = "grep", .match = "not_eol", .mode = "exact", .pattern = "a*$", .subject = "aa"},
        {.match = "not_bow", .pattern = "\\ba", .subject = "a ab"},
        {.match = "not_eow", .pattern = "a\\b", .subject = "a ba"},
        {.match = "not_bow,not_eow", .mode = "exact", .pattern = "\\b\\w+\\b", .subject = "word"},
        {.grammar = "ERE", .match = "any", .pattern = "a|ab", .subject = "ab"},
        {.grammar = "awk", .match = "any", .mode = "exact", .pattern = "(a|ab)(c|bcd)", .subject = "abcd"},
        {.match = "any", .pattern = "a|ab", .subject = "ab"},
        {.match = "not_null", .pattern = "a*", .subject = "baa"},
        {.grammar = "ERE", .match = "not_null", .mode = "exact", .pattern = "a*", .subject = "a"},
        {.match = "continuous", .pattern = "b", .subject = "ab"},
        {.grammar = "egrep", .match = "continuous", .pattern = "a", .subject = "aab"},
        {.match = "prev_avail", .pattern = "^a", .subject = "aa"},
        {.syntax = "multiline", .match = "not_bol", .pattern = "^b", .subject = "a\nb"},
    };
    std::cout << "grammar | syntax | match flags | mode | pattern | subject | library | changes the answer | "
                 "same as the direct program\n";
    // A flag counts when any row carrying it changed the answer, even if another flag in that row
    // was the cause.
    std::set<std::string> changing; // the flags of the rows where the answer changed
    for (const Call& call : cases) {
        // The same call without its flags. icase is kept when the call lists it, because it is
        // part of how the call treats case rather than a flag being measured; for "collate,icase",
        // plain carries "icase".
        Call plain = call;
        plain.syntax = call.syntax.find("icase") != std::string::npos ? "icase" : "-";
        plain.match = "-";
        for (const Library& library : *s_libraries) {
            SCOPED_TRACE(library.name + ": " + Describe(call));
            const std::string direct = Direct(library, call);
            const std::string tool = Tool(library, call);
            EXPECT_EQ(tool, direct);
            // Costs one more direct run per row. Only the direct program decides whether a flag
            // changes the answer, so the tool's answer has no say in which flags count.
            const bool changed = direct != Direct(library, plain);
            if (changed)
                for (const std::string& list : {call.syntax, call.match})
                    for (std::size_t from = 0; list != "-" && from <= list.size();) {
                        // find returns npos after the last comma, and std::min turns that into the
                        // list's size. "not_bow,not_eow" adds not_bow and then not_eow.
                        const std::size_t comma = std::min(list.find(',', from), list.size());
                        changing.insert(list.substr(from, comma - from));
                        from = comma + 1;
                    }
            // One table row per call and library; the last column prints NO in capitals where the
            // tool and the direct program differed.
            std::cout << call.grammar << " | " << call.syntax << " | " << call.match << " | " << call.mode << " | "
                      << call.pattern << " | " << OneLine(call.subject) << " | " << library.name << " | "
                      << (changed ? "yes" : "no") << " | " << (tool == direct ? "yes" : "NO") << "\n";
        }
    }
    // optimize changes no answer by design; collate needs a locale whose
    // order is not the code points'; match_any changes nothing on either library.
    if (!s_libraries->empty()) {
        // Each of these nine flags must change some row's answer, which shows that it reaches the
        // program; optimize, collate and match_any are left out for the reasons given above.
        for (const char* flag : {"nosubs", "multiline", "not_bol", "not_eol", "not_bow", "not_eow", "not_null",
                                 "continuous", "prev_avail"})
            EXPECT_TRUE(changing.count(flag)) << flag << " changed no answer in the table";
    }
}

// Non-ASCII letters and spaces under "C" (a program that sets no locale) and
// C.UTF-8 (one that sets it globally), on both libraries.
TEST_F(CallProcess, LocaleGivesWhatAProgramThatSetsItGets)
{
    // Pattern and UTF-8 subject pairs whose answer depends on whether the locale classifies
    // characters beyond ASCII; all of them run in exact mode.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"\\w+", "\xC3\xA9t\xC3\xA9"}, // été
        {"\\s", "\xC2\xA0"},           // no-break space
        {"\\s+", "\xE2\x80\x83"},      // em space
        {"[[:upper:]]*", "\xC3\x9C"
                         "BER"},              // ÜBER
        {"[[:alpha:]]+", "\xD0\x96\xD0\xB8"}, // Жи
        {"[[:lower:]]+", "\xCE\xB1\xCE\xB2"}, // αβ
        {"\\W", "\xC3\x9F"},                  // ß
        {"[[:digit:]]", "\xD9\xA3"},          // Arabic-Indic three
    };
    std::vector<Call> cases;
    // Every text is tried once with no locale set ("-", the classic C locale) and once with
    // C.UTF-8 set globally.
    for (const char* locale : {"-", "C.UTF-8"}) {
        for (const auto& [pattern, subject] : texts)
            cases.push_back({.mode = "exact", .pattern = pattern, .subject = subject, .locale = locale});
        // Case-insensitive matching of a lower-case pattern letter against the same letter in
        // upper case in the subject, once for a Latin letter and once for a Cyrillic one.
        cases.push_back({.syntax = "icase", .pattern = "\xC3\xA4", .subject = "\xC3\x84", .locale = locale});
        cases.push_back({.syntax = "icase", .pattern = "\xD0\xB6", .subject = "\xD0\x96", .locale = locale});
        // Collating ranges, whose members follow the locale's collation rather than code points.
        cases.push_back({.syntax = "collate", .pattern = "[a-z]", .subject = "\xC3\xA9", .locale = locale});
        cases.push_back({.grammar = "ERE",
                         .syntax = "collate,icase",
                         .pattern = "[a-z]+",
                         .subject = "\xC3\x89",
                         .locale = locale});
    }
    for (const Call& call : cases)
        for (const Library& library : *s_libraries) {
            SCOPED_TRACE(library.name + ": " + Describe(call));
            // The tool under --locale must give what the direct program gives after setting the
            // same locale globally.
            EXPECT_EQ(Tool(library, call), Direct(library, call));
        }
}

// std::regex_token_iterator's tokens: empty ones, a match at either end,
// -1 with no match at all, groups that took no part.
TEST_F(CallProcess, TokensGiveWhatADirectProgramGets)
{
    // Token lists in the mode's syntax: -1 takes the text between matches, 0 the whole match and N
    // group N. Each row aims at one edge of std::regex_token_iterator.
    const std::vector<Call> cases = {
        {.mode = "tokens:-1", .pattern = ",", .subject = "a,,b,"},
        {.mode = "tokens:-1", .pattern = ",", .subject = ",a,"},
        {.mode = "tokens:-1", .pattern = "x", .subject = "abc"},
        {.mode = "tokens:0", .pattern = "x", .subject = "abc"},
        {.mode = "tokens:-1,0", .pattern = "\\s+", .subject = " a  b "},
        {.mode = "tokens:1,2", .pattern = "(\\w)(\\d)?", .subject = "a1b c2"},
        {.mode = "tokens:2,-1", .pattern = "(\\w)(\\d)?", .subject = "a1b!"},
        {.mode = "tokens:-1", .pattern = "a*", .subject = "baac"},
        {.mode = "tokens:0,0", .pattern = "\\d", .subject = "1x2"},
        {.grammar = "ERE", .match = "not_null", .mode = "tokens:-1,0", .pattern = "b*", .subject = "abba"},
    };
    // Every row runs on each library that built; in this mode only token lines are produced, with
    // no match or group lines.
    for (const Call& call : cases)
        for (const Library& library : *s_libraries) {
            SCOPED_TRACE(library.name + ": " + Describe(call));
            EXPECT_EQ(Tool(library, call), Direct(library, call));
        }
}

} // namespace
