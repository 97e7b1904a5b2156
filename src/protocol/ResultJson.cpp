#include "ResultJson.h"

#include "EngineReport.h"
#include "Json.h"
#include "Request.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "eval/Replacement.h"

void WriteResultJson(std::string& text, const EvaluationRequest& request, const EvaluationResult& result,
                     const MatchResultStore& store, const JsonRunDetails& details, const JsonSpill& spill)
{
    bool open = true;
    const auto spillSoFar = [&] {
        if (spill && open)
            open = spill(text);
    };
    JsonWriter w(text);
    w.BeginObject();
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
    w.Key(u"currentMatch").Int(details.currentMatch.value_or(store.m_currentMatch));
    w.Key(u"currentGroup").Int(details.currentGroup.value_or(store.m_currentGroup));
    w.Key(u"matches").BeginArray();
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
        if (details.replacement && details.replacement->outcome == EvaluationOutcome::Completed)
            w.String(details.replacement->text);
        else
            w.Null();
    }
    w.Key(u"elapsedMs").Number(details.elapsedMs);
    w.EndObject();
    spillSoFar();
}
