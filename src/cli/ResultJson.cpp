#include "ResultJson.h"

#include "CliOptions.h"
#include "Output.h"
#include "eval/CallOptions.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "eval/Replacement.h"
#include "eval/TokenSplit.h"
#include "protocol/EngineReport.h"
#include "protocol/Json.h"
#include "protocol/Request.h"

#include <span>
#include <tuple>

namespace {

// The rest of the call: stack, flags, locale and, with --tokens, the split.
void WriteCall(JsonWriter& w, const CliOptions& options, const EvaluationResult& result, std::u16string_view subject,
               const SplitResult* split)
{
    w.Key(u"stackBytes").Int(static_cast<std::int64_t>(result.stackBytes));
    if (result.outcome == EvaluationOutcome::StackOverflow)
        w.Key(u"stackLimit").Int(static_cast<std::int64_t>(options.stackLimit));
    for (auto [key, set, names] :
         {std::tuple{u"syntaxOptions", options.syntaxOptions, std::span<const std::string_view>(kSyntaxOptionNames)},
          std::tuple{u"matchFlags", options.matchFlags, std::span<const std::string_view>(kMatchFlagNames)}}) {
        w.Key(key).BeginArray();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (set & (1U << i))
                w.String(names[i]);
        w.EndArray();
    }
    w.Key(u"locale").String(LocaleName(options.locale.value_or("")));
    if (!options.tokens)
        return;
    w.Key(u"tokens");
    if (!split || split->outcome != EvaluationOutcome::Completed) {
        w.Null();
        return;
    }
    w.BeginArray();
    for (const Token& token : split->tokens) {
        w.BeginObject();
        w.Key(u"submatch").Int(token.submatch);
        w.Key(u"matched").Bool(token.matched);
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

void WriteJson(OutputStream& out, const CliOptions& options, const EvaluationResult& result,
               const MatchResultStore& store, double elapsedMs, const ReplaceResult* replacement,
               const SplitResult* split)
{
    JsonWriter w(out.Buffer());
    w.BeginObject();
    w.Key(u"engine").String(ThisEngine());
    w.Key(u"mode").String(options.exactMode ? "exact" : "search");
    w.Key(u"grammar").String(kGrammars[static_cast<std::size_t>(options.grammarIndex)].name);
    w.Key(u"ignoreCase").Bool(options.ignoreCase);
    w.Key(u"ignoreWhitespace").Bool(options.ignoreWhitespace);
    w.Key(u"rule").String(kRuleNames[options.freshStart ? 1 : 0]);
    w.Key(u"pattern").String(result.offeredPattern);
    w.Key(u"outcome").String(OutcomeName(result.outcome));
    w.Key(u"errorCode");
    if (result.errorCode)
        w.String(RegexErrorCodeName(*result.errorCode));
    else
        w.Null();
    w.Key(u"message").String(result.matchPaneText);
    w.Key(u"currentMatch").Int(store.m_currentMatch);
    w.Key(u"currentGroup").Int(store.m_currentGroup);
    w.Key(u"matches").BeginArray();
    for (std::int32_t m = 0; m < store.MatchCount() && !out.Failed(); ++m) {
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
        out.Spill();
    }
    w.EndArray();
    if (options.replace) {
        w.Key(u"replacement");
        if (replacement && replacement->outcome == EvaluationOutcome::Completed)
            w.String(replacement->text);
        else
            w.Null();
    }
    WriteCall(w, options, result, store.m_lastSubject, split);
    w.Key(u"elapsedMs").Number(elapsedMs);
    w.EndObject();
    out.Spill();
}
