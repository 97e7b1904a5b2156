/*
 * Tests the pattern reader, which parses pattern text for one grammar and one regex library and
 * returns either an error (code, span and description) or a tree of nodes with spans. Read,
 * Grammar and Locale route almost every call through libstdc++ and the C.UTF-8 locale. The
 * parameterised error table checks each refusal twice: against the reader and against the
 * library's own verdict. Other tests feed the tree to NodeAt, DescribeNode, ExplainText,
 * ExplainJson and the error-line helpers and compare exact strings. The last group repeats this
 * with libc++, whose codes, places and meanings differ.
 */
#include "pattern/PatternReader.h"
#include "LibcxxCases.h"
#include "eval/RegexTables.h"
#include "pattern/Agreement.h"
#include "pattern/PatternExplain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace rc = std::regex_constants;

// A function-local static, so the locale is built once on first use and shared by every test.
// std::locale throws std::runtime_error here if the system has no C.UTF-8 locale.
const std::locale& Locale()
{
    static const std::locale locale("C.UTF-8");
    return locale;
}

// The result of FindGrammar is dereferenced directly, so callers pass only names it finds. The
// value it returns indexes kGrammars to get the std::regex syntax option.
rc::syntax_option_type Grammar(std::string_view name)
{
    return kGrammars[static_cast<std::size_t>(*FindGrammar(name))].option;
}

// Reads UTF-16 box text, so every span in the result is a UTF-16 offset. Ignore Whitespace is off
// unless asked for.
PatternReading Read(std::u16string_view text, std::string_view grammar, bool ignoreWhitespace = false)
{
    return ReadPatternText(text, Grammar(grammar), ignoreWhitespace, RegexLibrary::LibStdCxx, Locale());
}

// Where each error code the compiler raises is reported, in each grammar it
// can occur in; every row is also the library's own verdict.
struct ErrorCase {
    // One of the grammar names Grammar accepts.
    const char* grammar;
    std::u16string_view pattern;
    PatternCode code;
    // Half-open span in UTF-16 units. For example, {2, 8} in a[[.xx.]] covers indices 2 to 7,
    // which is [.xx.].
    PatternSpan at;
};

class PatternErrorPosition : public testing::TestWithParam<ErrorCase> {};

// The reader must refuse the pattern with the expected code and span and a non-empty description.
// The library must refuse it too, under the same code name.
TEST_P(PatternErrorPosition, PointsAtWhatIsThere)
{
    const ErrorCase& c = GetParam();
    const PatternReading reading = Read(c.pattern, c.grammar);
    ASSERT_TRUE(reading.error.has_value());
    EXPECT_EQ(reading.error->code, c.code);
    EXPECT_EQ(reading.error->at, c.at);
    EXPECT_FALSE(reading.error->description.empty());
    // Widens one UTF-16 unit per wchar_t. The table's patterns hold no surrogate pairs, so each
    // unit is one character.
    const std::wstring wide(c.pattern.begin(), c.pattern.end());
    const PatternVerdict library = LibraryVerdict(wide, Grammar(c.grammar), Locale());
    EXPECT_FALSE(library.valid);
    EXPECT_EQ(library.code, PatternCodeName(c.code));
}

// A short alias so the NUL rows fit the table's layout.
const PatternCode kNull = PatternCode::LibstdcxxNul;

