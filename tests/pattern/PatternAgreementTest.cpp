/*
 * Holds the pattern reader to std::wregex on the public corpus and on 2000 generated patterns, in
 * each grammar with and without icase. The reader reads as the compiling library does.
 * Disagreements writes each difference as a text line, so an empty string means full agreement and
 * a failure prints every difference.
 */
#include "Corpus.h"
#include "PatternGenerator.h"
#include "eval/RegexTables.h"
#include "pattern/Agreement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Every pattern in every grammar, with and without icase: the differences, one a line.
std::string Disagreements(const std::vector<std::wstring>& patterns)
{
    const std::locale locale("C.UTF-8");
    std::string out;
    for (const std::wstring& pattern : patterns) {
        for (const GrammarEntry& grammar : kGrammars) {
            for (bool icase : {false, true}) {
                // Only icase is added, on top of the grammar's own option.
                const auto flags = icase ? grammar.option | std::regex_constants::icase : grammar.option;
                const PatternVerdict library = LibraryVerdict(pattern, flags, locale);
                const PatternVerdict reader = ReaderVerdict(pattern, flags, CompiledLibrary(), locale);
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
    const std::vector<std::wstring> patterns = CorpusPatterns(GLYPHWICK_PATTERN_CORPUS);
    // An empty list means the corpus file could not be read, and the test stops before it would
    // pass on no patterns.
    ASSERT_FALSE(patterns.empty()) << "no corpus at " << GLYPHWICK_PATTERN_CORPUS;
    EXPECT_EQ(Disagreements(patterns), "");
}

TEST(PatternAgreement, GeneratedPatterns)
{
    // A fixed seed of 7 gives the same 2000 patterns on every run, so a failure can be repeated.
    PatternGenerator generator(7);
    std::vector<std::wstring> patterns;
    for (int i = 0; i < 2000; ++i)
        patterns.push_back(generator.Next());
    EXPECT_EQ(Disagreements(patterns), "");
}

} // namespace
