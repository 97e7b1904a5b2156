/*
 * Adds a place and the library's own words to the error text of a run whose pattern the library
 * refused. It does this by reading the pattern again with the reader for the library that
 * answered, using the flags and locale that library read it with. LocateRefusal trusts the
 * reader's position only when its code agrees with the library's. Without that agreement, only the
 * library's message is added.
 */
#include "ErrorLocation.h"

#include "PatternExplain.h"
#include "eval/CallOptions.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "text/Utf8.h"

std::regex_constants::syntax_option_type RequestFlags(const EvaluationRequest& request)
{
    // grammarIndex indexes kGrammars directly, so it must be a valid index into it.
    auto flags = kGrammars[static_cast<std::size_t>(request.grammarIndex)].option;
    if (request.ignoreCase)
        flags |= std::regex_constants::icase;
    return flags;
}

std::optional<PatternError> LocateRefusal(const PatternReading& reading,
                                          std::optional<std::regex_constants::error_type> libraryCode)
{
    if (!reading.error)
        return std::nullopt;
    // When the library gives a code, the reader's code must map to that same code. When it gives
    // none, the reader's code must be one the standard does not define.
    const bool agree =
        libraryCode ? LibraryCode(reading.error->code) == libraryCode : !IsStandardCode(reading.error->code);
    return agree ? reading.error : std::nullopt;
}

// Returns at once unless the run is a RegexError with an error code, a markCount of zero and no
// out-of-memory flag. A nonzero markCount shows the pattern compiled, so there is no place in it
// to blame.
void AddRefusalDetail(const EvaluationRequest& request, EvaluationResult& result, RegexLibrary library)
{
    // A pattern that compiled and then failed (a timeout, the stack) has no place to blame.
    if (result.outcome != EvaluationOutcome::RegexError || !result.errorCode || result.markCount || result.outOfMemory)
        return;
    const PatternReading reading = ReadPatternText(request.pattern, RequestFlags(request), request.ignoreWhitespace,
                                                   library, ReadingLocale(request));
    // The early return guarantees errorCode holds a value here, so the library's code is always
    // passed on.
    if (const auto error = LocateRefusal(reading, *result.errorCode)) {
        result.errorPosition = error->at.begin;
        result.matchPaneText += u"\r\n" + DecodeUtf8(ErrorPositionLine(*error, request.pattern)).text;
    }
    // The library's message is added even when the reader's place was not trusted.
    if (!result.libraryMessage.empty())
        result.matchPaneText +=
            u"\r\n" + DecodeUtf8(std::string(LibraryName(library)) + ": " + result.libraryMessage).text;
}

std::locale ReadingLocale(const EvaluationRequest& request)
{
    // An empty name means the engine's own locale, the same as a name that cannot be loaded.
    if (!request.locale.empty()) {
        try {
            return RequestLocale(request.locale);
        } catch (const std::runtime_error&) {
            // Not installed: the run refuses it before the pattern is compiled.
        }
    }
    return EngineLocale();
}

std::string_view LibraryName(RegexLibrary library)
{
    return library == RegexLibrary::LibCxx ? "libc++" : "libstdc++";
}