// In ERE a{1,2,} the indices are a0 {1 12 ,3 24 ,5 }6, so the span {5, 6} points at the second
// comma, where the interval stops making sense. The NUL rows give explicit lengths so the embedded
// NUL stays in the view.
INSTANTIATE_TEST_SUITE_P(
    EveryCodeEveryGrammar, PatternErrorPosition,
    testing::Values(
        // collating names, equivalence classes, and class names libstdc++ reports as error_collate
        ErrorCase{"ECMAScript", u"a[[.xx.]]", PatternCode::Collate, {2, 8}},
        ErrorCase{"BRE", u"[[=zz=]]", PatternCode::Collate, {1, 7}},
        ErrorCase{"ERE", u"[[:foo:]]", PatternCode::Collate, {1, 8}},
        ErrorCase{"awk", u"[[:foo:]]", PatternCode::Collate, {1, 8}},
        ErrorCase{"grep", u"[[.a]]", PatternCode::Collate, {1, 6}},
        ErrorCase{"egrep", u"[[=a]", PatternCode::Collate, {1, 5}},
        ErrorCase{"ECMAScript", u"[[:alpha", PatternCode::Ctype, {1, 8}},
        ErrorCase{"BRE", u"[[:alpha:x", PatternCode::Ctype, {1, 10}},
        ErrorCase{"egrep", u"[[:", PatternCode::Ctype, {1, 3}},
        // escapes
        ErrorCase{"ECMAScript", u"a\\", PatternCode::Escape, {1, 2}},
        ErrorCase{"ECMAScript", u"\\x4g", PatternCode::Escape, {0, 4}},
        ErrorCase{"ECMAScript", u"[\\c", PatternCode::Escape, {1, 3}},
        ErrorCase{"BRE", u"a\\d", PatternCode::Escape, {1, 3}}, ErrorCase{"ERE", u"\\1", PatternCode::Escape, {0, 2}},
        ErrorCase{"awk", u"[\\q]", PatternCode::Escape, {1, 3}}, ErrorCase{"grep", u"\\+", PatternCode::Escape, {0, 2}},
        ErrorCase{"egrep", u"x\\", PatternCode::Escape, {1, 2}},
        // back-references
        ErrorCase{"ECMAScript", u"(a)\\2", PatternCode::Backref, {3, 5}},
        ErrorCase{"ECMAScript", u"(a\\1)", PatternCode::Backref, {2, 4}},
        ErrorCase{"BRE", u"\\(a\\)\\2", PatternCode::Backref, {5, 7}},
        ErrorCase{"grep", u"\\1", PatternCode::Backref, {0, 2}},
        // brackets
        ErrorCase{"ECMAScript", u"x[a", PatternCode::Brack, {1, 2}},
        ErrorCase{"ECMAScript", u"[\\B]", PatternCode::Brack, {1, 3}},
        ErrorCase{"BRE", u"[]", PatternCode::Brack, {0, 1}}, ErrorCase{"ERE", u"[[", PatternCode::Brack, {1, 2}},
        ErrorCase{"awk", u"[^", PatternCode::Brack, {0, 2}}, ErrorCase{"grep", u"[a", PatternCode::Brack, {0, 1}},
        ErrorCase{"egrep", u"[a", PatternCode::Brack, {0, 1}},
        // parentheses, and what libstdc++ reports as one
        ErrorCase{"ECMAScript", u"(?<=x)y", PatternCode::Paren, {0, 4}},
        ErrorCase{"ECMAScript", u"a(?", PatternCode::Paren, {1, 3}},
        ErrorCase{"ECMAScript", u"(a", PatternCode::Paren, {0, 1}},
        ErrorCase{"ECMAScript", u"^*", PatternCode::Paren, {1, 2}},
        ErrorCase{"BRE", u"\\(a", PatternCode::Paren, {0, 2}}, ErrorCase{"BRE", u"a\\)", PatternCode::Paren, {1, 3}},
        ErrorCase{"ERE", u"a)", PatternCode::Paren, {1, 2}}, ErrorCase{"awk", u"+a", PatternCode::Paren, {0, 1}},
        ErrorCase{"grep", u"*a", PatternCode::Paren, {0, 1}}, ErrorCase{"egrep", u"(a|", PatternCode::Paren, {0, 1}},
        // intervals
        ErrorCase{"ECMAScript", u"a{1", PatternCode::Brace, {1, 2}},
        ErrorCase{"BRE", u"a\\{1", PatternCode::Brace, {1, 3}},
        ErrorCase{"ERE", u"a{1,2,}", PatternCode::Brace, {5, 6}}, ErrorCase{"awk", u"a{1", PatternCode::Brace, {1, 2}},
        ErrorCase{"grep", u"a\\{1,", PatternCode::Brace, {1, 3}},
        ErrorCase{"egrep", u"a{2 }", PatternCode::BadBrace, {3, 4}},
        ErrorCase{"ECMAScript", u"a{x}", PatternCode::BadBrace, {2, 3}},
        ErrorCase{"ECMAScript", u"a{2,1}", PatternCode::BadBrace, {1, 6}},
        ErrorCase{"BRE", u"a\\{1}", PatternCode::BadBrace, {4, 5}},
        ErrorCase{"ERE", u"a{,2}", PatternCode::BadBrace, {2, 3}},
        ErrorCase{"awk", u"a{}", PatternCode::BadBrace, {2, 3}},
        ErrorCase{"grep", u"a\\{3,2\\}", PatternCode::BadBrace, {1, 8}},
        // ranges
        ErrorCase{"ECMAScript", u"[z-a]", PatternCode::Range, {1, 4}},
        ErrorCase{"ECMAScript", u"[\\w-a]", PatternCode::Range, {1, 4}},
        ErrorCase{"ECMAScript", u"[a-\\w]", PatternCode::Range, {1, 5}},
        ErrorCase{"BRE", u"[a-c-e]", PatternCode::Range, {4, 5}},
        ErrorCase{"ERE", u"[[:digit:]-z]", PatternCode::Range, {1, 11}},
        ErrorCase{"awk", u"[\\101-\\100]", PatternCode::Range, {1, 10}},
        ErrorCase{"grep", u"[b-a]", PatternCode::Range, {1, 4}},
        ErrorCase{"egrep", u"[a--]", PatternCode::Range, {1, 4}},
        // the automaton's state limit
        ErrorCase{"ECMAScript", u"(a{1000}){100}", PatternCode::Space, {9, 14}},
        ErrorCase{"BRE", u"a\\{1000\\}\\{1000\\}", PatternCode::Space, {9, 17}},
        ErrorCase{"ERE", u"a{1000}{1000}", PatternCode::Space, {7, 13}},
        ErrorCase{"awk", u"a{100000}", PatternCode::Space, {1, 9}},
        ErrorCase{"grep", u"a*\\{100000\\}", PatternCode::Space, {2, 12}},
        ErrorCase{"egrep", u"a{1000}{1000}", PatternCode::Space, {7, 13}},
        // NUL, refused outside ECMAScript with a code of libstdc++'s own
        ErrorCase{"BRE", std::u16string_view(u"a\0", 2), kNull, {1, 2}},
        ErrorCase{"egrep", std::u16string_view(u"\0", 1), kNull, {0, 1}}));

