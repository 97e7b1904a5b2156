/*
 * Tests ReadCppLiteral, which turns the source text of C++ string literals into their value, and
 * the two writers RawCppLiteral and OrdinaryCppLiteral. When g++ is present, the literals are
 * compiled into one scratch program that prints each literal's code units. UnitsOf renders the
 * reader's value in that same printed form, so the reader is judged against the compiler rather
 * than against hand-written values. Writer output, for a pattern corpus plus awkward texts, must
 * read back to its text and compile to it. Other cases fix the reader's refusal messages and the
 * character position where it stops.
 */
#include "literal/CppLiteral.h"
#include "../pattern/Corpus.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::u16string U16(std::string_view utf8)
{
    // Only the decoded text is taken; any problem DecodeUtf8 reports is not looked at.
    return DecodeUtf8(utf8).text;
}

// The code units of this size that a literal holding the value has, as the
// compiled program prints them: the size, then the value's UTF-8 bytes,
// UTF-16 units or code points, in hex.
std::string UnitsOf(std::size_t unitSize, std::u16string_view value)
{
    std::ostringstream out;
    out << unitSize << ": " << std::hex;
    // Size 1 prints UTF-8 bytes and size 2 prints UTF-16 units as stored. Any other size prints
    // code points, so a surrogate pair becomes one value: U"\x1F600" prints "4: 1f600 ". The hex
    // has no leading zeros and each value is followed by a space, to match the generated program's
    // "%lx ".
    if (unitSize == 1) {
        for (char b : EncodeUtf8(value))
            out << static_cast<unsigned>(static_cast<unsigned char>(b)) << ' ';
    } else if (unitSize == 2) {
        for (char16_t c : value)
            out << static_cast<unsigned>(c) << ' ';
    } else {
        ForEachCodePoint(value, [&](char32_t c, bool) { out << static_cast<unsigned>(c) << ' '; });
    }
    return out.str();
}

bool HaveGxx()
{
    // g++ counts as present when running it with --version exits with 0; its output is thrown
    // away.
    return std::system("g++ --version >/dev/null 2>&1") == 0;
}

