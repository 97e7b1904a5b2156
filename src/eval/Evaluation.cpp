#include "Evaluation.h"

#include "MatchFeed.h"
#include "RegexTables.h"
#include "WideText.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>

namespace {

// Stack left unused below the matcher: the compiler's recursion is not
// guarded, and grows with the pattern.
constexpr std::size_t kBaseReserve = std::size_t{1} << 20;
constexpr std::size_t kReservePerPatternChar = 2048;

} // namespace

std::wregex CompileRequest(const std::wstring& pattern, const EvaluationRequest& request)
{
    auto flags =
        kGrammars[static_cast<std::size_t>(request.grammarIndex)].option | SyntaxOptions(request.syntaxOptions);
    if (request.ignoreCase)
        flags |= std::regex_constants::icase;
    std::wregex expression;
    expression.imbue(request.locale.empty() ? EngineLocale() : RequestLocale(request.locale));
    expression.assign(pattern, flags);
    return expression;
}

std::optional<Rejection> RejectBeforeRun(const EvaluationRequest& request, const std::u16string& pattern)
{
    if (request.subject.empty())
        return Rejection{EvaluationOutcome::EmptySubject, std::u16string(kEmptySubjectMessage)};
    if (pattern.empty())
        return Rejection{EvaluationOutcome::EmptyPattern, std::u16string(kEmptyPatternMessage)};
    if (std::u16string refusal = RefusalText(request); !refusal.empty())
        return Rejection{EvaluationOutcome::Refused, std::move(refusal)};
    return std::nullopt;
}

std::wregex CompileOnEngine(const std::u16string& pattern, const EvaluationRequest& request)
{
    try {
        return CompileRequest(WideText(pattern).Wide(), request);
    } catch (const std::bad_alloc&) {
        throw std::regex_error(std::regex_constants::error_space);
    }
}

std::u16string RefusalText(const EvaluationRequest& request)
{
    auto utf16 = [](std::string_view s) { return std::u16string(s.begin(), s.end()); };
    if (std::string_view flag = MissingFlag(request.syntaxOptions, request.matchFlags); !flag.empty())
        return u"Error: " + utf16(kThisLibrary) + u" has no std::regex_constants::" + utf16(flag) +
               u": a program cannot pass it there";
    if (!request.locale.empty()) {
        try {
            RequestLocale(request.locale);
        } catch (const std::runtime_error&) {
            // The name is the user's own text: kept to printable ASCII, as locale names are.
            std::string name;
            for (char c : request.locale)
                name += c > ' ' && c < 0x7F ? c : '?';
            return u"Error: the locale \"" + utf16(name) + u"\" is not installed on this machine (see locale -a)";
        }
    }
    return {};
}

std::u16string StackOverflowText(const EvaluationRequest& request, std::size_t stackBytes, bool exhausted)
{
    if (request.stackLimit == 0 || (!exhausted && stackBytes <= request.stackLimit))
        return {};
    const std::string limit = StackSizeText(request.stackLimit);
    const std::string text = "Stack overflow: a program with " + std::string(ArticleFor(limit)) + " " + limit +
                             " stack crashes here (this run needed " + (exhausted ? "more than " : "") +
                             StackSizeText(stackBytes) + ")";
    return std::u16string(text.begin(), text.end());
}