// ExplainText writes a header line, then one line per node: its half-open span, its source text
// and its meaning, indented two spaces per level. A repeat like *? spans its operand too, [0,7)
// here.
TEST(PatternReader, ExplainsTheTree)
{
    const auto ecma = Read(u"(a|b)*?\\1", "ECMAScript");
    EXPECT_EQ(ExplainText(ecma, u"(a|b)*?\\1", Grammar("ECMAScript")),
              "ECMAScript, 1 capture group\n"
              "[0,9) `(a|b)*?\\1` — a sequence of 2 parts, one after the other\n"
              "  [0,7) `*?` — repeats what comes before zero or more times, as few as possible\n"
              "    [0,5) `(` … `)` — capture group 1\n"
              "      [1,4) `a|b` — either of 2 alternatives, tried from the left\n"
              "        [1,2) `a` — the character U+0061 (a)\n"
              "        [3,4) `b` — the character U+0062 (b)\n"
              "  [7,9) `\\1` — back-reference to group 1, which must have matched first\n");
}

} // namespace

namespace {

// Spans are the box's UTF-16 offsets: whitespace the evaluation removes is
// skipped and reported, and a character beyond U+FFFF is one engine character
// but two box units.
TEST(PatternReader, SpansCountTheBoxText)
{
    // Indices: (0, space 1, a2, space 3, |4, newline 5, space 6, the emoji 7–8 as a surrogate
    // pair, space 9, )10, backslash 11, 1 12.
    const std::u16string box = u"( a |\n \U0001F600 )\\1";
    const PatternReading reading = Read(box, "ECMAScript", true);
    ASSERT_TRUE(reading.Valid());
    EXPECT_EQ(reading.markCount, 1);
    // The newline and the space after it are adjacent, so they are reported as a single span, {5,
    // 7}, not as two.
    EXPECT_EQ(reading.removedWhitespace, (std::vector<PatternSpan>{{1, 2}, {3, 4}, {5, 7}, {9, 10}}));
    // NodeAt returns an index into reading.nodes; offset 0 is the opening parenthesis, so the
    // innermost node there is the group.
    const PatternNode& group = reading.nodes[static_cast<std::size_t>(NodeAt(reading, 0))];
    EXPECT_EQ(group.kind, PatternNodeKind::Group);
    EXPECT_EQ(group.span, (PatternSpan{0, 11}));
    EXPECT_EQ(group.close, (PatternSpan{10, 11}));
    // Offset 8 is the emoji's low surrogate and still finds the literal, whose span {7, 9} covers
    // both units while value holds one code point.
    const PatternNode& emoji = reading.nodes[static_cast<std::size_t>(NodeAt(reading, 8))];
    EXPECT_EQ(emoji.kind, PatternNodeKind::Literal);
    EXPECT_EQ(emoji.span, (PatternSpan{7, 9}));
    EXPECT_EQ(emoji.value, U'\U0001F600');
    EXPECT_EQ(reading.nodes[static_cast<std::size_t>(NodeAt(reading, 12))].kind, PatternNodeKind::Backreference);

    // Without Ignore Whitespace the same spaces are literals, and an error is placed in the box too.
    const PatternReading refused = Read(u"\U0001F600 (?<x>)", "ECMAScript");
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->at, (PatternSpan{3, 6}));
}

