// The help page's table of meanings says what the hover text and the Explain
// Pattern window say: each row is checked against the reader.
#include "eval/RegexTables.h"
#include "pattern/PatternExplain.h"
#include "pattern/PatternReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// One row of the help page's table of meanings. The position at goes to NodeAt to pick the token
// to explain.
struct Example {
    const char* id; // the row's anchor, which the grammar table links to
    const char* grammar;
    std::u16string_view pattern;
    std::int32_t at; // a position in the token explained
};

// The rows must stay in the page's order, because the whole section is compared as one string.
constexpr Example kExamples[] = {
    {"m-ecma-digit", "ECMAScript", u"\\d", 0},
    {"m-ecma-word", "ECMAScript", u"\\w", 0},
    {"m-ecma-space", "ECMAScript", u"\\s", 0},
    {"m-ecma-boundary", "ECMAScript", u"\\b", 0},
    {"m-ecma-dot", "ECMAScript", u".", 0},
    {"m-ecma-noncapturing", "ECMAScript", u"(?:x)", 0},
    {"m-ecma-lookahead", "ECMAScript", u"(?=x)", 0},
    {"m-ecma-negative-lookahead", "ECMAScript", u"(?!x)", 0},
    {"m-ecma-lazy", "ECMAScript", u"a*?", 1},
    {"m-ecma-backref", "ECMAScript", u"(a)\\1", 3},
    {"m-ecma-hex", "ECMAScript", u"\\x41", 0},
    {"m-ecma-unicode", "ECMAScript", u"\\u00e9", 0},
    {"m-ecma-control", "ECMAScript", u"\\cJ", 0},
    {"m-bre-group", "BRE", u"\\(a\\)", 0},
    {"m-bre-interval", "BRE", u"a\\{2,3\\}", 1},
    {"m-bre-plus", "BRE", u"a+", 1},
    {"m-bre-bar", "BRE", u"a|b", 1},
    {"m-bre-backref", "BRE", u"\\(a\\)\\1", 5},
    {"m-posix-class", "ERE", u"[[:alpha:]]", 1},
    {"m-posix-equivalence", "ERE", u"[[=e=]]", 1},
    {"m-posix-collating", "ERE", u"[[.hyphen.]]", 1},
    {"m-ere-alternation", "ERE", u"a|b", 1},
    {"m-ere-dot", "ERE", u".", 0},
    {"m-awk-octal", "awk", u"\\101", 0},
    {"m-awk-newline", "awk", u"\\n", 0},
    {"m-grep-newline", "grep", u"a\nb", 1},
    {"m-egrep-newline", "egrep", u"a\nb|c", 1},
};

// Escapes only <, > and &. Quotes pass through, as the text lands in element content, not in an
// attribute.
std::string Html(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// Builds the exact HTML the page must hold between its markers. A pattern the reader refuses is
// counted as a failure and left out of the table.
std::string MeaningsSection()
{
    const std::locale locale("C.UTF-8");
    std::string out = "<table>\n  <tr><th>Grammar</th><th>Pattern</th><th>What the part means</th></tr>\n";
    for (const Example& e : kExamples) {
        // The FindGrammar result is used without a check, so each grammar name in kExamples must
        // be one it knows.
        const auto flags = kGrammars[static_cast<std::size_t>(*FindGrammar(e.grammar))].option;
        // Always the libstdc++ reading, so the expected section is the same whatever library the
        // test is built on.
        const PatternReading reading = ReadPatternText(e.pattern, flags, false, RegexLibrary::LibStdCxx, locale);
        EXPECT_TRUE(reading.Valid()) << e.id;
        if (!reading.Valid())
            continue;
        std::string pattern;
        // A line break shows as \n; any other unit is cast to char, which holds only for ASCII
        // patterns.
        for (char16_t c : e.pattern)
            pattern += c == u'\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
        out += "  <tr id=\"" + std::string(e.id) + "\"><td>" + e.grammar + "</td><td><code>" + Html(pattern) +
               "</code></td><td>" + Html(DescribeNode(reading, NodeAt(reading, e.at), e.pattern, flags)) +
               "</td></tr>\n";
    }
    return out + "</table>\n";
}

} // namespace

TEST(HelpPage, MeaningsAreTheReadersAndTheGrammarTableLinksToThem)
{
    std::ifstream file(GLYPHWICK_HELP_PAGE);
    ASSERT_TRUE(file) << GLYPHWICK_HELP_PAGE;
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string page = buffer.str();
    // The begin marker ends with a line break, so the section starts on the next line; the first
    // end marker closes it.
    const std::string begin = "<!-- meanings: checked by the pattern tests -->\n", end = "<!-- /meanings -->";
    const auto from = page.find(begin), to = page.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // On a change of words, paste the expected section into the page.
    EXPECT_EQ(page.substr(from + begin.size(), to - from - begin.size()), MeaningsSection());
    // Each row's id needs an href="#id" somewhere in the page, or the row is reported as unlinked.
    for (const Example& e : kExamples)
        EXPECT_NE(page.find("href=\"#" + std::string(e.id) + "\""), std::string::npos) << e.id << " has no link";
}