StackOverflowDisplay DisplayStackOverflow(std::u16string_view sentence)
{
    // The parts of StackOverflowText's sentence, found by the words between them.
    constexpr std::u16string_view kStart = u"Stack overflow: a program with ";
    constexpr std::u16string_view kWith = u" stack crashes here (this run needed ";
    const std::size_t with = sentence.find(kWith);
    if (!sentence.starts_with(kStart) || with == std::u16string_view::npos || !sentence.ends_with(u')'))
        return {std::u16string(sentence), std::u16string(sentence), std::u16string(sentence)};
    std::u16string_view needed = sentence.substr(with + kWith.size());
    needed.remove_suffix(1);
    const std::size_t breakAt = with + std::u16string_view(u" stack").size();
    StackOverflowDisplay display;
    display.pane = std::u16string(sentence.substr(0, breakAt)) + u"\r\n" + std::u16string(sentence.substr(breakAt + 1));
    constexpr std::u16string_view kMore = u"more than ";
    const bool more = needed.starts_with(kMore);
    display.status = u"Stack overflow: needs " + std::u16string(more ? u"over " : u"") +
                     std::u16string(more ? needed.substr(kMore.size()) : needed);
    display.tip = std::u16string(sentence);
    return display;
}

std::size_t CompilerStackReserve(std::size_t patternLength)
{
    return kBaseReserve + patternLength * kReservePerPatternChar;
}

namespace {

// Step 1: the dialog's checks before anything is compiled, subject first.
std::optional<EvaluationOutcome> Validate(const EvaluationRequest& request, const std::u16string& pattern)
{
    if (request.subject.empty())
        return EvaluationOutcome::EmptySubject;
    if (pattern.empty())
        return EvaluationOutcome::EmptyPattern;
    return std::nullopt;
}

// Steps 2 and 3: compile and search on the guarded thread while this thread
// records what the search finds.
class GuardedRun {
public:
    GuardedRun(const EvaluationRequest& request, const std::u16string& pattern, const EngineLimits& limits)
        : m_request(request), m_pattern(pattern), m_limits(limits)
    {}

    bool Compiled() const { return m_compiled; }
    bool OutOfMemory() const { return m_outOfMemory; }
    std::optional<std::int32_t> MarkCount() const { return m_markCount; }
    std::chrono::nanoseconds RunTime() const { return m_runTime; }
    std::size_t PeakStack() const { return m_peakStack; }
    std::u16string TakeSubject() { return std::move(m_subject); }

    // Fills store, reusing the memory of previous, the earlier record.
    void Execute(MatchResultStore& store, MatchResultStore& previous)
    {
        // The compiler's recursion is not guarded: a pattern it could not
        // finish within the stack is refused before it starts.
        const std::size_t reserve = CompilerStackReserve(m_pattern.size());
        if (reserve > m_limits.stackBytes / 2)
            throw std::regex_error(std::regex_constants::error_space);
        RunGuarded(
            m_limits, reserve,
            [&] {
                try {
                    CompileAndSearch();
                } catch (const MatchFeed::Abandoned&) {
                    // Recording failed, and its error is the run's.
                } catch (...) {
                    m_feed.Finish();
                    throw;
                }
                m_feed.Finish();
            },
            [&] {
                // The earlier record's memory, already touched, takes the new one.
                previous.EmptyVectors();
                store.SwapVectors(previous);
                try {
                    m_subject = m_request.subject; // the record's copy, made while the engine compiles
                    RecordAll(store);
                    store.ReleaseSpare();
                } catch (...) {
                    // A search that nobody records would only hold on to memory and time.
                    m_feed.Abandon();
                    throw;
                }
            },
            &m_peakStack);
        // A cancel that came after the search, while matches were still
        // being recorded, left the store short: the run counts as cancelled.
        if (Cancelled())
            throw std::regex_error(std::regex_constants::error_complexity);
    }

private:
    bool Cancelled() const { return m_limits.cancel && m_limits.cancel->IsCancelled(); }