// What the pointer is over: the innermost node whose own characters are there.
TEST(PatternReader, NodeUnderThePointer)
{
    // Offsets: [0 ^1 a2 -3 z4, [:digit:] from 5 to 13, ]14, {2,}? from 15 to 19, |20, backslash
    // 21, d22; the length is 23.
    const std::u16string box = u"[^a-z[:digit:]]{2,}?|\\d";
    const PatternReading reading = Read(box, "ECMAScript");
    ASSERT_TRUE(reading.Valid());
    // Describes whichever node NodeAt finds at offset x, without the span prefix that ExplainText
    // adds.
    const auto describe = [&](std::int32_t x) {
        return DescribeNode(reading, NodeAt(reading, x), box, Grammar("ECMAScript"));
    };
    EXPECT_EQ(describe(0), "`[^` … `]` — one character not in the set");
    EXPECT_EQ(describe(3), "`a-z` — a character from U+0061 (a) to U+007A (z), by code");
    EXPECT_EQ(describe(7), "`[:digit:]` — a character of the locale's digit class");
    EXPECT_EQ(describe(16), "`{2,}?` — repeats what comes before at least 2 times, as few as possible");
    EXPECT_EQ(describe(20), "`[^a-z[:digit:]]{2,}?|\\d` — either of 2 alternatives, tried from the left");
    EXPECT_EQ(describe(22), "`\\d` — a digit: a character of the locale's digit class");
    // Offset 23 equals the text length, so no node's characters lie there and NodeAt returns -1.
    EXPECT_EQ(NodeAt(reading, 23), -1);
}

// The same characters mean different things in different grammars.
TEST(PatternReader, MeaningsFollowTheGrammar)
{
    // The grammar's name, the pattern, an offset into it, and DescribeNode's expected text for the
    // node at that offset.
    struct Case {
        const char* grammar;
        std::u16string_view pattern;
        std::int32_t at;
        std::string meaning;
    };
    for (const Case& c : {
             Case{"ECMAScript", u"\\cJ", 0,
                  "`\\cJ` — in libstdc++ the character U+004A (J) itself, not a control character"},
             Case{"ECMAScript", u".", 0, "`.` — any character but a line terminator (LF, CR, U+2028, U+2029)"},
             Case{"BRE", u".", 0, "`.` — any character but NUL"},
             Case{"BRE", u"a+", 1, "`+` — the character U+002B (+)"},
             Case{"ERE", u"a+", 1, "`+` — repeats what comes before one or more times, as many as possible"},
             Case{"awk", u"\\101", 0, "`\\101` — the character U+0041 (A), by its octal code"},
             Case{"awk", u"a}", 1, "`}` — the character U+007D (})"},
             Case{"grep", u"a\nb", 1,
                  "`a\\nb` — either of 2 alternatives; the longest overall match wins (a line break "
                  "separates alternatives too)"},
             Case{"egrep", u"\\(", 0, "`\\(` — the character U+0028 ((), escaped to stand for itself"},
         }) {
        // Every case must read as valid before its meaning is compared; the grammar is streamed so
        // a failure names it.
        const PatternReading reading = Read(c.pattern, c.grammar);
        ASSERT_TRUE(reading.Valid()) << c.grammar;
        EXPECT_EQ(DescribeNode(reading, NodeAt(reading, c.at), c.pattern, Grammar(c.grammar)), c.meaning) << c.grammar;
    }
}

