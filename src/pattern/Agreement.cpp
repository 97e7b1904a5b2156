#include "Agreement.h"

#include "eval/RegexTables.h"

PatternVerdict LibraryVerdict(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                              const std::locale& locale)
{
    PatternVerdict verdict;
    try {
        std::wregex expression;
        expression.imbue(locale);
        expression.assign(pattern.begin(), pattern.end(), flags);
        verdict.valid = true;
        verdict.markCount = static_cast<std::int32_t>(expression.mark_count());
    } catch (const std::regex_error& e) {
        verdict.code = e.code();
    }
    return verdict;
}

PatternVerdict ReaderVerdict(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                             const std::locale& locale)
{
    const PatternReading reading = ReadPattern(pattern, flags, RegexLibrary::LibStdCxx, locale);
    PatternVerdict verdict;
    verdict.valid = reading.Valid();
    if (reading.error)
        verdict.code = reading.error->code;
    verdict.markCount = reading.markCount;
    return verdict;
}

std::string DescribeVerdict(const PatternVerdict& verdict)
{
    if (verdict.valid)
        return "valid, " + std::to_string(verdict.markCount) + " groups";
    return RegexErrorCodeName(verdict.code);
}