std::filesystem::path ScratchDir()
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("literal-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Compiles a program that prints each literal's code units on a line of its
// own, as the compiler reads them, and returns the lines.
std::vector<std::string> CompiledUnits(const std::vector<std::string>& literals)
{
    const auto dir = ScratchDir();
    {
        std::ofstream program(dir / "literals.cpp");
        // The array overload drops the terminating null (N - 1). The std::basic_string overload
        // handles literals with an s suffix. Each unit is cast through the unsigned type of its
        // character, so a char such as 0xC3 prints as c3 rather than sign-extended.
        program
            << "#include <cstdio>\n#include <string>\n#include <type_traits>\n"
               "using namespace std::literals;\n"
               "template <class C> void P(const C* s, std::size_t n) {\n"
               "  std::printf(\"%zu: \", sizeof(C));\n"
               "  for (std::size_t i = 0; i < n; ++i)\n"
               "    std::printf(\"%lx \", static_cast<unsigned long>(static_cast<std::make_unsigned_t<C>>(s[i])));\n"
               "  std::printf(\"\\n\");\n}\n"
               "template <class C, std::size_t N> void P(const C (&s)[N]) { P(s, N - 1); }\n"
               "template <class C> void P(const std::basic_string<C>& s) { P(s.data(), s.size()); }\n"
               "int main() {\n";
        // There is one call per literal and one printed line per call, so line i of the output
        // belongs to literals[i], and callers pair them by index.
        for (const std::string& literal : literals)
            program << "P(" << literal << ");\n";
        program << "}\n";
    }
    const std::string build = "g++ -std=c++20 -o " + (dir / "literals").string() + " " +
                              (dir / "literals.cpp").string() + " 2>" + (dir / "errors.txt").string();
    std::vector<std::string> lines;
    // When g++ fails, its errors are attached to the test failure and an empty list is returned,
    // which the caller's size check then reports.
    if (std::system(build.c_str()) != 0) {
        std::ifstream errors(dir / "errors.txt");
        ADD_FAILURE() << "g++ refused the literals:\n" << std::string(std::istreambuf_iterator<char>(errors), {});
        return lines;
    }
    const std::string run = (dir / "literals").string() + " >" + (dir / "units.txt").string();
    EXPECT_EQ(std::system(run.c_str()), 0);
    std::ifstream units(dir / "units.txt");
    for (std::string line; std::getline(units, line);)
        lines.push_back(line);
    // The scratch directory is removed once the output has been read.
    std::filesystem::remove_all(dir);
    return lines;
}

// Literals the reader must read as g++ does, each compiled into one program.
const std::vector<std::string> kLiterals = {
    R"lit("")lit",
    R"lit("plain text")lit",
    R"lit("\\d+\"x\"")lit",
    R"lit("\\d+\\.\\d*")lit",
    R"lit("\'\"\?\\\a\b\f\n\r\t\v")lit",
    R"lit("\0\1\12\123\1234\08")lit",     // octal stops after three digits or at a non-octal digit
    R"lit("\x41\x4a\x4A\x7fg")lit",       // hex runs over every hex digit
    R"lit("\u00e9\U0001F600 \u20AC")lit", // as UTF-8 bytes in an ordinary literal
    R"lit("\303\251")lit",                // bytes that spell é
    R"lit("caf\xc3\xa9")lit",
    "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", // characters written as themselves
    R"lit("a" "b"  "c")lit",
    "\"one\"\n    \"two\"\t\"three\"",
    R"lit("\x4" "1")lit", // joined after the escapes are read: not \x41
    R"lit("a" /* between */ "b" // to the end of the line
       "c")lit",
    R"lit(R"(\d+\.\d*)")lit",
    R"lit(R"xy(a)"b)x"c)xy")lit",
    "R\"(line one\nline two\n\ttabbed)\"",
    R"lit(R"(")" "\n" R"--(\)--")lit",
    R"lit(L"\xe9\x1F600 wide")lit",
    R"lit(L"caf\u00e9 \U0001F600")lit",
    R"lit(u"\xD800 alone \x41")lit",
    R"lit(u"\U0001F600 pair")lit",
    R"lit(U"\x1F600\u00e9")lit",
    R"lit(u8"\xc3\xa9 \u00e9")lit",
    R"lit("plain, then " L"wide \xe9")lit", // the prefix of one decides for all
    R"lit(u8"a" "b" u8"c")lit",
    R"lit(LR"(raw\wide)")lit",
    R"lit(u8R"(raw)")lit",
    R"lit("with suffix"s)lit",
    R"lit(R"(raw suffix)"s)lit",
    "\"spliced \\\n line\"",
};

TEST(CppLiteral, ReadsEveryLiteralAsTheCompilerDoes)
{
    if (!HaveGxx())
        GTEST_SKIP() << "no g++ to compare with";
    const std::vector<std::string> compiled = CompiledUnits(kLiterals);
    ASSERT_EQ(compiled.size(), kLiterals.size());
    for (std::size_t i = 0; i < kLiterals.size(); ++i) {
        const LiteralReading reading = ReadCppLiteral(U16(kLiterals[i]));
        ASSERT_TRUE(reading.Ok()) << kLiterals[i] << ": " << reading.problem << " at " << reading.stopsAt;
        // Each output line starts with the digit from sizeof(C). That digit picks how UnitsOf
        // renders the reader's value; for example, a line starting "2:" compares UTF-16 units.
        EXPECT_EQ(UnitsOf(compiled[i][0] - '0', reading.value), compiled[i]) << kLiterals[i];
    }
}