// Keys come in a fixed order. A valid reading has null for errorPosition and error and a nested
// tree with children arrays. A refused one puts the span's start in errorPosition and its end in
// error.end, 1 and 8 for [[:foo:]], and has a null tree.
TEST(PatternReader, JsonForTheCommandLine)
{
    EXPECT_EQ(ExplainJson(Read(u"(a)", "ERE"), u"(a)", Grammar("ERE")),
              "{\"valid\":true,\"markCount\":1,\"errorPosition\":null,\"error\":null,\"tree\":{\"kind\":\"group\","
              "\"start\":0,\"end\":3,\"meaning\":\"capture group 1\",\"number\":1,\"children\":[{\"kind\":\"literal\","
              "\"start\":1,\"end\":2,\"meaning\":\"the character U+0061 (a)\",\"children\":[]}]},"
              "\"removedWhitespace\":[]}");
    EXPECT_EQ(
        ExplainJson(Read(u"[[:foo:]]", "ERE"), u"[[:foo:]]", Grammar("ERE")),
        "{\"valid\":false,\"markCount\":0,\"errorPosition\":1,\"error\":{\"end\":8,\"description\":\"`[:foo:]` "
        "names no character class; libstdc++ reports it as error_collate\",\"libraryMessage\":\"Invalid character "
        "class.\"},\"tree\":null,\"removedWhitespace\":[]}");
}

} // namespace

namespace {

// The error text's fourth and fifth lines.
TEST(PatternReader, ErrorLines)
{
    // Dereferences reading.error, so it is used only on refused patterns. It joins the position
    // line and the library's message line; the egrep and awk cases expect nothing after the
    // newline.
    const auto lines = [](std::u16string_view pattern, std::string_view grammar) {
        const PatternReading reading = Read(pattern, grammar);
        return ErrorPositionLine(*reading.error, pattern) + "\n" + LibraryMessageLine(*reading.error);
    };
    EXPECT_EQ(lines(u"ab(?<=x)", "ECMAScript"),
              "At 2: `(?<=` — lookbehind is not part of ECMAScript in std::regex\n"
              "libstdc++: Invalid '(?...)' zero-width assertion in regular expression");
    EXPECT_EQ(lines(u"x[[:foo:]]", "BRE"), "At 2: `[:foo:]` names no character class; libstdc++ reports it as "
                                           "error_collate\nlibstdc++: Invalid character class.");
    EXPECT_EQ(lines(u"(a", "egrep"), "At 0: `(` is never closed by `)`\n");
    EXPECT_EQ(lines(u"a{2,1}", "awk"), "At 1: `{2,1}` — the upper bound 1 is below the lower bound 2\n");
}

} // namespace

