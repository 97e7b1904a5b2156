/*
 * Replaces a request's matches in its subject under the guarded runner and reports the result the
 * same way evaluation does. Replace first screens the request and checks the compiler's stack
 * reserve against half the stack limit. Inside RunGuarded it compiles the pattern, widens the
 * subject and the format, and runs either std::regex_replace or ReplaceFreshStart. Every failure
 * is turned into a regex_error code, which the fail and overflow lambdas map onto the outcome and
 * message. The measured stack peak is reported in stackBytes, and on success the wide output is
 * converted back to UTF-16.
 */
#include "Replacement.h"

#include "RegexTables.h"
#include "WideText.h"

#include <iterator>
#include <new>

namespace {

namespace rc = std::regex_constants;

// Searches again from just past each match instead of stepping a regex_iterator. flags carries the
// format flags with the match flags, while matchFlags alone drives the search. It only ever sets
// matched to true, so the caller must start it at false.
void ReplaceFreshStart(const std::wregex& expression, const std::wstring& subject, const std::wstring& format,
                       rc::match_flag_type flags, rc::match_flag_type matchFlags, std::wstring& out, bool& matched)
{
    const wchar_t* const data = subject.data();
    const std::size_t len = subject.size();
    const bool copy = !(flags & rc::format_no_copy);
    GuardedMatch results;
    // pos is where the next search begins; copied is the end of the subject text already written
    // to out.
    std::size_t pos = 0, copied = 0;
    while (pos < len) {
        // Each search gets a new range that starts at pos, so under the given match flags the
        // engine sees pos as the start of the subject.
        GuardedIterator from(data + pos), end(data + len);
        if (!std::regex_search(from, end, results, expression, matchFlags))
            break;
        matched = true;
        // Offset of the match from the subject's start, through the guarded iterator's underlying
        // pointer.
        const auto at = static_cast<std::size_t>(IteratorBase(results[0].first) - data);
        const auto length = static_cast<std::size_t>(results[0].length());
        if (copy)
            out.append(data + copied, data + at);
        results.format(std::back_inserter(out), format, flags);
        copied = at + length;
        // An empty match moves pos one place on. For "x*" on "ab", the search matches empty at 0
        // and then at 1, giving the format, then "a", then the format, and the tail "b" is copied
        // after the loop.
        pos = at + (length > 0 ? length : 1);
        // With format_first_only the loop stops after one replacement, and the rest is copied
        // unchanged.
        if (flags & rc::format_first_only)
            break;
    }
    // The tail after the last match, or the whole subject when nothing matched.
    if (copy)
        out.append(data + copied, data + len);
}

} // namespace

// Only format options are set here; the caller ORs in the match flags.
rc::match_flag_type ReplaceFlags(const ReplaceRequest& replace)
{
    rc::match_flag_type flags = replace.sed ? rc::format_sed : rc::format_default;
    if (replace.noCopy)
        flags |= rc::format_no_copy;
    if (replace.firstOnly)
        flags |= rc::format_first_only;
    return flags;
}

ReplaceResult Replace(const EvaluationRequest& request, const ReplaceRequest& replace, const EngineLimits& limits)
{
    ReplaceResult result;
    const std::u16string pattern = EvaluatedPattern(request.pattern, request.ignoreWhitespace);
    // The screen and the stack reserve both see the evaluated pattern, not the raw request text.
    if (std::optional<Rejection> rejected = RejectBeforeRun(request, pattern)) {
        result.outcome = rejected->outcome;
        result.message = std::move(rejected->text);
        return result;
    }
    // Records a RegexError with the code's text and clears any partial output. Its return is a
    // copy of result, and overflow reuses it.
    auto fail = [&](rc::error_type code) {
        result.outcome = EvaluationOutcome::RegexError;
        result.errorCode = code;
        result.message = RegexErrorText(code);
        result.text.clear();
        result.matched = false;
        return result;
    };
    const std::size_t reserve = CompilerStackReserve(pattern.size());
    // A reserve above half the stack limit fails as error_space before anything is compiled.
    if (reserve > limits.stackBytes / 2)
        return fail(rc::error_space);
    // Runs fail first to clear the text and matched, then relabels the result as StackOverflow,
    // with no code and the given text.
    auto overflow = [&](std::u16string text) {
        fail(rc::error_stack);
        result.outcome = EvaluationOutcome::StackOverflow;
        result.errorCode.reset();
        result.message = std::move(text);
        return result;
    };
    std::size_t peak = 0;
    std::wstring out;
    try {
        RunGuarded(
            limits, reserve,
            [&] {
                std::wregex expression;
                try {
                    expression = CompileRequest(WideText(pattern).Wide(), request);
                } catch (const std::bad_alloc&) {
                    result.outOfMemory = true;
                    throw std::regex_error(rc::error_space);
                }
                // A cancel that arrives during compiling stops the run before matching starts.
                stack_guard::ThrowIfCancelled();
                const WideText wide(request.subject);
                const std::wstring& subject = wide.Wide();
                const std::wstring format = ToWide(replace.format);
                const rc::match_flag_type matchFlags = MatchFlags(request.matchFlags);
                const rc::match_flag_type flags = ReplaceFlags(replace) | matchFlags;
                try {
                    if (request.rule == SearchRule::FreshStart) {
                        ReplaceFreshStart(expression, subject, format, flags, matchFlags, out, result.matched);
                        return;
                    }
                    const GuardedIterator begin(subject.data()), end(subject.data() + subject.size());
                    // The subject's size is only a first guess for the output's size.
                    out.reserve(subject.size());
                    std::regex_replace(std::back_inserter(out), begin, end, expression, format, flags);
                    // A second search over the whole subject, made only to set matched on this
                    // path.
                    result.matched = std::regex_search(begin, end, expression, matchFlags);
                } catch (const std::bad_alloc&) {
                    // The matcher's own exhaustion or the replaced text outgrowing memory: the pattern is not at fault.
                    result.outOfMemory = true;
                    // Memory running out while matching becomes error_stack with outOfMemory set.
                    // exhausted is then false, so it is reported as a RegexError and not as a
                    // StackOverflow.
                    throw std::regex_error(rc::error_stack);
                }
            },
            {}, &peak);
        // The check comes after RunGuarded returns, so a cancel that lands as the run finishes
        // still reports error_complexity.
        if (limits.cancel && limits.cancel->IsCancelled())
            throw std::regex_error(rc::error_complexity);
    } catch (const std::bad_alloc&) {
        result.outOfMemory = true;
        return fail(rc::error_space);
    } catch (const std::regex_error& error) {
        result.stackBytes = ProgramStackBytes(peak);
        // Only an error_stack that memory did not cause counts as the stack running out.
        const bool exhausted = error.code() == rc::error_stack && !result.outOfMemory;
        // When StackOverflowText gives nothing, the code is reported as an ordinary regex error.
        if (std::u16string text = StackOverflowText(request, result.stackBytes, exhausted); exhausted && !text.empty())
            return overflow(std::move(text));
        return fail(error.code());
    }
    result.stackBytes = ProgramStackBytes(peak);
    // Even a completed run becomes an overflow when StackOverflowText has a note for the measured
    // stack.
    if (std::u16string text = StackOverflowText(request, result.stackBytes, false); !text.empty())
        return overflow(std::move(text));
    result.text = FromWide(out);
    return result;
}
