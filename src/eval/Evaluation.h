#pragma once

#include "GuardedEngine.h"
#include "MatchResultStore.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

class MatchFeed;
class WideText;

// How Search steps from one match to the next.
enum class SearchRule {
    // std::regex_iterator over the subject: what a C++ program gets.
    Iterator,
    // Each search starts afresh, as if the text began at the previous match's
    // end (one further after an empty match).
    FreshStart,
};

// What the dialog's controls hold when Exact Match or Search is pressed.
struct EvaluationRequest {
    std::u16string pattern;
    std::u16string subject;
    int grammarIndex = 0;
    bool ignoreCase = false;
    bool ignoreWhitespace = false;
    bool exactMode = false;
    SearchRule rule = SearchRule::Iterator;
};

enum class EvaluationOutcome { Completed, EmptySubject, EmptyPattern, RegexError };

struct EvaluationResult {
    EvaluationOutcome outcome = EvaluationOutcome::Completed;
    std::u16string offeredPattern; // for the recent list, after whitespace removal
    std::u16string matchPaneText;  // the current match's text, "" or an error text
    std::optional<std::regex_constants::error_type> errorCode;
    std::chrono::nanoseconds runTime{}; // compile and run on the engine's thread, when completed
    // Memory ran out while matching or recording, not while compiling: the
    // pattern is valid, the run needed more than there was.
    bool outOfMemory = false;
    // The library's mark_count(), for every pattern that compiled.
    std::optional<std::int32_t> markCount;
    // The library's what() for a refused pattern, where it says more than its
    // code's words (libstdc++'s "Invalid character class." for error_collate).
    std::string libraryMessage;
    // Where the pattern reader places the refusal, in box offsets, when it
    // agrees with the library's code (set by the caller that has the reader).
    std::optional<std::int32_t> errorPosition;
};

inline constexpr std::u16string_view kEmptySubjectMessage = u"Error: Please enter a string.";
inline constexpr std::u16string_view kEmptyPatternMessage = u"Error: Please enter a regular expression.";

// Removes every space, then tab, then CR, then LF.
std::u16string StripWhitespace(std::u16string pattern);

// The pattern a run compiles and the recent list is offered: the box's text,
// whitespace stripped when Ignore Whitespace is ticked.
std::u16string EvaluatedPattern(std::u16string pattern, bool ignoreWhitespace);

std::u16string RegexErrorText(std::regex_constants::error_type code);

// The locale the expressions are imbued with: the user's, else C.UTF-8, else classic.
const std::locale& EngineLocale();

// The request's expression: its grammar and case option, imbued with EngineLocale().
std::wregex CompileRequest(const std::wstring& pattern, const EvaluationRequest& request);
// Stack the compiler may need for a pattern of this length, left unused below the matcher.
std::size_t CompilerStackReserve(std::size_t patternLength);

// Runs the whole evaluation: validation, compile, run, record, first selection.
// The store keeps the previous run's record when the input is rejected.
EvaluationResult Evaluate(const EvaluationRequest& request, MatchResultStore& store, const EngineLimits& limits = {});

// The two runs, on a compiled expression and the subject as the engine reads
// it; every match found goes to the feed, to be recorded in the store.
void RunExactMatch(GuardedMatch& results, const std::wregex& expression, const WideText& subject, MatchFeed& feed);
void RunSearch(GuardedMatch& results, const std::wregex& expression, const WideText& subject, MatchFeed& feed);
void RunIteratorSearch(const std::wregex& expression, const WideText& subject, MatchFeed& feed);
