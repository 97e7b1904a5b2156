/*
 * Gives two verdicts on one pattern in the same terms: one from std::wregex itself, one from the
 * pattern reader. PatternVerdict's equality can then tell whether the reader agrees with the
 * library. A library code the reader also knows is named the reader's way, so matching refusals
 * compare equal.
 */
#include "Agreement.h"

#include "eval/RegexTables.h"

PatternVerdict LibraryVerdict(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                              const std::locale& locale)
{
    PatternVerdict verdict;
    try {
        std::wregex expression;
        // The locale is imbued before assign, because assign is where the pattern is read.
        expression.imbue(locale);
        expression.assign(pattern.begin(), pattern.end(), flags);
        verdict.valid = true;
        verdict.markCount = static_cast<std::int32_t>(expression.mark_count());
    } catch (const std::regex_error& e) {
        const auto code = ToPatternCode(e.code());
        // A code the reader also has takes the reader's name, so equal refusals compare equal. Any
        // other code falls back to RegexErrorCodeName.
        verdict.code = code ? PatternCodeName(*code) : RegexErrorCodeName(e.code());
    }
    return verdict;
}

PatternVerdict ReaderVerdict(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                             RegexLibrary library, const std::locale& locale)
{
    const PatternReading reading = ReadPattern(pattern, flags, library, locale);
    PatternVerdict verdict;
    verdict.valid = reading.Valid();
    if (reading.error)
        verdict.code = PatternCodeName(reading.error->code);
    verdict.markCount = reading.markCount;
    return verdict;
}

std::string DescribeVerdict(const PatternVerdict& verdict)
{
    if (verdict.valid)
        return "valid, " + std::to_string(verdict.markCount) + " groups";
    return verdict.code;
}

RegexLibrary CompiledLibrary()
{
#ifdef _LIBCPP_VERSION
    // _LIBCPP_VERSION is defined only by libc++'s headers, so the choice is fixed when this is
    // compiled.
    return RegexLibrary::LibCxx;
#else
    return RegexLibrary::LibStdCxx;
#endif
}