namespace {

// Takes wide text through ReadPattern rather than the UTF-16 box reader, with libc++ as the
// library.
PatternReading ReadLibcxx(std::wstring_view pattern, std::string_view grammar)
{
    return ReadPattern(pattern, Grammar(grammar), RegexLibrary::LibCxx, Locale());
}

// libc++'s reading where it differs from libstdc++'s: the code and the place,
// or the group count; the agreement tool built on libc++ checks libc++ itself
// against the same table (ctest pattern_agreement_libcxx_cases).
class LibcxxReading : public testing::TestWithParam<LibcxxCase> {};

// Names each instance grammar_index, for example ERE_3; the index keeps names unique when one
// grammar has several cases.
std::string CaseName(const testing::TestParamInfo<LibcxxCase>& info)
{
    return std::string(info.param.grammar) + "_" + std::to_string(info.index);
}

// A case with no code must read as valid with the expected group count. A case with a code must be
// refused with that code and span.
TEST_P(LibcxxReading, IsLibcxxOwn)
{
    const LibcxxCase& c = GetParam();
    const PatternReading reading = ReadLibcxx(c.pattern, c.grammar);
    EXPECT_EQ(reading.library, RegexLibrary::LibCxx);
    if (!c.code) {
        ASSERT_TRUE(reading.Valid()) << reading.error->description;
        EXPECT_EQ(reading.markCount, c.markCount);
        return;
    }
    ASSERT_FALSE(reading.Valid());
    // Compared by name, the form in which the case table and the agreement check both give codes.
    EXPECT_EQ(PatternCodeName(reading.error->code), PatternCodeName(*c.code));
    EXPECT_EQ(reading.error->at, c.at) << reading.error->description;
    EXPECT_FALSE(reading.error->description.empty());
    EXPECT_TRUE(reading.error->libraryMessage.empty()); // libc++'s what() never says more than the code
}

INSTANTIATE_TEST_SUITE_P(WhereTheLibrariesPart, LibcxxReading, testing::ValuesIn(kLibcxxCases), CaseName);

// libc++'s own codes in words a user understands, and where libc++ means
// something else by the same characters.
TEST(LibcxxReading, SaysWhatLibcxxMeans)
{
    // Returns the error position line, or "valid" when libc++ accepts the pattern.
    const auto error = [](std::u16string_view pattern, std::string_view grammar) {
        const PatternReading reading =
            ReadPatternText(pattern, Grammar(grammar), false, RegexLibrary::LibCxx, Locale());
        return reading.error ? ErrorPositionLine(*reading.error, pattern) : "valid";
    };
    EXPECT_EQ(error(u"a\\/b", "BRE"), "At 1: `\\/` is no escape libc++ reads in BRE; libc++ stops reading there and "
                                      "reports the unread rest as an empty expression (its own code 15)");
    EXPECT_EQ(error(u"ab)", "ECMAScript"), "At 2: `)` closes no group; libc++ stops reading there and refuses the "
                                           "pattern because the rest is left unread (its own code 17)");
    EXPECT_EQ(error(u"a||b", "ERE"), "At 2: `|` — an empty alternative: libc++ refuses it in ERE (its own code 15)");
    EXPECT_EQ(error(u"x(?<=y)", "ECMAScript"), "At 1: `(?<=` — lookbehind is not part of ECMAScript in std::regex; "
                                               "libc++ reads `(` as a group and `?` as a repeat of nothing");

    // Same shape as the libstdc++ meaning cases, here read by libc++.
    struct Case {
        const char* grammar;
        std::u16string_view pattern;
        std::int32_t at;
        std::string meaning;
    };
    // In the last case, offset 10 is the backslash of \1 inside the lookahead. It refers to the
    // group opened there as group 2, after (a) took number 1.
    for (const Case& c : {
             Case{"ECMAScript", u"\\cJ", 0, "`\\cJ` — the control character U+000A: the letter's code modulo 32"},
             Case{"BRE", u".", 0, "`.` — any character"},
             Case{"ERE", u"(a)\\1", 3, "`\\1` — back-reference to group 1, which must have matched first"},
             Case{"ERE", u"a)", 1, "`)` — the character U+0029 ())"},
             Case{"egrep", u"a\\qb", 2,
                  "`\\qb` — ignored: libc++ stops reading this line of the egrep pattern here and drops the rest "
                  "without an error"},
             Case{"ECMAScript", u"(a)(?=(b)\\1)", 10,
                  "`\\1` — back-reference to group 2, which must have matched first"},
         }) {
        // The description is streamed only on failure; the assertion stops before it if the
        // reading is valid.
        const PatternReading reading =
            ReadPatternText(c.pattern, Grammar(c.grammar), false, RegexLibrary::LibCxx, Locale());
        ASSERT_TRUE(reading.Valid()) << c.grammar << " " << reading.error->description;
        EXPECT_EQ(DescribeNode(reading, NodeAt(reading, c.at), c.pattern, Grammar(c.grammar)), c.meaning) << c.grammar;
    }
}

} // namespace
