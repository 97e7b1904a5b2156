/*
 * Writes one run's result as a JSON object into an OutputStream, through a JsonWriter on the
 * stream's buffer. It covers the settings, outcome, message, the compiler's facts about the
 * pattern, the current selection, every match with its groups, an optional replacement and the
 * elapsed time. Matches go one at a time with a spill after each, so large results leave in
 * blocks. The loop stops once a write has failed.
 */
#include "ResultJson.h"

#include "CliOptions.h"
#include "Output.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "eval/Replacement.h"
#include "protocol/EngineReport.h"
#include "protocol/Json.h"
#include "protocol/Request.h"
#include "text/Utf8.h"

namespace {

// What the library's compiler said of the pattern: its group count when it
// compiled, where it refused it (as the pattern reader places it) and its own words.
void WritePatternFacts(JsonWriter& w, const EvaluationResult& result)
{
    // All three keys are always present and are null when the result has no value. markCount and
    // errorPosition are optional, and an empty library message counts as none.
    w.Key(u"markCount");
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

} // namespace

void WriteJson(OutputStream& out, const CliOptions& options, const EvaluationResult& result,
               const MatchResultStore& store, double elapsedMs, const ReplaceResult* replacement)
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
    WritePatternFacts(w, result);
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
    // The replacement key appears only with --replace. It is null when no replacement is passed or
    // it did not complete.
    if (options.replace) {
        w.Key(u"replacement");
        if (replacement && replacement->outcome == EvaluationOutcome::Completed)
            w.String(replacement->text);
        else
            w.Null();
    }
    w.Key(u"elapsedMs").Number(elapsedMs);
    w.EndObject();
    out.Spill();
}