    void CompileAndSearch()
    {
        const auto start = std::chrono::steady_clock::now();
        std::wregex expression;
        try {
            expression = CompileRequest(WideText(m_pattern).Wide(), m_request);
        } catch (const std::bad_alloc&) {
            throw std::regex_error(std::regex_constants::error_space);
        }
        m_compiled = true;
        m_markCount = static_cast<std::int32_t>(expression.mark_count());
        stack_guard::ThrowIfCancelled();
        const WideText subject(m_request.subject);
        GuardedMatch results;
        const auto flags = MatchFlags(m_request.matchFlags);
        try {
            if (m_request.exactMode)
                RunExactMatch(results, expression, subject, m_feed, flags);
            else if (m_request.rule == SearchRule::FreshStart)
                RunSearch(results, expression, subject, m_feed, flags);
            else
                RunIteratorSearch(expression, subject, m_feed, flags);
        } catch (const std::bad_alloc&) {
            // Out of memory while matching is the matcher's own exhaustion.
            m_outOfMemory = true;
            throw std::regex_error(std::regex_constants::error_stack);
        }
        m_runTime = std::chrono::steady_clock::now() - start;
    }

    void RecordAll(MatchResultStore& store)
    {
        m_feed.Drain([&](const std::int32_t* offsets, std::size_t stride, std::size_t matches) {
            // A cancelled run ends empty; recording the rest would only delay that.
            if (!Cancelled())
                store.AppendMatches(m_request.subject, offsets, stride, matches);
        });
    }

    const EvaluationRequest& m_request;
    const std::u16string& m_pattern;
    const EngineLimits& m_limits;
    MatchFeed m_feed;
    std::u16string m_subject;
    bool m_compiled = false;
    bool m_outOfMemory = false;
    std::optional<std::int32_t> m_markCount;
    std::chrono::nanoseconds m_runTime{};
    std::size_t m_peakStack = 0;
};

// Step 4: a failed run leaves no matches; the mode changes only once the pattern compiled.
EvaluationResult Failure(std::regex_constants::error_type code, bool compiled, const EvaluationRequest& request,
                         MatchResultStore& store, EvaluationResult result)
{
    store.ClearVectors();
    store.ClearIndices();
    if (compiled)
        store.m_exactMode = request.exactMode;
    result.outcome = EvaluationOutcome::RegexError;
    result.errorCode = code;
    result.matchPaneText = RegexErrorText(code);
    return result;
}

// What the program gets instead of a result: a crash, said in the match pane.
EvaluationResult StackOverflow(std::u16string text, bool compiled, const EvaluationRequest& request,
                               MatchResultStore& store, EvaluationResult result)
{
    result = Failure(std::regex_constants::error_stack, compiled, request, store, std::move(result));
    result.outcome = EvaluationOutcome::StackOverflow;
    result.errorCode.reset();
    result.matchPaneText = std::move(text);
    return result;
}

} // namespace

std::u16string StripWhitespace(std::u16string pattern)
{
    for (char16_t c : {u' ', u'\t', u'\r', u'\n'})
        pattern.erase(std::remove(pattern.begin(), pattern.end(), c), pattern.end());
    return pattern;
}

std::u16string EvaluatedPattern(std::u16string pattern, bool ignoreWhitespace)
{
    return ignoreWhitespace ? StripWhitespace(std::move(pattern)) : pattern;
}

std::u16string RegexErrorText(std::regex_constants::error_type code)
{
    return u"Error:\r\nregular expression error\r\n" + GetRegexErrorMessage(code);
}

const std::locale& EngineLocale()
{
    static const std::locale locale = RequestLocale({});
    return locale;
}

void RunExactMatch(GuardedMatch& results, const std::wregex& expression, const WideText& subject, MatchFeed& feed,
                   std::regex_constants::match_flag_type flags)
{
    const std::wstring& w = subject.Wide();
    GuardedIterator begin(w.data()), end(w.data() + w.size());
    if (std::regex_match(begin, end, results, expression, flags))
        feed.Add(results, subject); // a whole-subject match starts at 0
}

