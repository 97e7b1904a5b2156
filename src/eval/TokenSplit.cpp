/*
 * Splits a subject with std::regex_token_iterator under the guarded runner, and parses and prints
 * the submatch lists that drive it. Split screens the request and checks the stack reserve and the
 * list's size. It then compiles the pattern, widens the subject and records each token as a UTF-16
 * position and length, with the list entry that gave it and its matched flag. Failures become
 * regex_error codes that the fail lambda maps onto an outcome and message, and fail clears the
 * tokens. The stack peak is reported as in evaluation.
 */
#include "TokenSplit.h"

#include "WideText.h"

#include <new>

namespace {

namespace rc = std::regex_constants;

// The most entries a submatch list may have.
constexpr int kMaxSubmatch = 9999;

} // namespace

// Each comma-separated item is trimmed of spaces and must be one to four digits, with a minus sign
// only in "-1". " 1, -1" gives {1, -1}, while "", "1,,2", "-2" and "12345" give nothing. Repeated
// entries are kept.
std::optional<std::vector<int>> ParseSubmatchList(std::string_view list)
{
    std::vector<int> submatches;
    for (;;) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        const bool negative = item.starts_with('-');
        if (negative)
            item.remove_prefix(1);
        // Four digits at most keeps the value at 9999 or below, so the sum cannot overflow an int.
        if (item.empty() || item.size() > 4 || item.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        int value = 0;
        for (char c : item)
            value = value * 10 + (c - '0');
        if (negative && value != 1)
            return std::nullopt;
        submatches.push_back(negative ? -1 : value);
        if (comma == std::string_view::npos)
            return submatches;
        // A trailing comma leaves an empty item for the next pass, so "1," is rejected.
        list.remove_prefix(comma + 1);
    }
}

std::string SubmatchListText(const std::vector<int>& submatches)
{
    // Joins with commas and no spaces: {-1, 0} gives "-1,0", and an empty list gives "".
    std::string text;
    for (int n : submatches)
        text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

SplitResult Split(const EvaluationRequest& request, const std::vector<int>& submatches, const EngineLimits& limits)
{
    SplitResult result;
    const std::u16string pattern = EvaluatedPattern(request.pattern, request.ignoreWhitespace);
    // Moves result out; each path returns right after calling it.
    auto fail = [&](EvaluationOutcome outcome, std::optional<rc::error_type> code, std::u16string message) {
        result.outcome = outcome;
        result.errorCode = code;
        result.message = std::move(message);
        result.tokens.clear();
        return std::move(result);
    };
    if (std::optional<Rejection> rejected = RejectBeforeRun(request, pattern))
        return fail(rejected->outcome, std::nullopt, std::move(rejected->text));
    const std::size_t reserve = CompilerStackReserve(pattern.size());
    // An empty list, or one longer than kMaxSubmatch, fails as error_space like an oversized
    // reserve.
    if (reserve > limits.stackBytes / 2 || submatches.empty() || submatches.size() > kMaxSubmatch)
        return fail(EvaluationOutcome::RegexError, rc::error_space, RegexErrorText(rc::error_space));
    std::size_t peak = 0;
    try {
        RunGuarded(
            limits, reserve,
            [&] {
                const std::wregex expression = CompileOnEngine(pattern, request);
                stack_guard::ThrowIfCancelled();
                const WideText wide(request.subject);
                const std::wstring& subject = wide.Wide();
                const GuardedIterator begin(subject.data()), end(subject.data() + subject.size());
                try {
                    std::size_t next = 0;
                    for (std::regex_token_iterator<GuardedIterator>
                             it(begin, end, expression, submatches, MatchFlags(request.matchFlags)),
                         last;
                         it != last; ++it) {
                        Token& token = result.tokens.emplace_back();
                        // The iterator gives one token per list entry in turn for each match, so
                        // the entries are counted round: a list {1, 2} labels tokens 1, 2, 1, 2.
                        token.submatch = submatches[next];
                        token.matched = it->matched;
                        next = (next + 1) % submatches.size();
                        // A group that took no part keeps position -1 and length 0. A -1 token
                        // gets a position even when it is empty.
                        if (it->matched || token.submatch == -1) {
                            const auto from = static_cast<std::size_t>(IteratorBase(it->first) - subject.data());
                            const auto to = static_cast<std::size_t>(IteratorBase(it->second) - subject.data());
                            // Offsets are taken in the wide string and mapped back through
                            // ToUtf16, so they index the UTF-16 subject.
                            token.position = wide.ToUtf16(from);
                            token.length = wide.ToUtf16(to) - token.position;
                        }
                    }
                } catch (const std::bad_alloc&) {
                    result.outOfMemory = true;
                    // Memory running out during iteration becomes error_stack with outOfMemory
                    // set, so it is reported as a RegexError.
                    throw std::regex_error(rc::error_stack);
                }
                // Every match gives one token per submatch; one more is the
                // rest after the last match (always non-empty), a -1 token.
                if (submatches.size() > 1 && result.tokens.size() % submatches.size() == 1)
                    result.tokens.back().submatch = -1;
            },
            {}, &peak);
        // Checked after RunGuarded returns, so a late cancel still reports error_complexity.
        if (limits.cancel && limits.cancel->IsCancelled())
            throw std::regex_error(rc::error_complexity);
    } catch (const std::bad_alloc&) {
        result.outOfMemory = true;
        return fail(EvaluationOutcome::RegexError, rc::error_space, RegexErrorText(rc::error_space));
    } catch (const std::regex_error& error) {
        result.stackBytes = ProgramStackBytes(peak);
        // Only an error_stack not caused by memory counts as the stack running out; otherwise the
        // code is reported as it is.
        const bool exhausted = error.code() == rc::error_stack && !result.outOfMemory;
        if (std::u16string text = StackOverflowText(request, result.stackBytes, exhausted); exhausted && !text.empty())
            return fail(EvaluationOutcome::StackOverflow, std::nullopt, std::move(text));
        return fail(EvaluationOutcome::RegexError, error.code(), RegexErrorText(error.code()));
    }
    result.stackBytes = ProgramStackBytes(peak);
    // A completed split still becomes a StackOverflow when StackOverflowText has a note for the
    // measured stack.
    if (std::u16string text = StackOverflowText(request, result.stackBytes, false); !text.empty())
        return fail(EvaluationOutcome::StackOverflow, std::nullopt, std::move(text));
    return result;
}
