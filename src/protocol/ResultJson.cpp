/*
 * Writes one evaluation's report as a JSON object appended to a caller's string, in a fixed member
 * order. The order is: the request's settings, the outcome and the compiler's facts, the current
 * match and group, every stored match with its groups, then the replacement and tokens when asked,
 * the call's options and the elapsed time. WriteResultJson drives one JsonWriter over the text,
 * and WritePatternFacts and WriteCall add their members to the same open object. After each match
 * and once at the end, the optional spill callback gets the text so far, so a large report can be
 * passed on as it grows.
 */
#include "ResultJson.h"

#include "EngineReport.h"
#include "Json.h"
#include "Request.h"
#include "eval/CallOptions.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "eval/Replacement.h"
#include "eval/TokenSplit.h"
#include "text/Utf8.h"

#include <span>
#include <tuple>

namespace {

// What the library's compiler said of the pattern: its group count when it
// compiled, where it refused it (as the pattern reader places it) and its own words.
void WritePatternFacts(JsonWriter& w, const EvaluationResult& result)
{
    w.Key(u"markCount");
    // The key is always written; an absent fact shows as null rather than as a missing member, and
    // the next two keys work the same way.
    if (result.markCount)
        w.Int(*result.markCount);
    else
        w.Null();
    w.Key(u"errorPosition");
    if (result.errorPosition)
        w.Int(*result.errorPosition);
    else
        w.Null();
    w.Key(u"libraryMessage");
    if (result.libraryMessage.empty())
        w.Null();
    else
        w.String(DecodeUtf8(result.libraryMessage).text);
}

// The rest of the call: stack, flags, locale and, when asked, the split.
void WriteCall(JsonWriter& w, const EvaluationRequest& request, const EvaluationResult& result,
               std::u16string_view subject, const JsonRunDetails& details)
{
    // The stack limit appears only when the outcome was a stack overflow, beside the bytes used.
    w.Key(u"stackBytes").Int(static_cast<std::int64_t>(result.stackBytes));
    if (result.outcome == EvaluationOutcome::StackOverflow)
        w.Key(u"stackLimit").Int(static_cast<std::int64_t>(request.stackLimit));
    for (auto [key, set, names] :
         {std::tuple{u"syntaxOptions", request.syntaxOptions, std::span<const std::string_view>(kSyntaxOptionNames)},
          std::tuple{u"matchFlags", request.matchFlags, std::span<const std::string_view>(kMatchFlagNames)}}) {
        w.Key(key).BeginArray();
        // Bit i of the mask selects names[i]; e.g. a mask of 5 writes the names at indexes 0 and
        // 2. Set bits past the end of the table write nothing.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (set & (1U << i))
                w.String(names[i]);
        w.EndArray();
    }
    w.Key(u"locale").String(LocaleName(request.locale));
    // When tokens were not asked for, the key is left out entirely. When they were asked for but
    // the split never ran or did not complete, tokens is null.
    if (!details.tokensAsked)
        return;
    w.Key(u"tokens");
    const SplitResult* split = details.split;
    if (!split || split->outcome != EvaluationOutcome::Completed) {
        w.Null();
        return;
    }
    w.BeginArray();
    for (const Token& token : split->tokens) {
        w.BeginObject();
        w.Key(u"submatch").Int(token.submatch);
        w.Key(u"matched").Bool(token.matched);
        // A negative position marks a token with no place in the subject: its text is empty, while
        // its position and length are written as they stand.
        const bool placed = token.position >= 0;
        w.Key(u"text").String(
            placed ? subject.substr(static_cast<std::size_t>(token.position), static_cast<std::size_t>(token.length))
                   : std::u16string_view());
        w.Key(u"position").Int(token.position);
        w.Key(u"length").Int(token.length);
        w.EndObject();
    }
    w.EndArray();
}

} // namespace

void WriteResultJson(std::string& text, const EvaluationRequest& request, const EvaluationResult& result,
                     const MatchResultStore& store, const JsonRunDetails& details, const JsonSpill& spill)
{
    // open stays true until spill first returns false. After that the match loop stops and
    // spillSoFar no longer calls spill.
    bool open = true;
    const auto spillSoFar = [&] {
        if (spill && open)
            open = spill(text);
    };
    JsonWriter w(text);
    w.BeginObject();
    // An empty engine name stands for this program's own, whose name ThisEngine gives.
    w.Key(u"engine").String(details.engine.empty() ? ThisEngine() : details.engine);
    w.Key(u"mode").String(request.exactMode ? "exact" : "search");
    w.Key(u"grammar").String(kGrammars[static_cast<std::size_t>(request.grammarIndex)].name);
    w.Key(u"ignoreCase").Bool(request.ignoreCase);
    w.Key(u"ignoreWhitespace").Bool(request.ignoreWhitespace);
    w.Key(u"rule").String(kRuleNames[request.rule == SearchRule::FreshStart ? 1 : 0]);
    w.Key(u"pattern").String(result.offeredPattern);
    w.Key(u"outcome").String(OutcomeName(result.outcome));
    w.Key(u"errorCode");
    if (result.errorCode)
        w.String(RegexErrorCodeName(*result.errorCode));
    else
        w.Null();
    w.Key(u"message").String(result.matchPaneText);
    WritePatternFacts(w, result);
    // A value in details wins over the store's, for a window where the user has stepped since the
    // run.
    w.Key(u"currentMatch").Int(details.currentMatch.value_or(store.m_currentMatch));
    w.Key(u"currentGroup").Int(details.currentGroup.value_or(store.m_currentGroup));
    w.Key(u"matches").BeginArray();
    // Once spill has failed, no further match is written, but the array and the members after it
    // are still closed in text.
    for (std::int32_t m = 0; m < store.MatchCount() && open; ++m) {
        const StoredSpan match = store.Match(m);
        w.BeginObject();
        w.Key(u"text").String(match.text);
        w.Key(u"position").Int(match.position);
        w.Key(u"length").Int(match.Length());
        w.Key(u"groups").BeginArray();
        for (std::int32_t g = 0; g < store.GroupCount(m); ++g) {
            const StoredSpan group = store.Group(m, g);
            w.BeginObject();
            w.Key(u"matched").Bool(group.matched);
            w.Key(u"text").String(group.text);
            w.Key(u"position").Int(group.position);
            w.Key(u"length").Int(group.Length());
            w.EndObject();
        }
        w.EndArray().EndObject();
        spillSoFar();
    }
    w.EndArray();
    if (details.replacementAsked) {
        w.Key(u"replacement");
        // The text is written only when the replacement ran and completed; a failed or missing
        // replacement writes null.
        if (details.replacement && details.replacement->outcome == EvaluationOutcome::Completed)
            w.String(details.replacement->text);
        else
            w.Null();
    }
    // Token texts are cut from the store's last subject, the text their positions refer to.
    WriteCall(w, request, result, store.m_lastSubject, details);
    w.Key(u"elapsedMs").Number(details.elapsedMs);
    w.EndObject();
    // The last spill passes on everything after the final match, including the closing brace.
    spillSoFar();
}