void RunSearch(GuardedMatch& results, const std::wregex& expression, const WideText& subject, MatchFeed& feed,
               std::regex_constants::match_flag_type flags)
{
    const std::wstring& w = subject.Wide();
    const std::size_t len = w.size();
    std::size_t pos = 0;
    while (pos < len) {
        GuardedIterator from(w.data() + pos), end(w.data() + len);
        if (!std::regex_search(from, end, results, expression, flags))
            return;
        feed.Add(results, subject);
        auto p = static_cast<std::size_t>(results[0].first - from);
        auto l = static_cast<std::size_t>(results[0].matched ? results[0].length() : 0);
        pos += p + (l > 0 ? l : 1);
    }
}

void RunIteratorSearch(const std::wregex& expression, const WideText& subject, MatchFeed& feed,
                       std::regex_constants::match_flag_type flags)
{
    const std::wstring& w = subject.Wide();
    const GuardedIterator begin(w.data()), end(w.data() + w.size());
    // The library's own iterator decides where the next search starts and
    // what it may look back on.
    for (std::regex_iterator<GuardedIterator> it(begin, end, expression, flags), last; it != last; ++it)
        feed.Add(*it, subject);
}

EvaluationResult Evaluate(const EvaluationRequest& request, MatchResultStore& store, const EngineLimits& limits)
{
    EvaluationResult result;
    const std::u16string pattern = EvaluatedPattern(request.pattern, request.ignoreWhitespace);
    result.offeredPattern = pattern;
    // The store empties at once; the earlier record's memory is reused
    // alongside the search.
    MatchResultStore previous;
    previous.SwapVectors(store);

    if (const auto rejected = Validate(request, pattern)) {
        result.outcome = *rejected;
        result.matchPaneText =
            *rejected == EvaluationOutcome::EmptySubject ? kEmptySubjectMessage : kEmptyPatternMessage;
        store.ClearIndices();
        return result;
    }

    if (std::u16string refusal = RefusalText(request); !refusal.empty()) {
        store.ClearVectors();
        store.ClearIndices();
        result.outcome = EvaluationOutcome::Refused;
        result.matchPaneText = std::move(refusal);
        return result;
    }

    GuardedRun run(request, pattern, limits);
    try {
        run.Execute(store, previous);
    } catch (const std::bad_alloc&) {
        // No thread or memory for the run at all: report it, never end the program.
        // Once the pattern has compiled, it is the match that ran short, not the parsing.
        result.outOfMemory = true;
        if (run.Compiled())
            result.markCount = run.MarkCount();
        return Failure(run.Compiled() ? std::regex_constants::error_stack : std::regex_constants::error_space,
                       run.Compiled(), request, store, std::move(result));
    } catch (const std::regex_error& error) {
        result.outOfMemory = run.OutOfMemory();
        result.markCount = run.MarkCount();
        // Each library has words for each code; only where it chose others do they tell more.
        if (!run.Compiled() && std::string_view(error.what()) != std::regex_error(error.code()).what())
            result.libraryMessage = error.what();
        result.stackBytes = ProgramStackBytes(run.PeakStack());
        // The guard's own end: the modelled program's stack ran out long before.
        const bool exhausted = error.code() == std::regex_constants::error_stack && !result.outOfMemory;
        if (std::u16string overflow = StackOverflowText(request, result.stackBytes, exhausted);
            exhausted && !overflow.empty())
            return StackOverflow(std::move(overflow), run.Compiled(), request, store, std::move(result));
        return Failure(error.code(), run.Compiled(), request, store, std::move(result));
    }
    result.stackBytes = ProgramStackBytes(run.PeakStack());
    if (std::u16string overflow = StackOverflowText(request, result.stackBytes, false); !overflow.empty())
        return StackOverflow(std::move(overflow), true, request, store, std::move(result));

    result.runTime = run.RunTime();
    result.markCount = run.MarkCount();
    store.m_exactMode = request.exactMode;
    store.m_lastPattern = pattern;
    store.m_lastSubject = run.TakeSubject();
    store.SelectFirst();
    result.matchPaneText = store.m_currentMatch == -1 ? std::u16string() : std::u16string(store.Match(0).text);
    return result;
}
