// Runs the built glyphwick-cli as a separate process.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process's own environment; Run passes it on to each spawned CLI after any extra entries.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// What one run left behind: the exit status, or -1 when the process did not exit normally or was
// never started, and the full standard output and error.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Kills a run that has not ended by then, so that it fails instead of stalling the tests.
bool Wait(pid_t pid, int& wstatus)
{
    // Polls with WNOHANG every millisecond instead of blocking, so the deadline can be checked.
    // After one minute, SIGKILL is sent on every pass until the process is reaped.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        // A positive pid means it ended. -1 means waitpid failed, which returns false and leaves
        // the caller's status at -1.
        if (done != 0)
            return done == pid;
        if (std::chrono::steady_clock::now() > giveUp)
            kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The CLI's argv for exec.
class CommandLine {
public:
    // argv[0] is the program path, followed by the arguments and the null that exec requires. The
    // pointers point into this object's own strings, so Argv is valid only while this object
    // lives.
    explicit CommandLine(const Args& args) : m_args(args)
    {
        m_argv.push_back(m_program.data());
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
    }
    const char* Program() const { return m_program.c_str(); }
    char** Argv() { return m_argv.data(); }

private:
    // Path to the built CLI, given to the build as GLYPHWICK_CLI_PATH. posix_spawn and execv use
    // it as given, with no PATH search.
    std::string m_program = GLYPHWICK_CLI_PATH;
    Args m_args;
    std::vector<char*> m_argv;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which
// ExpectAllEnded reads as a process that is gone.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own fresh temporary directory, removed with everything in it after the test.
class CliProcess : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(testing::TempDir()) / "glyphwick-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes the bytes unchanged and returns the path; writing the same name again overwrites the
    // file.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Standard input, output and error go through files, so no pipe can stall.
    // environment: extra NAME=VALUE entries for this run.
    CliRun Run(const Args& args, const std::string& input = "", const Args& environment = {})
    {
        // Standard input always comes from a file, empty by default, so the CLI never waits on a
        // terminal.
        std::string in = WriteFile("stdin", input);
        // Every run of a test uses these same two files and truncates them on opening, so a run's
        // output must be read before the next run starts.
        std::string out = (m_dir / "stdout").string(), err = (m_dir / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        CommandLine command(args);

        CliRun run;
        pid_t pid = 0;
        // Copied so each entry has a writable buffer for char*. These copies must outlive
        // posix_spawn, which reads through pointers into them. The extra entries come ahead of the
        // inherited ones.
        Args variables = environment;
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(v.data());
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(nullptr);
        // On failure posix_spawn returns an error number and no process exists, so the wait below
        // is skipped.
        int spawned = posix_spawn(&pid, command.Program(), &actions, nullptr, command.Argv(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        int wstatus = 0;
        // A run ended by a signal, the one-minute SIGKILL included, leaves the status at -1.
        if (spawned == 0 && Wait(pid, wstatus) && WIFEXITED(wstatus))
            run.status = WEXITSTATUS(wstatus);
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
    }

    // --json goes first, so a test's own -- or file options still follow it. Output that does not
    // parse fails the test and yields an empty object.
    QJsonObject Json(const Args& args, const std::string& input = "")
    {
        Args withJson{"--json"};
        withJson.insert(withJson.end(), args.begin(), args.end());
        CliRun run = Run(withJson, input);
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
        return doc.object();
    }

    // Position and length of each match.
    std::vector<std::pair<int, int>> Spans(const Args& args, const std::string& input = "")
    {
        std::vector<std::pair<int, int>> spans;
        for (const QJsonValue m : Json(args, input)["matches"].toArray())
            spans.emplace_back(m["position"].toInt(), m["length"].toInt());
        return spans;
    }

    fs::path m_dir;
};

using SpanList = std::vector<std::pair<int, int>>;

TEST_F(CliProcess, ExitStatusAndOneLineOnStandardError)
{
    // A path inside the test's directory that is never written, for the cannot-read case.
    std::string missing = (m_dir / "missing.txt").string();
    // The byte 0xC0 at offset 3 can never occur in valid UTF-8, so decoding stops there.
    std::string bad = WriteFile("bad.txt", "abc\xC0\x80");
    // printsResult says whether standard output gets anything. An empty pattern or subject, or a
    // refused pattern, still prints its result with status 2; usage and input errors print
    // nothing.
    struct Case {
        Args args;
        std::string input;
        int status;
        std::string errorLine; // "" when standard error stays empty
        bool printsResult;
    } cases[] = {
        {{"b", "abc"}, "", 0, "", true},
        {{"--exact", "a.c", "abc"}, "", 0, "", true},
        {{"z", "abc"}, "", 1, "", true},
        {{"--exact", "b", "abc"}, "", 1, "", true},
        {{"", "abc"}, "", 2, "the pattern is empty", true},
        {{"--ignore-whitespace", " \t", "abc"}, "", 2, "the pattern is empty once white space is removed", true},
        {{"a", ""}, "", 2, "the subject is empty", true},
        {{"a"}, "", 2, "no subject given: pass SUBJECT or --subject-file (see --help)", true},
        {{"(", "abc"},
         "",
         2,
         "regular expression error in the pattern (error_paren): The expression contained an unmatched '(' or ')'",
         true},
        {{"--bogus", "a", "b"}, "", 2, "unknown option \"--bogus\"", false},
        {{"a", "b", "c"}, "", 2, "too many arguments", false},
        {{"--grammar", "perl", "a", "b"}, "", 2, "unknown grammar \"perl\"", false},
        {{"--timeout", "0", "a", "b"}, "", 2, "option --timeout needs a positive number of seconds", false},
        {{"--pattern-file", "-", "--subject-file", "-"}, "a", 2, "only one of", false},
        {{"--pattern-file", "-", "a", "b"}, "a", 2, "PATTERN and --pattern-file both given", false},
        {{"--subject-file", missing, "a"},
         "",
         2,
         "cannot read subject file \"" + missing + "\": No such file or directory",
         false},
        {{"--pattern-file", m_dir.string(), "abc"}, "", 2, "\": Is a directory", false},
        {{"a", "--subject-file", bad},
         "",
         2,
         "invalid UTF-8 in subject file \"" + bad + "\" at byte offset 3 (byte 0xC0)",
         false},
        {{"--pattern-file", "-", "abc"},
         "ab\xED\xA0\x80",
         2,
         "invalid UTF-8 in standard input (pattern) at byte offset 2 (byte 0xED)",
         false},
        {{"a", "xy\xF4\x90\x80\x80"}, "", 2, "invalid UTF-8 in argument 2 at byte offset 2 (byte 0xF4)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CliRun run = Run(c.args, c.input);
        EXPECT_EQ(run.status, c.status);
        if (c.errorLine.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            // Every error line starts with the program's name and is exactly one line ending in a
            // line break.
            EXPECT_TRUE(run.err.starts_with("glyphwick-cli: ")) << run.err;
            EXPECT_NE(run.err.find(c.errorLine), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(run.err.ends_with("\n"));
        }
        EXPECT_EQ(run.out.empty(), !c.printsResult) << run.out;
    }
}

// (a)|(b) on "xab" finds "a" at 1 and "b" at 2. A group that took no part reports matched false,
// empty text, length 0 and position 3, the subject's end.
TEST_F(CliProcess, JsonForGroupsThatTookPartAndNot)
{
    CliRun run = Run({"--json", "(a)|(b)", "xab"});
    EXPECT_EQ(run.status, 0);

    // Keys in their fixed order, at the top and inside a match.
    std::size_t at = 0;
    // Each key must be found after the previous one, which checks the order in the raw text; a
    // parsed QJsonObject does not keep that order.
    for (const char* key : {"mode", "grammar", "ignoreCase", "ignoreWhitespace", "pattern", "outcome", "errorCode",
                            "message", "currentMatch", "currentGroup", "matches", "elapsedMs"}) {
        std::size_t next = run.out.find("\"" + std::string(key) + "\":", at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
    // The raw bytes of the first match, which fix the key order inside a match and inside each
    // group.
    EXPECT_NE(run.out.find(R"({"text":"a","position":1,"length":1,"groups":[{"matched":true,"text":"a","position":1,)"
                           R"("length":1},{"matched":false,"text":"","position":3,"length":0}]})"),
              std::string::npos)
        << run.out;

    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(o["mode"], "search");
    EXPECT_EQ(o["grammar"], "ECMAScript");
    EXPECT_EQ(o["ignoreCase"], false);
    EXPECT_EQ(o["ignoreWhitespace"], false);
    EXPECT_EQ(o["pattern"], "(a)|(b)");
    EXPECT_EQ(o["outcome"], "completed");
    EXPECT_TRUE(o["errorCode"].isNull());
    // message is the first match's text, and currentMatch and currentGroup point at that match and
    // its whole-match entry.
    EXPECT_EQ(o["message"], "a");
    EXPECT_EQ(o["currentMatch"], 0);
    EXPECT_EQ(o["currentGroup"], 0);
    EXPECT_TRUE(o["elapsedMs"].isDouble());
    EXPECT_GE(o["elapsedMs"].toDouble(), 0.0);

    QJsonArray matches = o["matches"].toArray();
    ASSERT_EQ(matches.size(), 2);
    QJsonObject second = matches[1].toObject();
    EXPECT_EQ(second["text"], "b");
    EXPECT_EQ(second["position"], 2);
    QJsonArray groups = second["groups"].toArray();
    ASSERT_EQ(groups.size(), 2);
    // In the second match, group 1 took no part and group 2 matched "b" at 2.
    EXPECT_EQ(groups[0].toObject(), (QJsonObject{{"matched", false}, {"text", ""}, {"position", 3}, {"length", 0}}));
    EXPECT_EQ(groups[1].toObject(), (QJsonObject{{"matched", true}, {"text", "b"}, {"position", 2}, {"length", 1}}));
}

// errorPosition is set only for a pattern the library refused, and markCount only for one it
// compiled: 1 for (a*)*b, which compiled and was then stopped, and 2 for the BRE \(a\)\(b\)(c),
// whose last parentheses are literal characters.
TEST_F(CliProcess, JsonForOptionsAndRejectedInput)
{
    struct Case {
        Args args;
        QJsonObject expected; // the fields to compare
        int matchCount;
    } cases[] = {
        {{"(", "x"},
         {{"outcome", "regex-error"},
          {"errorCode", "error_paren"},
          {"message", "Error:\r\nregular expression error\r\nThe expression contained an unmatched '(' or ')'\r\n"
                      "At 0: `(` is never closed by `)`"},
          {"currentMatch", -1},
          {"currentGroup", -1},
          {"pattern", "("},
          {"errorPosition", 0},
          {"libraryMessage", QJsonValue::Null},
          {"markCount", QJsonValue::Null}},
         0},
        // The library's own words where they say more than the code's.
        {{"x[[:foo:]]", "x"},
         {{"errorCode", "error_collate"},
          {"errorPosition", 2},
          {"libraryMessage", "Invalid character class."},
          {"markCount", QJsonValue::Null}},
         0},
        // Only a pattern the library refused has a place to blame.
        {{"--timeout", "0.05", "(a*)*b", std::string(30, 'a')},
         {{"errorCode", "error_complexity"},
          {"errorPosition", QJsonValue::Null},
          {"libraryMessage", QJsonValue::Null},
          {"markCount", 1}},
         0},
        {{"a", ""},
         {{"outcome", "empty-subject"}, {"errorCode", QJsonValue::Null}, {"message", "Error: Please enter a string."}},
         0},
        {{"--ignore-whitespace", "", "x"},
         {{"outcome", "empty-pattern"}, {"message", "Error: Please enter a regular expression."}},
         0},
        {{"--ignore-whitespace", " a\t b ", "xab"},
         {{"ignoreWhitespace", true}, {"pattern", "ab"}, {"outcome", "completed"}, {"currentGroup", -1}},
         1},
        {{"--exact", "--icase", "A+", "aA"},
         {{"mode", "exact"}, {"ignoreCase", true}, {"message", "aA"}, {"currentMatch", 0}},
         1},
        {{"--exact", "a", "ab"}, {{"mode", "exact"}, {"message", ""}, {"currentMatch", -1}, {"markCount", 0}}, 0},
        {{"--grammar=BRE", "\\(a\\)\\(b\\)(c)", "x"}, {{"markCount", 2}, {"errorPosition", QJsonValue::Null}}, 0},
        // libc++ places its refusals where its own parser stops, its own codes included.
        {{"--engine", "libc++", "a{2}{3}", "x"}, {{"errorCode", "error_badrepeat"}, {"errorPosition", 4}}, 0},
        {{"--engine", "libc++", "--grammar=BRE", "a\\/b", "x"},
         {{"errorCode", "error_type(15)"},
          {"errorPosition", 1},
          {"message", "Error:\r\nregular expression error\r\nAn empty regex is not allowed in the POSIX grammar.\r\n"
                      "At 1: `\\/` is no escape libc++ reads in BRE; libc++ stops reading there and reports the "
                      "unread rest as an empty expression (its own code 15)"}},
         0},
    };
    // Only the listed keys are compared, each exactly, so a key that must be null is listed as
    // QJsonValue::Null; the number of matches is checked as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        QJsonObject o = Json(c.args);
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(o[it.key()], it.value()) << it.key().toStdString();
        EXPECT_EQ(o["matches"].toArray().size(), c.matchCount);
    }
}

// Texts from files and from standard input are used byte for byte, a final line break included.
TEST_F(CliProcess, TextsFromStandardInputAndFilesAreTakenVerbatim)
{
    std::string subjectFile = WriteFile("subject.txt", "p\nq\n");
    struct Case {
        Args args;
        std::string input;
        SpanList spans;
    } cases[] = {
        {{"--subject-file", "-", "y"}, "xyz", {{1, 1}}},
        {{"--pattern-file", "-", "xyyz"}, "y+", {{1, 2}}},
        {{"--subject-file", "-", "\\n"}, "ab\n", {{2, 1}}}, // the final newline stays
        {{"--pattern-file", "-", "a\nb"}, "\n", {{1, 1}}},  // so does a pattern's
        {{"--subject-file=" + subjectFile, "q\\n"}, "", {{2, 2}}},
        {{"--subject-file", "-", "--pattern-file", subjectFile}, "xp\nq\n", {{1, 4}}},
    };
    // In the last row, the subject "xp" LF "q" LF comes from standard input and the same text
    // without the x is the pattern, so the match starts at 1 with length 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(Spans(c.args, c.input), c.spans);
    }
}

// --crlf turns each lone line break into CR LF in both subject and pattern before matching, so
// positions count the CR; an existing CR LF stays as it is. "1" LF "2" CR LF "3" LF becomes three
// CR LF pairs starting at 1, 4 and 7.
TEST_F(CliProcess, CrLfMakesEachLineBreakCountTwo)
{
    const std::pair<Args, SpanList> table[] = {
        {{"b", "a\nb"}, {{2, 1}}},
        {{"--crlf", "b", "a\nb"}, {{3, 1}}},
        {{"--crlf", "b", "a\r\nb"}, {{3, 1}}},
        {{"--crlf", "\\r\\n", "1\n2\r\n3\n"}, {{1, 2}, {4, 2}, {7, 2}}},
        {{"--crlf", "a\nb", "a\nb"}, {{0, 4}}}, // the pattern is converted too
        {{"a\nb", "a\r\nb"}, {}},
        {{"--crlf", "--ignore-whitespace", "a\nb", "ab"}, {{0, 2}}},
    };
    // In the last row the pattern's line break, converted or not, is white space that Ignore
    // Whitespace removes, which leaves ab to match the whole subject.
    for (const auto& [args, spans] : table) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Spans(args), spans);
    }
}

// Grammar names match whatever their case and are reported in their usual spelling. a+ on aa+
// tells the grammars apart by the first match's text: BRE and grep find the literal a+, the others
// aa.
TEST_F(CliProcess, GrammarNamesIgnoreCase)
{
    // BRE and grep take '+' literally; the others repeat.
    const std::tuple<std::string, const char*, const char*> table[] = {
        {"--grammar=ecmascript", "ECMAScript", "aa"},
        {"--grammar=bre", "BRE", "a+"},
        {"--grammar=Ere", "ERE", "aa"},
        {"--grammar=AWK", "awk", "aa"},
        {"--grammar=GREP", "grep", "a+"},
        {"--grammar=eGrep", "egrep", "aa"},
    };
    for (const auto& [option, name, first] : table) {
        SCOPED_TRACE(option);
        QJsonObject o = Json({option, "a+", "aa+"});
        EXPECT_EQ(o["grammar"], name);
        EXPECT_EQ(o["matches"][0]["text"], first);
    }
    EXPECT_EQ(Json({"--grammar", "egrep", "a+", "aa+"})["grammar"], "egrep");
}

// The subject is emoji, a, emoji, b. The emoji take UTF-16 units 0 to 1 and 3 to 4, so a is at 2
// and b at 5, and . takes a whole emoji with length 2.
TEST_F(CliProcess, PositionsAfterAnEmojiCountTwo)
{
    const std::string subject = "\xF0\x9F\x98\x80"
                                "a\xF0\x9F\x98\x80"
                                "b";
    EXPECT_EQ(Spans({"[ab]", subject}), (SpanList{{2, 1}, {5, 1}}));
    EXPECT_EQ(Spans({".", subject}), (SpanList{{0, 2}, {2, 1}, {3, 2}, {5, 1}}));

    // A group holding the emoji reports UTF-16 position 3 and length 2.
    QJsonObject o = Json({"a(\xF0\x9F\x98\x80)(b)", subject});
    QJsonArray groups = o["matches"][0]["groups"].toArray();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toObject(),
              (QJsonObject{
                  {"matched", true}, {"text", QString::fromUtf8("\xF0\x9F\x98\x80")}, {"position", 3}, {"length", 2}}));
    EXPECT_EQ(groups[1].toObject()["position"], 5);
}

// The plain listing has one line per match and one indented line per group, with texts quoted and
// tabs and line breaks shown as escapes. Finding nothing, an exact match that fails, and an error
// each have their own form.
TEST_F(CliProcess, Listing)
{
    const std::pair<Args, std::string> table[] = {
        {{"(\\s)(x)?", "a\tb c"},
         "Match 1 at 1, length 1: \"\\t\"\n"
         "  Group 1 at 1, length 1: \"\\t\"\n"
         "  Group 2: <<not matched>>\n"
         "Match 2 at 3, length 1: \" \"\n"
         "  Group 1 at 3, length 1: \" \"\n"
         "  Group 2: <<not matched>>\n"},
        {{"--crlf", "b\\s+", "ab\nc"}, "Match 1 at 1, length 3: \"b\\r\\n\"\n"},
        {{"\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80"}, "Match 1 at 1, length 2: \"\xF0\x9F\x98\x80\"\n"},
        {{"z", "abc"}, "No matches\n"},
        {{"--exact", "b", "abc"}, "No match\n"},
        {{"a{2,1}", "abc"},
         "Error:\nregular expression error\nThe expression contained an invalid count in a { } expression\n"
         "At 1: `{2,1}` \u2014 the upper bound 1 is below the lower bound 2\n"},
        {{"a", ""}, "Error: Please enter a string.\n"},
    };
    for (const auto& [args, listing] : table)
        EXPECT_EQ(Run(args).out, listing) << testing::PrintToString(args);
}

// --explain only parses. It prints the pattern's tree with half-open [start,end) spans, exits 0
// for a valid pattern and 1 for a refused one, and writes nothing to standard error in either
// case.
TEST_F(CliProcess, ExplainReadsThePatternWithoutRunningIt)
{
    const struct {
        Args args;
        int status;
        std::string out;
    } cases[] = {
        {{"--explain", "(a|\\d)+?"},
         0,
         "ECMAScript, 1 capture group\n"
         "[0,8) `+?` \u2014 repeats what comes before one or more times, as few as possible\n"
         "  [0,6) `(` \u2026 `)` \u2014 capture group 1\n"
         "    [1,5) `a|\\d` \u2014 either of 2 alternatives, tried from the left\n"
         "      [1,2) `a` \u2014 the character U+0061 (a)\n"
         "      [3,5) `\\d` \u2014 a digit: a character of the locale's digit class\n"},
        // The grammar and Ignore Whitespace read as the evaluation reads them.
        {{"--explain", "--grammar=grep", "a\nb*"},
         0,
         "grep, 0 capture groups\n"
         "[0,4) `a\\nb*` \u2014 either of 2 alternatives; the longest overall match wins (a line break separates "
         "alternatives too)\n"
         "  [0,1) `a` \u2014 the character U+0061 (a)\n"
         "  [2,4) `*` \u2014 repeats what comes before zero or more times, as many as possible\n"
         "    [2,3) `b` \u2014 the character U+0062 (b)\n"},
        // Spans are the box's, across what Ignore Whitespace removed.
        {{"--explain", "--ignore-whitespace", " a\t"},
         0,
         "ECMAScript, 0 capture groups\n"
         "[1,2) `a` \u2014 the character U+0061 (a)\n"
         "[0,1) removed by Ignore Whitespace\n"
         "[2,3) removed by Ignore Whitespace\n"},
        {{"--explain", "x(?<=y)"},
         1,
         "invalid (ECMAScript): At 1: `(?<=` \u2014 lookbehind is not part of ECMAScript in std::regex\n"
         "libstdc++: Invalid '(?...)' zero-width assertion in regular expression\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CliRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }

    // In JSON, (a)\1 is a sequence whose second part is backreference 1, spanning [3,5).
    QJsonObject valid = Json({"--explain", "(a)\\1"});
    EXPECT_EQ(valid["valid"], true);
    EXPECT_EQ(valid["markCount"], 1);
    EXPECT_EQ(valid["errorPosition"], QJsonValue::Null);
    const QJsonObject tree = valid["tree"].toObject();
    EXPECT_EQ(tree["kind"], "sequence");
    const QJsonArray parts = tree["children"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1]["kind"], "backreference");
    EXPECT_EQ(parts[1]["number"], 1);
    EXPECT_EQ(parts[1]["start"], 3);
    EXPECT_EQ(parts[1]["end"], 5);

    // A refused pattern gives valid false, the position of the refusal (2, the lone ')') and no
    // tree.
    QJsonObject refused = Json({"--explain", "--grammar=ERE", "ab)"});
    EXPECT_EQ(refused["valid"], false);
    EXPECT_EQ(refused["errorPosition"], 2);
    EXPECT_EQ(refused["tree"], QJsonValue::Null);

    // The libc++ engine gives libc++'s own reading, ECMAScript included (libc++ gives it no bit of its own).
    CliRun libcxx = Run({"--engine", "libc++", "--explain", "(?:\\n)\\d"});
    EXPECT_EQ(libcxx.status, 0) << libcxx.err;
    EXPECT_EQ(libcxx.out, Run({"--explain", "(?:\\n)\\d"}).out);
    EXPECT_EQ(libcxx.err, "");
    // A lone ) in ERE: libstdc++ refuses it, libc++ reads a character.
    QJsonObject libcxxReading = Json({"--engine", "libc++", "--explain", "--grammar=ERE", "ab)"});
    EXPECT_EQ(libcxxReading["valid"], true);
    EXPECT_EQ(libcxxReading["tree"].toObject()["children"].toArray()[2].toObject()["meaning"],
              "the character U+0029 ())");

    // Giving a subject together with --explain is a usage error, status 2.
    CliRun withSubject = Run({"--explain", "a", "b"});
    EXPECT_EQ(withSubject.status, 2);
    EXPECT_NE(withSubject.err.find("--explain reads the pattern alone"), std::string::npos) << withSubject.err;
}

// Backtracks for far longer than any test may take: minutes at the least.
const Args kEndless{"(a*)*b", std::string(30, 'a')};
// The message the listing and the JSON show for a run stopped by the timeout.
constexpr char kTooComplex[] = "An attempted match failed because it was too complex.";

// Each run gets 0.2 seconds on kEndless and must end long before the pattern itself would.
TEST_F(CliProcess, TimeoutStopsALongRun)
{
    struct Case {
        Args args;
        std::string listing; // "" for JSON
    } cases[] = {
        {{"--timeout", "0.2"}, "Error:\nregular expression error\n" + std::string(kTooComplex) + "\n"},
        {{"--timeout=0.2", "--exact"}, "Error:\nregular expression error\n" + std::string(kTooComplex) + "\n"},
        {{"--json", "--timeout", "0.2"}, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // kEndless goes after the options, so it supplies PATTERN and SUBJECT.
        c.args.insert(c.args.end(), kEndless.begin(), kEndless.end());
        auto start = std::chrono::steady_clock::now();
        CliRun run = Run(c.args);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The one-minute kill in Wait would also end the run; the 20-second bound tells a working
        // timeout apart from that kill.
        EXPECT_LT(took.count(), 20.0);
        EXPECT_EQ(run.status, 2);

        // The fixed start of the error line; the seconds that follow it are read as a number.
        const std::string error =
            "glyphwick-cli: regular expression error while matching (error_complexity): " + std::string(kTooComplex) +
            " (the pattern is valid; the run was stopped by --timeout after ";
        ASSERT_TRUE(run.err.starts_with(error)) << run.err;
        // stod reads the leading number and stops at the text after it.
        double reported = std::stod(run.err.substr(error.size()));
        EXPECT_GE(reported, 0.2);
        // The reported time is at least the timeout and at most the wall time measured around the
        // whole process, spawning included.
        EXPECT_LE(reported, took.count());
        EXPECT_EQ(run.err.substr(run.err.find(" seconds)")), " seconds)\n");

        if (!c.listing.empty()) {
            EXPECT_EQ(run.out, c.listing);
            continue;
        }
        QJsonParseError parseError;
        QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &parseError).object();
        ASSERT_EQ(parseError.error, QJsonParseError::NoError) << run.out;
        EXPECT_EQ(o["outcome"], "regex-error");
        EXPECT_EQ(o["errorCode"], "error_complexity");
        EXPECT_EQ(o["message"], "Error:\r\nregular expression error\r\n" + QString(kTooComplex));
        EXPECT_EQ(o["matches"].toArray().size(), 0);
        EXPECT_EQ(o["currentMatch"], -1);
        EXPECT_EQ(o["pattern"], "(a*)*b");
        // elapsedMs is the same stop time in milliseconds, within 1 ms of the seconds given on
        // standard error.
        EXPECT_NEAR(o["elapsedMs"].toDouble(), reported * 1000, 1.0);
    }
}

// A timeout that never fires must change nothing: the status, the listing and standard error all
// match the run without it.
TEST_F(CliProcess, RunWithinTheTimeoutIsAsWithout)
{
    // A pattern error among them: the note is for a stopped run only.
    const Args table[] = {
        {"(a)|(b)", "xab"}, {"--exact", "a+", "aaa"},     {"z", "abc"}, {"(", "abc"},
        {"a", ""},          {"--subject-file", "-", "x"},
    };
    for (const Args& args : table) {
        SCOPED_TRACE(testing::PrintToString(args));
        // The second value lies beyond what nanoseconds can hold and is clamped to their maximum.
        for (const char* timeout : {"--timeout=30", "--timeout=1000000000000"}) {
            Args withTimeout{timeout};
            withTimeout.insert(withTimeout.end(), args.begin(), args.end());
            // Both runs get "xyz" on standard input; only the --subject-file - row reads it.
            CliRun with = Run(withTimeout, "xyz"), without = Run(args, "xyz");
            EXPECT_EQ(with.status, without.status);
            EXPECT_EQ(with.out, without.out);
            EXPECT_EQ(with.err, without.err);
        }
        // elapsedMs aside, the JSON is the same too.
        Args withTimeout{"--timeout", "30"};
        withTimeout.insert(withTimeout.end(), args.begin(), args.end());
        QJsonObject with = Json(withTimeout, "xyz"), without = Json(args, "xyz");
        // elapsedMs differs between any two runs, so it is removed before the objects are
        // compared.
        with.remove("elapsedMs");
        without.remove("elapsedMs");
        EXPECT_EQ(with, without);
    }
}

TEST_F(CliProcess, HelpAndVersion)
{
    CliRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: glyphwick-cli [options] [PATTERN [SUBJECT]]\n")) << help.out;
    EXPECT_EQ(help.err, "");

    CliRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line is compared whole.
    EXPECT_EQ(version.out, "1.0.0.1\n");
}

// Where standard output goes in the runs below.
enum class Sink { DevFull, Closed, BrokenPipe, DevNull, File };

// Runs the CLI with standard output lost in one of the ways above (or kept in
// a file beside standard error's) and standard error to a file; memoryLimit
// (bytes of address space) when not 0.
CliRun RunLosingOutput(const Args& args, Sink sink, const std::string& errPath, rlim_t memoryLimit = 0)
{
    int pipeFds[2] = {-1, -1};
    // The read end is closed before fork, so the child never holds it.
    if (sink == Sink::BrokenPipe) {
        EXPECT_EQ(pipe(pipeFds), 0);
        close(pipeFds[0]); // no reader: every write fails with EPIPE
    }
    CommandLine command(args);
    pid_t pid = fork();
    if (pid == 0) {
        // Standard error goes to errPath for every sink, so the CLI's complaint about lost output
        // can be read.
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        // Opening /dev/full succeeds but every write to it fails with ENOSPC; /dev/null takes
        // everything and discards it.
        if (sink == Sink::DevFull || sink == Sink::DevNull)
            dup2(open(sink == Sink::DevFull ? "/dev/full" : "/dev/null", O_WRONLY), 1);
        else if (sink == Sink::File)
            dup2(open((errPath + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        else if (sink == Sink::Closed)
            close(1);
        else
            dup2(pipeFds[1], 1);
        signal(SIGPIPE, SIG_DFL); // as a shell leaves it: the tool itself must not die of it
        if (memoryLimit != 0) {
            // RLIMIT_AS caps the address space, so any allocation beyond memoryLimit fails inside
            // the CLI.
            rlimit limit{memoryLimit, memoryLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(command.Program(), command.Argv());
        // Reached only when execv failed. _exit leaves at once, without running the exit handlers
        // the child inherited from the test process.
        _exit(127);
    }
    // The parent closes its copy of the write end, so only the child holds it.
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    CliRun run;
    int wstatus = 0;
    // A child ended by a signal, SIGPIPE included, leaves the status at -1, which the tests'
    // expected 2 then rejects.
    if (pid > 0 && Wait(pid, wstatus) && WIFEXITED(wstatus))
        run.status = WEXITSTATUS(wstatus);
    run.err = ReadFile(errPath);
    // Standard output is kept only for the File sink, in the error file's path with .out added.
    if (sink == Sink::File)
        run.out = ReadFile(errPath + ".out");
    return run;
}

// Three ways of losing standard output. Every run must exit with 2 and print the system's reason
// for the failed write as its only error line, even a run that would have failed anyway.
TEST_F(CliProcess, LostOutputEndsWithTroubleAndOneLine)
{
    // A listing, JSON, the help, and a run that fails besides: the lost output is what is reported.
    std::string big = WriteFile("big.txt", std::string(200000, 'a'));
    // The big subject makes "a" match 200000 times, so that row writes a large amount of output.
    const Args table[] = {{"a", "a"}, {"--json", "a", "abc"}, {"--help"}, {"--subject-file", big, "a"}, {"(", "x"}};
    const std::pair<Sink, std::string> sinks[] = {
        {Sink::DevFull, "No space left on device"},
        {Sink::Closed, "Bad file descriptor"},
        {Sink::BrokenPipe, "Broken pipe"},
    };
    for (const auto& [sink, reason] : sinks) {
        for (const Args& args : table) {
            SCOPED_TRACE(reason + " " + testing::PrintToString(args));
            CliRun run = RunLosingOutput(args, sink, (m_dir / "stderr").string());
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "glyphwick-cli: cannot write the output: " + reason + "\n");
        }
    }
}

TEST_F(CliProcess, OutOfMemorySaysWhatWasBeingDone)
{
    // 48 MB of subject needs about three times that while it is read and decoded.
    std::string subject = WriteFile("huge.txt", std::string(48 << 20, 'a'));
    // 48 << 20 bytes of subject under a cap of 96 << 20 bytes of address space. The CLI must name
    // the step that ran out: reading the subject here, and reading the pattern below.
    CliRun run =
        RunLosingOutput({"--subject-file", subject, "b"}, Sink::DevFull, (m_dir / "stderr").string(), rlim_t{96} << 20);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "glyphwick-cli: out of memory while reading the subject\n");

    run =
        RunLosingOutput({"--pattern-file", subject, "b"}, Sink::DevFull, (m_dir / "stderr").string(), rlim_t{96} << 20);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "glyphwick-cli: out of memory while reading the pattern\n");

    // Four million one-character matches outgrow the limit while they are found
    // and kept: the pattern is valid and is not blamed.
    std::string many = WriteFile("many.txt", std::string(4 << 20, 'a'));
    // 4 << 20 is 4194304 one-character matches under a 160 MiB cap. Output goes to a file, so the
    // JSON written before the failure can be inspected.
    run = RunLosingOutput({"--json", "--subject-file", many, "."}, Sink::File, (m_dir / "stderr").string(),
                          rlim_t{160} << 20);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "glyphwick-cli: out of memory while running\n");
    // The JSON reports error_stack with markCount 0; a markCount is present because the pattern
    // compiled.
    EXPECT_NE(run.out.find("\"errorCode\":\"error_stack\""), std::string::npos) << run.out.substr(0, 400);
    EXPECT_NE(run.out.find("\"markCount\":0"), std::string::npos) << run.out.substr(0, 400);

    // A replacement whose text outgrows the limit, on either rule and either
    // library (the engine program runs under the same limit): memory, not the pattern.
    std::string format;
    // 200 copies of $&. Each of the 4194304 matches of a becomes 200 characters, about 839 million
    // in all, far beyond the 192 MiB cap.
    for (int i = 0; i < 200; ++i)
        format += "$&";
    // Both engines and both rules must report running out of memory, not a pattern error.
    for (const char* engine : {"libstdc++", "libc++"})
        for (const char* rule : {"iterator", "fresh-start"}) {
            SCOPED_TRACE(std::string(engine) + " " + rule);
            run =
                RunLosingOutput({"--engine", engine, "--rule", rule, "--replace", format, "--subject-file", many, "a"},
                                Sink::DevNull, (m_dir / "stderr").string(), rlim_t{192} << 20);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "glyphwick-cli: out of memory while running\n");
        }
}

// The largest timeouts the option takes run as having none, on either library.
TEST_F(CliProcess, AnyTimeoutTheOptionTakesWorks)
{
    // The first value fits in nanoseconds, the second lies just past their maximum and the third
    // far beyond it. Each must run and find a at 1, on either engine and under --compare.
    for (const char* timeout : {"9223372036", "9223372037.5", "100000000000000000000"}) {
        SCOPED_TRACE(timeout);
        for (const char* engine : {"libstdc++", "libc++"}) {
            CliRun run = Run({"--engine", engine, "--timeout", timeout, "a", "xa"});
            EXPECT_EQ(run.status, 0) << engine << ": " << run.err;
            EXPECT_EQ(run.out, "Match 1 at 1, length 1: \"a\"\n") << engine;
        }
        CliRun compared = Run({"--compare", "--timeout", timeout, "a", "xa"});
        EXPECT_EQ(compared.status, 0) << compared.out << compared.err;
    }
}

// A stand-in for the engine program: a shell script that writes its own
// process ids (and its children's) to pids, one a line.
class FakeEngine : public CliProcess {
protected:
    // Writes the script as the libc++ engine program and returns the environment that points the
    // CLI at it, with PIDS naming the file where the script records process ids.
    Args Environment(const std::string& script)
    {
        const std::string path = WriteFile("fake-engine", "#!/bin/sh\n" + script + "\n");
        // owner_all gives the owner read, write and execute, so the script can be run.
        fs::permissions(path, fs::perms::owner_all);
        return {"GLYPHWICK_ENGINE_LIBCXX=" + path, "PIDS=" + (m_dir / "pids").string()};
    }

    // Each process the script named has ended (a zombie waiting for its reaper counts).
    void ExpectAllEnded()
    {
        // For each recorded pid, polls /proc/PID/stat up to 200 times, 10 ms apart, two seconds in
        // all, until the process is gone or a zombie.
        std::istringstream pids(ReadFile(m_dir / "pids"));
        for (pid_t pid = 0; pids >> pid;) {
            bool ended = false;
            for (int i = 0; i < 200 && !ended; ++i) {
                std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
                // The state letter follows the last ')' and a space; rfind is used because the
                // command name inside the parentheses may itself contain ')'.
                const std::size_t paren = stat.rfind(')');
                // An empty read means there is no such process, since ReadFile gives an empty
                // string for a missing file.
                ended = stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
                if (!ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(ended) << pid;
        }
    }
};

// Three stuck engines: one that never ends, one that also leaves a sleeping child, and one that
// exits leaving a child holding its pipes. The CLI must stop within seconds, print one line and
// leave none of their processes running.
TEST_F(FakeEngine, OneThatDoesNotEndIsEndedWithWhatItStarted)
{
    constexpr std::string_view kCannot = "glyphwick-cli: cannot compare: glyphwick-engine-libc++ ";
    const struct {
        std::string script;
        Args args;
        std::string err;
    } cases[] = {
        // Never reads its request and never ends: the timeout ends it.
        {"echo $$ >> \"$PIDS\"; exec sleep 60",
         {"--compare", "--timeout", "1", "a", "a"},
         "did not end within the --timeout and was stopped"},
        {"sleep 60 & echo $! >> \"$PIDS\"; echo $$ >> \"$PIDS\"; exec sleep 60",
         {"--compare", "--json", "--timeout", "0.5", "a", "a"},
         "did not end within the --timeout and was stopped"},
        // Ends at once, leaving a child behind that holds its pipes.
        {"sleep 60 & echo $! >> \"$PIDS\"; exit 3", {"--compare", "a", "a"}, "failed with exit status 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case records its own pids, so the previous case's file is removed first.
        fs::remove(m_dir / "pids");
        const auto start = std::chrono::steady_clock::now();
        CliRun run = Run(c.args, "", Environment(c.script));
        // The scripts sleep for 60 seconds; finishing in under 15 shows the CLI did not wait for
        // them.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string(kCannot) + c.err + "\n");
        ExpectAllEnded();
    }
}

// Five million x's on the engine's standard error must be cut to 512 after the failure message.
TEST_F(FakeEngine, AFloodOnStandardErrorIsCutToOneShortLine)
{
    CliRun run = Run({"--compare", "a", "a"}, "", Environment("head -c 5000000 /dev/zero | tr '\\0' x >&2; exit 3"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "glyphwick-cli: cannot compare: glyphwick-engine-libc++ failed with exit status 3: " +
                           std::string(512, 'x') + "\n");
}

// The same request on libstdc++ (this process) and libc++ (the engine program beside it).
TEST_F(CliProcess, CompareTwoLibraries)
{
    // The status is 0 when the two results are identical and 1 when they differ; differences holds
    // one line per difference.
    struct Case {
        Args args;
        int status;
        QJsonArray differences;
    } cases[] = {
        // Leftmost-longest as each library reads it.
        {{"--grammar", "ERE", ".*(cat|concatenate)", "WXconcatenateYZ"},
         1,
         {"match 1: libstdc++ 0 to 8, libc++ 0 to 13"}},
        {{"(a)|(b)", "xab"}, 0, {}},
        // An error on one side only, either way round.
        {{"a**", "aaa"}, 1, {"outcome: libstdc++ completed, libc++ regex-error (error_badrepeat)"}},
        {{"[z-a]", "abc"}, 1, {"outcome: libstdc++ regex-error (error_range), libc++ completed"}},
        // The same match with different groups: libc++ clears a group on each repetition.
        {{"((a)|b)+", "ab"}, 1, {"match 1, group 2: libstdc++ 0 to 1, libc++ not matched"}},
        // The same error on both sides is the same result.
        {{"(", "x"}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Args args{"--compare", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun run = Run(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, "");
        QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        // identical must be true exactly when no difference is expected.
        EXPECT_EQ(o["identical"], c.differences.isEmpty());
        EXPECT_EQ(o["differences"].toArray(), c.differences);
        QJsonArray results = o["results"].toArray();
        ASSERT_EQ(results.size(), 2);
        EXPECT_EQ(results[0].toObject()["engine"], "libstdc++");
        EXPECT_EQ(results[1].toObject()["engine"], "libc++");

        // Each side alone is what --engine gives.
        for (int side = 0; side < 2; ++side) {
            // Each result inside --compare must equal a single run with that --engine, elapsedMs
            // aside.
            Args alone{"--json", "--engine", side == 0 ? "libstdc++" : "libc++"};
            alone.insert(alone.end(), c.args.begin(), c.args.end());
            QJsonObject single = QJsonDocument::fromJson(QByteArray::fromStdString(Run(alone).out)).object();
            QJsonObject compared = results[side].toObject();
            single.remove("elapsedMs");
            compared.remove("elapsedMs");
            EXPECT_EQ(single, compared) << side;
        }
    }

    // The answers each library must give, group included.
    QJsonObject o =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(
                Run({"--compare", "--json", "--grammar=ERE", ".*(cat|concatenate)", "WXconcatenateYZ"}).out))
            .object();
    // libstdc++ takes the first alternative that works, cat, so its match ends at 8 with the group
    // at 5, length 3. libc++ takes the longest, 0 to 13, with concatenate at 2.
    QJsonObject libstdcxx = o["results"][0]["matches"][0].toObject(), libcxx = o["results"][1]["matches"][0].toObject();
    EXPECT_EQ(std::make_pair(libstdcxx["position"].toInt(), libstdcxx["length"].toInt()), std::make_pair(0, 8));
    EXPECT_EQ(libstdcxx["groups"][0]["position"], 5);
    EXPECT_EQ(libstdcxx["groups"][0]["length"], 3);
    EXPECT_EQ(std::make_pair(libcxx["position"].toInt(), libcxx["length"].toInt()), std::make_pair(0, 13));
    EXPECT_EQ(libcxx["groups"][0]["position"], 2);
    EXPECT_EQ(libcxx["groups"][0]["length"], 11);

    CliRun listing = Run({"--compare", "--grammar", "ERE", ".*(cat|concatenate)", "WXconcatenateYZ"});
    EXPECT_EQ(listing.status, 1);
    // The listing puts the two sides in columns padded to the longest left-hand line, then names
    // the first difference.
    EXPECT_EQ(listing.out, "libstdc++                          | libc++\n"
                           "---------------------------------- | --------\n"
                           "Match 1 at 0, length 8: \"WXconcat\" | Match 1 at 0, length 13: \"WXconcatenate\"\n"
                           "  Group 1 at 5, length 3: \"cat\"    |   Group 1 at 2, length 11: \"concatenate\"\n"
                           "\n"
                           "Different; the first difference: match 1: libstdc++ 0 to 8, libc++ 0 to 13\n");
    // Nothing to compare on is a usage error, as without --compare.
    CliRun empty = Run({"--compare", "a"});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, "glyphwick-cli: no subject given: pass SUBJECT or --subject-file (see --help)\n");

    // Identical results end the listing with a fixed line and status 0.
    CliRun same = Run({"--compare", "b", "abc"});
    EXPECT_EQ(same.status, 0);
    EXPECT_TRUE(same.out.ends_with("\nIdentical: libstdc++ and libc++ give the same result.\n")) << same.out;
}

// The timeout also reaches the libc++ side. Run alone, that side stops .*x on 20000 a's; under
// --compare it stops there too, while libstdc++ refuses [z-a] at once.
TEST_F(CliProcess, TimeoutOnTheLibcxxSide)
{
    // Quadratic on both libraries, far beyond any test's time; libstdc++
    // refuses "[z-a]" at once, libc++ accepts it and runs.
    const std::string subject(20000, 'a');
    auto start = std::chrono::steady_clock::now();
    CliRun alone = Run({"--engine", "libc++", "--timeout", "0.3", ".*x", subject});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "Error:\nregular expression error\n" + std::string(kTooComplex) + "\n");
    EXPECT_TRUE(alone.err.starts_with(
        "glyphwick-cli: regular expression error while matching (error_complexity): " + std::string(kTooComplex) +
        " (the pattern is valid; the run was stopped by "
        "--timeout after 0.3"))
        << alone.err;

    // The alternation makes libstdc++ refuse the whole pattern while libc++ runs .*x until it is
    // stopped; both are errors but different ones, so the status is 1.
    CliRun compared = Run({"--compare", "--json", "--timeout", "0.3", "[z-a]|.*x", subject});
    EXPECT_EQ(compared.status, 1);
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(compared.out)).object();
    EXPECT_EQ(o["differences"].toArray(),
              (QJsonArray{"outcome: libstdc++ regex-error (error_range), libc++ regex-error (error_complexity)"}));
    EXPECT_EQ(o["results"][1]["message"], "Error:\r\nregular expression error\r\n" + QString(kTooComplex));
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Both runs together must take less than 20 seconds.
    EXPECT_LT(took.count(), 20.0);
}

TEST_F(CliProcess, MissingEngineProgramIsOneLine)
{
    // Points the libc++ engine at a path that cannot exist.
    const Args environment{"GLYPHWICK_ENGINE_LIBCXX=/nonexistent/glyphwick-engine-libc++"};
    for (const Args& args :
         {Args{"--engine", "libc++", "a", "a"}, Args{"--compare", "a", "a"}, Args{"--compare", "--json", "a", "a"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        CliRun run = Run(args, "", environment);
        EXPECT_EQ(run.status, 2);
        // Nothing is printed on standard output, not even part of a comparison.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "glyphwick-cli: the libc++ engine program is missing: /nonexistent/glyphwick-engine-libc++ "
                           "(it is built with clang and libc++ beside glyphwick-cli)\n");
    }
    // libstdc++ needs no other program.
    EXPECT_EQ(Run({"--engine", "libstdc++", "a", "a"}, "", environment).status, 0);
}

// The request on standard input carries both texts as JSON strings. On both engines, a NUL .
// matches in the subject at 1 with length 3, and the texts are written back as JSON escapes.
TEST_F(CliProcess, RequestCarriesAnyText)
{
    // A NUL and a lone surrogate, which no argument or UTF-8 file can carry.
    const std::string request =
        R"({"arguments":["--json","--grammar","ECMAScript"],"pattern":"a\u0000.","subject":"xa\u0000\ud800"})";
    for (const char* engine : {"libstdc++", "libc++"}) {
        SCOPED_TRACE(engine);
        CliRun run = Run({"--request", "--engine", engine}, request);
        EXPECT_EQ(run.status, 0) << run.err;
        QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        EXPECT_EQ(o["engine"], engine);
        EXPECT_EQ(o["matches"][0]["position"], 1);
        EXPECT_EQ(o["matches"][0]["length"], 3);
        EXPECT_NE(run.out.find(R"("text":"a\u0000\ud800")"), std::string::npos) << run.out;
    }

    // Each bad request gives one error line and status 2: JSON that breaks off, with its byte
    // offset; missing texts; a comparison; an unknown option.
    const std::pair<std::string, std::string> bad[] = {
        {"{", "invalid request on standard input: unexpected end at byte offset 1"},
        {R"({"arguments":[]})", "invalid request on standard input: it needs \"arguments\" (an array)"},
        {R"({"arguments":["--compare"],"pattern":"a","subject":"a"})",
         "invalid request on standard input: its arguments are for one evaluation"},
        {R"({"arguments":["--bogus"],"pattern":"a","subject":"a"})",
         "invalid request on standard input: unknown option \"--bogus\""},
    };
    for (const auto& [input, error] : bad) {
        SCOPED_TRACE(input);
        CliRun run = Run({"--request"}, input);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("glyphwick-cli: " + error)) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
}

} // namespace

// The rule and the replacement options, on each library (the engine program
// gets the same arguments, so they must reach it too).
TEST_F(CliProcess, RuleAndReplacementOnEitherLibrary)
{
    struct Case {
        Args args;
        int status;
        std::string out;
    };
    // ^\d on 2024: the iterator finds only the 2 at the start, while starting afresh after each
    // match treats every digit as being at the start, giving four matches.
    const Case cases[] = {
        // The iterator finds ^ once; starting afresh finds it before every digit.
        {{"^\\d", "2024"}, 0, "Match 1 at 0, length 1: \"2\"\n"},
        {{"--rule", "iterator", "--replace", "<$&>", "^\\d", "2024"}, 0, "<2>024"},
        {{"--rule", "fresh-start", "--replace", "<$&>", "^\\d", "2024"}, 0, "<2><0><2><4>"},
        // Each format style reads only its own escapes.
        {{"--replace", "<$&&\\1$1>", "(\\d)", "a1"}, 0, "a<1&\\11>"},
        {{"--replace", "<$&&\\1$1>", "--format-sed", "(\\d)", "a1"}, 0, "a<$111$1>"},
        {{"--replace", "[$&]", "--no-copy", "\\d", "a1b2"}, 0, "[1][2]"},
        {{"--replace", "[$&]", "--first-only", "\\d", "a1b2"}, 0, "a[1]b2"},
        {{"--replace", "[$&]", "--first-only", "--no-copy", "\\d", "a1b2"}, 0, "[1]"},
        {{"--replace", "x", "q", "abc"}, 1, "abc"},
        // Usage errors: one line, nothing on standard output.
        {{"--no-copy", "\\d", "a1"}, 2, ""},
        {{"--first-only", "--format-sed", "\\d", "a1"}, 2, ""},
        {{"--rule", "sideways", "\\d", "a1"}, 2, ""},
        {{"--rule", "iterator", "--rule", "iterator", "\\d", "a1"}, 2, ""},
        {{"--replace", "x", "--compare", "\\d", "a1"}, 2, ""},
        {{"--replace", "x", "(", "a1"}, 2, ""},
    };
    // Traces for <$&&\1$1> on a1. The default style reads $& and $1 as the match and leaves & and
    // \1 as text, giving a<1&\11>. --format-sed reads & and \1 and leaves $ and $1, giving
    // a<$111$1>.
    for (const char* engine : {"libstdc++", "libc++"}) {
        for (const Case& c : cases) {
            Args args{"--engine", engine};
            args.insert(args.end(), c.args.begin(), c.args.end());
            CliRun run = Run(args);
            // The trace is set after the run and uses the first two arguments, which every row
            // has.
            SCOPED_TRACE(engine + (" " + c.args.front() + " " + c.args[1]));
            EXPECT_EQ(run.status, c.status) << run.err;
            EXPECT_EQ(run.out, c.out);
            // Exactly one error line with status 2, and none otherwise.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.status == 2 ? 1 : 0) << run.err;
        }
    }
    // --no-copy without --replace names what it needs.
    CliRun noCopy = Run({"--no-copy", "\\d", "a1"});
    EXPECT_EQ(noCopy.err,
              "glyphwick-cli: option --no-copy shapes a replacement: it needs --replace FORMAT (see --help)\n");

    // JSON: "rule" after "ignoreWhitespace", the replacement beside the matches of the same rule.
    for (auto [rule, count, replacement] : {std::tuple{"iterator", 1, "<2>024"}, {"fresh-start", 4, "<2><0><2><4>"}}) {
        // The replacement is built from the matches the rule found: one for iterator, four for
        // fresh-start.
        QJsonObject o = Json({"--rule", rule, "--replace", "<$&>", "^\\d", "2024"});
        EXPECT_EQ(o["rule"], rule);
        EXPECT_EQ(o["matches"].toArray().size(), count);
        EXPECT_EQ(o["replacement"], replacement);
    }
    CliRun json = Run({"--json", "^\\d", "2024"});
    // rule follows ignoreWhitespace in the raw output, and a replacement field appears only with
    // --replace.
    EXPECT_NE(json.out.find(R"("ignoreWhitespace":false,"rule":"iterator","pattern")"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("\"replacement\""), std::string::npos);

    // --compare sends the rule to the other library.
    QJsonObject compared = Json({"--compare", "--rule", "fresh-start", "^\\d", "2024"});
    // fresh-start reaches the libc++ side too: both results report it with four matches.
    EXPECT_EQ(compared["identical"], true);
    for (const QJsonValue side : compared["results"].toArray()) {
        EXPECT_EQ(side["rule"], "fresh-start");
        EXPECT_EQ(side["matches"].toArray().size(), 4);
    }

    CliRun help = Run({"--help"});
    for (const char* option : {"--rule RULE", "--replace FORMAT", "--format-sed", "--no-copy", "--first-only"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// What the emitted program prints for a match of the tool's JSON: positions
// and lengths in UTF-16 units, texts with all but printable ASCII as \u{HEX}.
std::string ExpectedLines(const QJsonObject& tool)
{
    auto visible = [](const QString& text) {
        std::string out;
        for (char32_t c : text.toUcs4()) {
            if (c >= 0x20 && c < 0x7F && c != '\\') {
                out += static_cast<char>(c);
            } else {
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\u{%X}", static_cast<unsigned>(c));
                out += hex;
            }
        }
        return out;
    };
    // One span: the UTF-16 position, the length, then the visible text.
    auto span = [&](const QJsonValue& v) {
        return std::to_string(v["position"].toInt()) + " " + std::to_string(v["length"].toInt()) + " " +
               visible(v["text"].toString());
    };
    std::string lines;
    for (const QJsonValue m : tool["matches"].toArray()) {
        lines += "match " + span(m) + "\n";
        // Groups are numbered from 1 in array order; a group that did not match prints "not
        // matched".
        int number = 0;
        for (const QJsonValue g : m["groups"].toArray())
            lines += "  group " + std::to_string(++number) + " " +
                     (g["matched"].toBool() ? span(g) : std::string("not matched")) + "\n";
    }
    // A replacement line is added only when the tool produced one.
    if (tool.contains("replacement"))
        lines += "replacement " + visible(tool["replacement"].toString()) + "\n";
    return lines;
}

// The emitted program, compiled by either library's compiler and run, prints
// what the tool finds on that library.
TEST_F(CliProcess, EmitCppReproducesTheRun)
{
    // std::system returns nonzero when command -v finds no g++.
    if (std::system("command -v g++ >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "g++ is missing: the emitted programs cannot be compiled here";
    const std::vector<Args> cases = {
        {"^\\d", "2024"},
        {"--rule", "fresh-start", "^\\d", "2024"},
        {"--exact", "--grammar", "ERE", "(a|ab)(c|bcd)(d*)", "abcd"},
        {"--icase", "--grammar", "BRE", "\\(A\\)B*", "xabbAb"},
        {"\"\\)\"|x*", "\")\"ab"},                     // the raw literal needs a delimiter
        {"--crlf", "\\b\\w|$", "hello\nw\xC3\xB6rld"}, // CR LF and a non-ASCII letter
        {"(.)b|c", "x\xF0\x9F\x98\x80"
                   "b\xF0\x9F\x98\x80"
                   "ab c"}, // after a character beyond the BMP, which counts two
        {"--grammar", "ERE", ".*(cat|concatenate)", "WXconcatenateYZ"}, // the two libraries differ
        {"--replace", "<$&>", "x*", "ab"},
        {"--rule", "fresh-start", "--replace", "<$&>", "x*", "ab"},
        {"--replace", "[&\\1]", "--format-sed", "--first-only", "(\\w)", "ab"},
        {"--ignore-whitespace", "--replace", "$1", "--no-copy", "( a ) | b", "\tab\x01"},
        {"(\\?)\\?/", "what?\?/\"?\?=x"}, // two question marks: a trigraph unless escaped
        {"--syntax", "multiline,nosubs", "--match-flags", "not_eol,not_null", "^(b)|a$|x*", "a\nb\na"},
        {"--exact", "--locale", "C", "\\w+", "w\xC3\xB6rld"}, // a program that sets no locale
        {"--stack", "unlimited", "--rule", "fresh-start", "--match-flags", "continuous", "a", "aab"},
        {"--replace", "<$&>", "--match-flags", "not_bol", "^a|b", "ab"},
    };
    // Texts only a request carries, as JSON strings: a NUL must not end the subject.
    const std::vector<std::pair<std::string, std::string>> requests = {
        {R"("b.")", R"("a\u0000b\u0000c")"},
        {R"("\u0000")", R"("x\u0000?\u003f/\u0000")"},
    };
    // Builds a request from the arguments and two JSON string literals. Each argument is quoted as
    // it stands, without escaping, which suits the plain option names given here.
    auto request = [](const Args& args, const std::pair<std::string, std::string>& texts) {
        std::string json = R"({"arguments":[)";
        for (const std::string& arg : args)
            json += (arg == args.front() ? "\"" : ",\"") + arg + "\"";
        return json + R"(],"pattern":)" + texts.first + R"(,"subject":)" + texts.second + "}";
    };
    struct Build {
        std::string name, compiler;
        Args engine;
    };
    // Trigraphs on: no text of the subject may turn into code under any flag.
    std::vector<Build> builds{{"libstdc++", "g++ -std=c++17 -trigraphs -Wall -Wextra -Werror", {}}};
    // A clang++ build with libc++ is added only where clang++ exists; its runs ask the tool for
    // --engine libc++ to compare against.
    if (std::system("command -v clang++ >/dev/null 2>&1") == 0)
        builds.push_back({"libc++", "clang++ -std=c++17 -stdlib=libc++ -Wall -Wextra -Werror", {"--engine", "libc++"}});
    else
        std::cerr << "clang++ is missing: only the libstdc++ build is checked\n";

    // Every program is compiled and run at once, two at a time per core.
    std::string commands;
    // Argument cases come first; request cases follow, indexed from cases.size().
    const std::size_t count = cases.size() + requests.size();
    for (std::size_t i = 0; i < count; ++i) {
        Args args{"--emit-cpp"};
        if (i < cases.size())
            args.insert(args.end(), cases[i].begin(), cases[i].end());
        // A request case puts --emit-cpp among the request's arguments and sends the texts on
        // standard input.
        CliRun emitted = i < cases.size() ? Run(args) : Run({"--request"}, request(args, requests[i - cases.size()]));
        ASSERT_EQ(emitted.status, 0) << emitted.err;
        WriteFile("case" + std::to_string(i) + ".cpp", emitted.out);
        for (std::size_t b = 0; b < builds.size(); ++b) {
            const std::string source = (m_dir / ("case" + std::to_string(i) + ".cpp")).string();
            const std::string base = (m_dir / ("case" + std::to_string(i) + "-" + builds[b].name)).string();
            // One shell line per case and build. It compiles into base.log and, only if that
            // succeeds, runs the program into base.out; a failed compile leaves base.out missing,
            // which reads as empty.
            commands += builds[b].compiler + " " + source + " -o " + base + " > " + base + ".log 2>&1 && " + base +
                        " > " + base + ".out\n";
        }
    }
    WriteFile("compile.txt", commands);
    // xargs runs the lines four at a time, each through sh -c.
    const std::string run = "xargs -P 4 -d '\\n' -I{} sh -c '{}' < " + (m_dir / "compile.txt").string();
    // system gives -1 only when no shell could be started. A line that fails shows up below as a
    // log or an output that does not match.
    ASSERT_NE(std::system(run.c_str()), -1);

    for (std::size_t i = 0; i < count; ++i)
        for (const Build& build : builds) {
            const std::string base = (m_dir / ("case" + std::to_string(i) + "-" + build.name)).string();
            SCOPED_TRACE(build.name + ":\n" + ReadFile(m_dir / ("case" + std::to_string(i) + ".cpp")));
            // An empty log means the compile gave no warning; -Werror would have made any warning
            // fail the build.
            EXPECT_EQ(ReadFile(base + ".log"), "");
            Args args = build.engine;
            if (i < cases.size()) {
                args.insert(args.end(), cases[i].begin(), cases[i].end());
                // The build's program must print what the tool's JSON gives for the same arguments
                // on the same engine.
                EXPECT_EQ(ReadFile(base + ".out"), ExpectedLines(Json(args)));
                continue;
            }
            args.insert(args.begin(), "--request");
            // Request cases are run again with --json instead of --emit-cpp and must have found at
            // least one match, so an empty program output cannot pass by equalling an empty
            // answer.
            const CliRun run = Run(args, request({"--json"}, requests[i - cases.size()]));
            const QJsonObject tool = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
            EXPECT_FALSE(tool["matches"].toArray().isEmpty()) << run.out << run.err;
            EXPECT_EQ(ReadFile(base + ".out"), ExpectedLines(tool));
        }
}