TEST(CppLiteral, ReadsTheNewerDelimitedEscapes)
{
    const struct {
        std::string_view source;
        std::u16string_view value;
    } cases[] = {
        {R"lit("\x{41}\o{102}\u{43}")lit", u"ABC"},
        {R"lit(U"\u{1F600}")lit", u"\U0001F600"},
        {"  \"surrounded by blanks\"\n", u"surrounded by blanks"},
        {"R\"(carriage\r\nreturn)\"", u"carriage\nreturn"}, // a source file's line break is LF
        {"\"joined \\\r\n line\"", u"joined  line"},
    };
    // These cases are checked against fixed values rather than against g++. In the last one the
    // backslash before CR LF splices the lines, leaving both spaces: "joined  line".
    for (const auto& c : cases) {
        const LiteralReading reading = ReadCppLiteral(U16(c.source));
        EXPECT_TRUE(reading.Ok()) << c.source << ": " << reading.problem;
        EXPECT_EQ(reading.value, c.value) << c.source;
    }
}

TEST(CppLiteral, RefusesWhatIsNoLiteralSayingWhere)
{
    const struct {
        std::string_view source;
        // A character index into the source. An unclosed "abc stops at 4, the end of the input,
        // while a bad escape stops at 1, its backslash.
        std::size_t stopsAt;
        std::string_view why; // a part of the message
    } cases[] = {
        {"", 0, "no string literal"},
        {"   ", 3, "no string literal"},
        {R"lit(\d+)lit", 0, "starts with a quote"},
        {R"lit(std::regex("a"))lit", 0, "starts with a quote"},
        {R"lit("abc)lit", 4, "not closed"},
        {R"lit("a" x)lit", 4, "only more string literals"},
        {R"lit("a";)lit", 3, "only more string literals"},
        {R"lit("\d+")lit", 1, "\\d is no escape sequence"},
        {R"lit("ab\)lit", 4, "not closed"},
        {"\"line\nbreak\"", 5, "ends on its line"},
        {R"lit("\x")lit", 1, "no digits"},
        {R"lit("\u12")lit", 1, "4 hexadecimal digits"},
        {R"lit("\U0001F60")lit", 1, "8 hexadecimal digits"},
        {R"lit("ok\uD800")lit", 3, "surrogate"},
        {R"lit("\U00110000")lit", 1, "at most U+10FFFF"},
        {R"lit("\x100")lit", 1, "does not fit"},
        {R"lit("\400")lit", 1, "does not fit"},
        {R"lit(u"\x10000")lit", 2, "does not fit"},
        {R"lit(U"\x110000")lit", 2, "beyond Unicode"},
        {R"lit("ab\xff")lit", 3, "not UTF-8"},
        {R"lit(u8"a" L"b")lit", 6, "cannot be joined"},
        {R"lit(R"(abc)lit", 6, "not closed"},
        {R"lit(R"abc(x)ab")lit", 11, "not closed"},
        {R"lit(R"a b(x)a b")lit", 3, "delimiter cannot hold"},
        {R"lit(R"abcdefghijklmnopq(x)abcdefghijklmnopq")lit", 18, "at most 16"},
        {R"lit(R"abc")lit", 6, "needs a parenthesis"},
        {R"lit("\N{LATIN SMALL LETTER E}")lit", 1, "named characters"},
        {R"lit("a" /* open)lit", 4, "comment is not closed"},
        {R"lit('a')lit", 0, "starts with a quote"},
    };
    for (const auto& c : cases) {
        const LiteralReading reading = ReadCppLiteral(U16(c.source));
        EXPECT_FALSE(reading.Ok()) << c.source;
        EXPECT_EQ(reading.stopsAt, c.stopsAt) << c.source << ": " << reading.problem;
        EXPECT_NE(reading.problem.find(c.why), std::string::npos) << c.source << ": " << reading.problem;
        // A refused literal leaves value empty, so no half-read value can be taken for a result.
        EXPECT_TRUE(reading.value.empty()) << c.source;
    }
}

TEST(CppLiteral, CountsPositionsInCharactersNotUnits)
{
    // The emoji is one character but two UTF-16 units. The bad escape's backslash is character 2
    // (after the quote and the emoji) but unit 3, and the reader must report 2.
    const LiteralReading reading = ReadCppLiteral(u"\"\U0001F600\\q\"");
    EXPECT_EQ(reading.stopsAt, 2u) << reading.problem;
}

// The corpus of patterns, and texts chosen to trip a writer.
std::vector<std::u16string> RoundTripTexts()
{
    // Each text aims at a writer's weak spot. ")\"" and ")re\"" would end a raw literal early and
    // force a delimiter. "?\?=" looks like a trigraph. A \x01 or a lone surrogate followed by a
    // digit or hex letter checks that an escape is not extended by the next character. The NUL and
    // the controls cannot go into a raw literal as they are.
    std::vector<std::u16string> texts = {
        u"",
        u")\"",
        u")\" )re\" re re1",
        u"a)\"b\nc\td",
        u"?\?= ?\?/ ?",
        u"\\x41\\",
        std::u16string(u"nul\0inside", 10),
        u"\r\n\a\x1b\x7f\x85 controls",
        std::u16string(u"\x01") + u"2 octal then a digit",
        std::u16string(u"lone \xD800") + u"A then a hex digit, \xDC00 and a pair \U0001F600",
        u"caf\u00e9 \u20ac \U0001F600",
    };
    // The path comes from GLYPHWICK_PATTERN_CORPUS. The fixed texts above number 11, so the size
    // check below over 100 catches a missing corpus.
    for (const std::string& line : CorpusLines(GLYPHWICK_PATTERN_CORPUS))
        texts.push_back(U16(line));
    return texts;
}

TEST(CppLiteral, WrittenLiteralsReadBackAndCompileToTheSameText)
{
    const std::vector<std::u16string> texts = RoundTripTexts();
    ASSERT_GT(texts.size(), 100u) << "no corpus at " << GLYPHWICK_PATTERN_CORPUS;
    std::vector<std::string> literals;
    std::vector<std::u16string> expected;
    for (const std::u16string& text : texts) {
        // Every text is written both ways, and each literal is read back before g++ is consulted,
        // so the read-back checks still run when g++ is missing.
        for (const std::u16string& literal : {RawCppLiteral(text), OrdinaryCppLiteral(text)}) {
            const LiteralReading reading = ReadCppLiteral(literal);
            EXPECT_TRUE(reading.Ok()) << EncodeUtf8(literal) << ": " << reading.problem;
            EXPECT_EQ(reading.value, text) << EncodeUtf8(literal);
            literals.push_back(EncodeUtf8(literal));
            expected.push_back(text);
        }
    }
    if (!HaveGxx())
        GTEST_SKIP() << "no g++ to compare with";
    const std::vector<std::string> compiled = CompiledUnits(literals);
    ASSERT_EQ(compiled.size(), literals.size());
    for (std::size_t i = 0; i < literals.size(); ++i)
        EXPECT_EQ(UnitsOf(compiled[i][0] - '0', expected[i]), compiled[i]) << literals[i];
}

TEST(CppLiteral, WriterPicksTheSimplestFaithfulForm)
{
    // Rows show the raw form preferred. The delimiter becomes "re" when the text holds )" and
    // "re1" when it also holds )re". A lone CR and a lone surrogate fall back to escapes. The
    // surrogate is written as a u-prefixed literal of its own, so the 'a' after it is not read as
    // another hex digit.
    const struct {
        std::u16string_view text;
        std::u16string_view raw, ordinary;
    } cases[] = {
        {u"\\d+\\.\\d*", u"R\"(\\d+\\.\\d*)\"", u"\"\\\\d+\\\\.\\\\d*\""},
        {u"(a)\"", u"R\"re((a)\")re\"", u"\"(a)\\\"\""},
        {u")\"re", u"R\"re1()\"re)re1\"", u"\")\\\"re\""},
        {u"tab\there\nline", u"R\"(tab\there\nline)\"", u"\"tab\\there\\nline\""},
        {u"cr\r", u"\"cr\\r\"", u"\"cr\\r\""}, // a raw literal cannot carry a lone CR
        {u"\xD800"
         u"a",
         u"u\"\\xD800\" u\"a\"", u"u\"\\xD800\" u\"a\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RawCppLiteral(c.text), c.raw) << EncodeUtf8(c.text);
        EXPECT_EQ(OrdinaryCppLiteral(c.text), c.ordinary) << EncodeUtf8(c.text);
    }
}

} // namespace
