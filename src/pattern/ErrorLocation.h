#pragma once

#include "PatternReader.h"

#include <locale>
#include <optional>
#include <regex>
#include <string_view>

struct EvaluationRequest;
struct EvaluationResult;

// The flags a request's expression is compiled with: its grammar and case option.
std::regex_constants::syntax_option_type RequestFlags(const EvaluationRequest& request);

// The reader's account of a refusal, only when it refuses with the library's
// own code: a place the library would not have stopped at is worse than none.
// No code (nullopt) is one of the other library's own, which this build cannot
// name: then the reader's code must be one of a library's own too.
std::optional<PatternError> LocateRefusal(const PatternReading& reading,
                                          std::optional<std::regex_constants::error_type> libraryCode);

// For a run whose pattern the library refused: errorPosition, and the error
// text's fourth line (where, and what is there) and fifth (the library's own
// words, where they say more than the code). Other results are left alone.
void AddRefusalDetail(const EvaluationRequest& request, EvaluationResult& result, RegexLibrary library);

// The locale the library reads the request's pattern with: libstdc++ the one
// the expression is imbued with, libc++ the program's global one (its assign()
// drops the imbued one), which the engine program sets to the same.
std::locale ReadingLocale(const EvaluationRequest& request);

// "libstdc++" or "libc++".
std::string_view LibraryName(RegexLibrary library);
