// Runs generated patterns (or the corpus's) through the reader and std::wregex
// in every grammar, with and without icase, and prints how often they agree.
//   pattern_agreement [--reader libstdc++|libc++] [COUNT] [SEED]
//   pattern_agreement [--reader libstdc++|libc++] --corpus FILE
//   pattern_agreement --libcxx-cases   (built on libc++: libc++ against LibcxxCases.h)
// The reader checked is the compiling library's unless --reader names one.
// Built with clang++ -stdlib=libc++, it measures libc++ against its reader
// (see docs/pattern-reader.md).
#include "Corpus.h"
#include "LibcxxCases.h"
#include "PatternGenerator.h"
#include "eval/RegexTables.h"
#include "pattern/Agreement.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// libc++'s verdict on each of the table's patterns, as the table has it.
int CheckLibcxxCases(const std::locale& locale)
{
    int differ = 0;
    for (const LibcxxCase& c : kLibcxxCases) {
        const auto flags = kGrammars[static_cast<std::size_t>(*FindGrammar(c.grammar))].option;
        const PatternVerdict library = LibraryVerdict(c.pattern, flags, locale);
        PatternVerdict expected;
        expected.valid = !c.code;
        expected.code = c.code ? PatternCodeName(*c.code) : std::string();
        expected.markCount = c.markCount;
        if (!(library == expected)) {
            ++differ;
            std::printf("differ: %s %s library %s, table %s\n", Narrow(std::wstring(c.pattern)).c_str(), c.grammar,
                        DescribeVerdict(library).c_str(), DescribeVerdict(expected).c_str());
        }
    }
    std::printf("%zu cases, %d differ\n", std::size(kLibcxxCases), differ);
    return differ == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    RegexLibrary checked = CompiledLibrary();
    if (argc > 2 && std::string(argv[1]) == "--reader") {
        checked = std::string(argv[2]) == "libc++" ? RegexLibrary::LibCxx : RegexLibrary::LibStdCxx;
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    const bool corpus = argc > 2 && std::string(argv[1]) == "--corpus";
    std::vector<std::wstring> patterns;
    if (corpus)
        patterns = CorpusPatterns(argv[2]);
    const long count = corpus ? static_cast<long>(patterns.size()) : argc > 1 ? std::atol(argv[1]) : 100000;
    const unsigned long long seed = !corpus && argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::locale locale("C.UTF-8");
    // As the engine programs do: libc++ reads with the global locale.
    std::locale::global(locale);
    if (argc > 1 && std::string(argv[1]) == "--libcxx-cases")
        return CheckLibcxxCases(locale);
    PatternGenerator generator(seed);
    long agreed[6] = {};
    long valid[6] = {};
    long shown = 0;
    for (long i = 0; i < count; ++i) {
        const std::wstring pattern = corpus ? patterns[static_cast<std::size_t>(i)] : generator.Next();
        for (std::size_t g = 0; g < kGrammars.size(); ++g) {
            bool all = true;
            for (bool icase : {false, true}) {
                auto flags = kGrammars[g].option;
                if (icase)
                    flags |= std::regex_constants::icase;
                const PatternVerdict library = LibraryVerdict(pattern, flags, locale);
                const PatternVerdict reader = ReaderVerdict(pattern, flags, checked, locale);
                valid[g] += library.valid && !icase;
                if (!(library == reader)) {
                    all = false;
                    if (shown++ < 20)
                        std::printf("differ: %s %s%s library %s, reader %s\n", Narrow(pattern).c_str(),
                                    std::string(kGrammars[g].name).c_str(), icase ? " icase" : "",
                                    DescribeVerdict(library).c_str(), DescribeVerdict(reader).c_str());
                }
            }
            agreed[g] += all;
        }
    }
    bool ok = true;
    if (corpus)
        std::printf("%ld patterns of %s, each with and without icase\n", count, argv[2]);
    else
        std::printf("%ld generated patterns, seed %llu, each with and without icase\n", count, seed);
    for (std::size_t g = 0; g < kGrammars.size(); ++g) {
        std::printf("%-10s agree %ld of %ld (%ld valid in the library)\n", std::string(kGrammars[g].name).c_str(),
                    agreed[g], count, valid[g]);
        ok = ok && agreed[g] == count;
    }
    return ok ? 0 : 1;
}
