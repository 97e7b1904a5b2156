#include "Corpus.h"
#include "PatternGenerator.h"
#include "eval/RegexTables.h"
#include "pattern/Agreement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring Widened(const std::string& utf8)
{
    std::wstring out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t u = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += static_cast<wchar_t>(u);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The corpus file's patterns.
std::vector<std::wstring> CorpusPatterns()
{
    std::vector<std::wstring> patterns;
    for (const std::string& line : CorpusLines(GLYPHWICK_PATTERN_CORPUS))
        patterns.push_back(Widened(line));
    return patterns;
}

std::string Narrow(const std::wstring& pattern)
{
    std::string out;
    for (wchar_t c : pattern)
        out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                     : "\\u{" + std::to_string(static_cast<unsigned>(c)) + "}";
    return out;
}

// Every pattern in every grammar, with and without icase: the differences, one a line.
std::string Disagreements(const std::vector<std::wstring>& patterns)
{
    const std::locale locale("C.UTF-8");
    std::string out;
    for (const std::wstring& pattern : patterns) {
        for (const GrammarEntry& grammar : kGrammars) {
            for (bool icase : {false, true}) {
                const auto flags = icase ? grammar.option | std::regex_constants::icase : grammar.option;
                const PatternVerdict library = LibraryVerdict(pattern, flags, locale);
                const PatternVerdict reader = ReaderVerdict(pattern, flags, locale);
                if (!(library == reader))
                    out += Narrow(pattern) + " " + std::string(grammar.name) + (icase ? " icase" : "") + ": library " +
                           DescribeVerdict(library) + ", reader " + DescribeVerdict(reader) + "\n";
            }
        }
    }
    return out;
}

TEST(PatternAgreement, CorpusFromPublicTestMaterial)
{
    const std::vector<std::wstring> patterns = CorpusPatterns();
    ASSERT_FALSE(patterns.empty()) << "no corpus at " << GLYPHWICK_PATTERN_CORPUS;
    EXPECT_EQ(Disagreements(patterns), "");
}

TEST(PatternAgreement, GeneratedPatterns)
{
    PatternGenerator generator(7);
    std::vector<std::wstring> patterns;
    for (int i = 0; i < 2000; ++i)
        patterns.push_back(generator.Next());
    EXPECT_EQ(Disagreements(patterns), "");
}

} // namespace
