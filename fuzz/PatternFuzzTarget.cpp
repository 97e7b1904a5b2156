// Holds the pattern reader to the library's verdicts on arbitrary bytes (the
// reader of the library it is built with: clang's default libstdc++, or
// libc++ with -stdlib=libc++):
// accepted exactly when std::wregex accepts, the same error code when it
// refuses, the same group count; and every span the reader reports lies in
// the pattern. Aborts on any difference so that libFuzzer keeps the input.
//
// Input layout:
//   byte 0  bits 0-2 grammar (mod 6), 3 icase, 4 read as box text with Ignore Whitespace
//   rest    UTF-16 code units, little endian: the pattern
#include "eval/RegexTables.h"
#include "eval/WideText.h"
#include "pattern/Agreement.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Longer patterns only repeat what short ones show, and cost the library time.
constexpr std::size_t kMaxPattern = 256;

void Require(bool condition, const char* what, const std::string& detail)
{
    if (condition)
        return;
    std::fprintf(stderr, "PatternFuzzTarget: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool Within(PatternSpan s, std::int32_t size)
{
    return 0 <= s.begin && s.begin <= s.end && s.end <= size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t options = data[0];
    std::u16string text;
    for (std::size_t i = 1; i + 1 < size && text.size() < kMaxPattern; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    auto flags = kGrammars[(options & 7) % 6].option;
    if (options & 8)
        flags |= std::regex_constants::icase;
    // libc++ reads with the global locale, as the engine program sets it.
    static const std::locale locale = [] {
        std::locale chosen("C.UTF-8");
        std::locale::global(chosen);
        return chosen;
    }();

    const std::wstring wide = WideText(text).Wide();
    const PatternVerdict library = LibraryVerdict(wide, flags, locale);
    const PatternVerdict reader = ReaderVerdict(wide, flags, CompiledLibrary(), locale);
    Require(library == reader, "verdicts differ",
            "library " + DescribeVerdict(library) + ", reader " + DescribeVerdict(reader));

    const PatternReading reading = ReadPatternText(text, flags, (options & 16) != 0, CompiledLibrary(), locale);
    const auto boxSize = static_cast<std::int32_t>(text.size());
    if (reading.error)
        Require(Within(reading.error->at, boxSize), "error span outside the pattern", reading.error->description);
    for (const PatternNode& node : reading.nodes)
        Require(Within(node.span, boxSize) && Within(node.token, boxSize) && Within(node.close, boxSize),
                "node span outside the pattern", std::to_string(static_cast<int>(node.kind)));
    return 0;
}
