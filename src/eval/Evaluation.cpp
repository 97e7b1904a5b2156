#include "Evaluation.h"

#include "MatchFeed.h"
#include "RegexTables.h"
#include "WideText.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace {

// Stack left unused below the matcher: the compiler's recursion is not
// guarded, and grows with the pattern.
constexpr std::size_t kBaseReserve = std::size_t{1} << 20;
constexpr std::size_t kReservePerPatternChar = 2048;

std::locale MakeEngineLocale()
{
    try {
        std::locale user("");
        if (user.name() != "C" && user.name() != "POSIX")
            return user;
    } catch (const std::runtime_error&) {
    }
    try {
        return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
    }
    return std::locale::classic();
}

std::wregex Compile(const std::wstring& pattern, const EvaluationRequest& request)
{
    auto flags = kGrammars[static_cast<std::size_t>(request.grammarIndex)].option;
    if (request.ignoreCase)
        flags |= std::regex_constants::icase;
    std::wregex expression;
    expression.imbue(EngineLocale());
    expression.assign(pattern, flags);
    return expression;
}

// Appends one match with its groups from its UTF-16 offsets (see MatchFeed).
void Record(const std::int32_t* offsets, std::size_t count, const std::u16string& subject, MatchResultStore& store)
{
    auto textOf = [&](std::int32_t from, std::int32_t to) {
        return subject.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    const std::size_t groups = count / 2 - 1;
    std::vector<std::u16string> texts;
    std::vector<std::int32_t> positions;
    std::vector<std::int32_t> matched;
    texts.reserve(groups);
    positions.reserve(groups);
    matched.reserve(groups);
    const auto length = static_cast<std::int32_t>(subject.size());
    for (std::size_t i = 2; i < count; i += 2) {
        const std::int32_t from = offsets[i];
        const bool tookPart = from >= 0;
        texts.push_back(tookPart ? textOf(from, offsets[i + 1]) : std::u16string());
        positions.push_back(tookPart ? from : length);
        matched.push_back(tookPart ? 1 : 0);
    }
    store.AppendMatch(textOf(offsets[0], offsets[1]), offsets[0], std::move(texts), std::move(positions),
                      std::move(matched));
}

// A failed run leaves no matches; the mode changes only once the pattern compiled.
EvaluationResult& RegexFailure(std::regex_constants::error_type code, bool compiled, const EvaluationRequest& request,
                               MatchResultStore& store, EvaluationResult& result)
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
    static const std::locale locale = MakeEngineLocale();
    return locale;
}

void RunExactMatch(GuardedMatch& results, const std::wregex& expression, const WideText& subject, MatchFeed& feed)
{
    const std::wstring& w = subject.Wide();
    GuardedIterator begin(w.data()), end(w.data() + w.size());
    if (std::regex_match(begin, end, results, expression))
        feed.Add(results, subject); // a whole-subject match starts at 0
}

void RunSearch(GuardedMatch& results, const std::wregex& expression, const WideText& subject, MatchFeed& feed)
{
    const std::wstring& w = subject.Wide();
    const std::size_t len = w.size();
    std::size_t pos = 0;
    while (pos < len) {
        GuardedIterator from(w.data() + pos), end(w.data() + len);
        if (!std::regex_search(from, end, results, expression))
            return;
        feed.Add(results, subject);
        auto p = static_cast<std::size_t>(results[0].first - from);
        auto l = static_cast<std::size_t>(results[0].matched ? results[0].length() : 0);
        pos += p + (l > 0 ? l : 1);
    }
}

EvaluationResult Evaluate(const EvaluationRequest& request, MatchResultStore& store, const EngineLimits& limits)
{
    EvaluationResult result;
    std::u16string pattern = EvaluatedPattern(request.pattern, request.ignoreWhitespace);
    result.offeredPattern = pattern;
    // The store empties at once; freeing a large earlier result takes a
    // while, so that happens alongside the search.
    MatchResultStore previous;
    previous.SwapVectors(store);

    if (request.subject.empty() || pattern.empty()) {
        bool subjectMissing = request.subject.empty();
        result.outcome = subjectMissing ? EvaluationOutcome::EmptySubject : EvaluationOutcome::EmptyPattern;
        result.matchPaneText = subjectMissing ? kEmptySubjectMessage : kEmptyPatternMessage;
        store.ClearIndices();
        return result;
    }

    bool compiled = false;
    try {
        // The compiler's recursion is not guarded: a pattern it could not
        // finish within the stack is refused before it starts.
        std::size_t reserve = kBaseReserve + pattern.size() * kReservePerPatternChar;
        if (reserve > limits.stackBytes / 2)
            throw std::regex_error(std::regex_constants::error_space);
        MatchFeed feed;
        auto search = [&] {
            const auto start = std::chrono::steady_clock::now();
            WideText widePattern(pattern);
            std::wregex expression;
            try {
                expression = Compile(widePattern.Wide(), request);
            } catch (const std::bad_alloc&) {
                throw std::regex_error(std::regex_constants::error_space);
            }
            compiled = true;
            stack_guard::ThrowIfCancelled();
            WideText wideSubject(request.subject);
            GuardedMatch results;
            try {
                if (request.exactMode)
                    RunExactMatch(results, expression, wideSubject, feed);
                else
                    RunSearch(results, expression, wideSubject, feed);
            } catch (const std::bad_alloc&) {
                throw std::regex_error(std::regex_constants::error_stack);
            }
            result.runTime = std::chrono::steady_clock::now() - start;
        };
        auto record = [&] {
            previous.ClearVectors();
            feed.Drain([&](const std::int32_t* offsets, std::size_t count) {
                // A cancelled run ends empty; recording the rest would only delay that.
                if (limits.cancel && limits.cancel->IsCancelled())
                    return;
                Record(offsets, count, request.subject, store);
            });
        };
        RunGuarded(
            limits, reserve,
            [&] {
                try {
                    search();
                } catch (...) {
                    feed.Finish();
                    throw;
                }
                feed.Finish();
            },
            record);
        // A cancel that came after the search, while matches were still
        // being recorded, left the store short: the run counts as cancelled.
        if (limits.cancel && limits.cancel->IsCancelled())
            throw std::regex_error(std::regex_constants::error_complexity);
    } catch (const std::bad_alloc&) {
        // No thread or memory for the run at all: report it, never end the program.
        return RegexFailure(std::regex_constants::error_space, compiled, request, store, result);
    } catch (const std::regex_error& error) {
        return RegexFailure(error.code(), compiled, request, store, result);
    }

    store.m_exactMode = request.exactMode;
    store.m_lastPattern = pattern;
    store.m_lastSubject = request.subject;
    store.SelectFirst();
    result.matchPaneText = store.m_currentMatch == -1 ? std::u16string() : store.m_matchTexts.front();
    return result;
}
