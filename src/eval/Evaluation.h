#pragma once

#include "CallOptions.h"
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
    // The rest of the call (CallOptions.h): the stack the modelled program
    // has (0: unlimited), its flags as sets of named bits, and the locale it
    // sets globally before it builds the expression ("": the user's).
    std::size_t stackLimit = kDefaultStackLimit;
    std::uint32_t syntaxOptions = 0;
    std::uint32_t matchFlags = 0;
    std::string locale = {};
};

// StackOverflow: the run needed more stack than the modelled program has, so
// the program crashes where the tool would show a result. Refused: the call
// names a flag the library lacks or a locale the machine lacks.
enum class EvaluationOutcome { Completed, EmptySubject, EmptyPattern, RegexError, StackOverflow, Refused };

struct EvaluationResult {
    EvaluationOutcome outcome = EvaluationOutcome::Completed;
    std::u16string offeredPattern; // for the recent list, after whitespace removal
    std::u16string matchPaneText;  // the current match's text, "" or an error text
    std::optional<std::regex_constants::error_type> errorCode;
    std::chrono::nanoseconds runTime{}; // compile and run on the engine's thread, when completed
    // Memory ran out while matching or recording, not while compiling: the
    // pattern is valid, the run needed more than there was.
    bool outOfMemory = false;
    // What a program built with -O2 needs on its stack for this run, however it ended.
    std::size_t stackBytes = 0;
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

// Why the request cannot be run as asked (a flag this library lacks, a
// locale not installed), as the match pane says it; "" when it can.
std::u16string RefusalText(const EvaluationRequest& request);
// The match pane's text when a run that needed stackBytes (program's terms)
// is more than the request's stack, else "". exhausted: the guard stopped it
// first, so it needed more still.
std::u16string StackOverflowText(const EvaluationRequest& request, std::size_t stackBytes, bool exhausted);

// That sentence as the window shows it, where one line of it does not fit:
// the match pane breaks it before "crashes here", and the status bar, whose
// field of the call names the stack when it is not the default, says it
// short ("Stack overflow: needs 23.4 MiB") with the whole sentence in its
// tooltip. Text that is no such sentence is kept whole.
struct StackOverflowDisplay {
    std::u16string pane;
    std::u16string status;
    std::u16string tip;

    bool operator==(const StackOverflowDisplay&) const = default;
};
StackOverflowDisplay DisplayStackOverflow(std::u16string_view sentence);

// For the runs beside Evaluate (Replace, Split): the outcome and pane text
// when the request is turned away before anything runs (no text, a flag or
// locale refused), in Evaluate's order.
struct Rejection {
    EvaluationOutcome outcome;
    std::u16string text;
};
std::optional<Rejection> RejectBeforeRun(const EvaluationRequest& request, const std::u16string& pattern);
// CompileRequest on the engine's thread, where running out of memory is error_space.
std::wregex CompileOnEngine(const std::u16string& pattern, const EvaluationRequest& request);

// The request's expression: its grammar, case and syntax options, imbued
// with the request's locale.
std::wregex CompileRequest(const std::wstring& pattern, const EvaluationRequest& request);
// Stack the compiler may need for a pattern of this length, left unused below the matcher.
std::size_t CompilerStackReserve(std::size_t patternLength);

// Runs the whole evaluation: validation, compile, run, record, first selection.
// The store keeps the previous run's record when the input is rejected.
EvaluationResult Evaluate(const EvaluationRequest& request, MatchResultStore& store, const EngineLimits& limits = {});

// The two runs, on a compiled expression and the subject as the engine reads
// it; every match found goes to the feed, to be recorded in the store.
void RunExactMatch(GuardedMatch& results, const std::wregex& expression, const WideText& subject, MatchFeed& feed,
                   std::regex_constants::match_flag_type flags = std::regex_constants::match_default);
void RunSearch(GuardedMatch& results, const std::wregex& expression, const WideText& subject, MatchFeed& feed,
               std::regex_constants::match_flag_type flags = std::regex_constants::match_default);
void RunIteratorSearch(const std::wregex& expression, const WideText& subject, MatchFeed& feed,
                       std::regex_constants::match_flag_type flags = std::regex_constants::match_default);
