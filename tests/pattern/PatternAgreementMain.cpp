// Runs generated patterns through the reader and std::wregex in every grammar,
// with and without icase, and prints how often they agree.
//   pattern_agreement [COUNT] [SEED]
#include "PatternGenerator.h"
#include "eval/RegexTables.h"
#include "pattern/Agreement.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Escaped(const std::wstring& pattern)
{
    std::string out;
    for (wchar_t c : pattern) {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += "\\u{" + std::to_string(static_cast<unsigned>(c)) + "}";
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::locale locale("C.UTF-8");
    PatternGenerator generator(seed);
    long agreed[6] = {};
    long valid[6] = {};
    long shown = 0;
    for (long i = 0; i < count; ++i) {
        const std::wstring pattern = generator.Next();
        for (std::size_t g = 0; g < kGrammars.size(); ++g) {
            bool all = true;
            for (bool icase : {false, true}) {
                auto flags = kGrammars[g].option;
                if (icase)
                    flags |= std::regex_constants::icase;
                const PatternVerdict library = LibraryVerdict(pattern, flags, locale);
                const PatternVerdict reader = ReaderVerdict(pattern, flags, locale);
                valid[g] += library.valid && !icase;
                if (!(library == reader)) {
                    all = false;
                    if (shown++ < 20)
                        std::printf("differ: %s %s%s library %s, reader %s\n", Escaped(pattern).c_str(),
                                    std::string(kGrammars[g].name).c_str(), icase ? " icase" : "",
                                    DescribeVerdict(library).c_str(), DescribeVerdict(reader).c_str());
                }
            }
            agreed[g] += all;
        }
    }
    bool ok = true;
    std::printf("%ld generated patterns, seed %llu, each with and without icase\n", count, seed);
    for (std::size_t g = 0; g < kGrammars.size(); ++g) {
        std::printf("%-10s agree %ld of %ld (%ld valid in the library)\n", std::string(kGrammars[g].name).c_str(),
                    agreed[g], count, valid[g]);
        ok = ok && agreed[g] == count;
    }
    return ok ? 0 : 1;
}
