/*
 * Carries one evaluation's answer between this process and the other engine's program as JSON, and
 * lines two answers up. ReadEngineReport streams the program's JSON through a JsonCursor into an
 * EngineReport, with ReadSpan taking each match and its groups. MakeEngineReport builds the same
 * shape from this process's EvaluationResult and MatchResultStore. CompareReports puts the
 * differences of two reports in words, and ToEvaluation turns a report back into an
 * EvaluationResult and store entries for the listing.
 */
#include "EngineReport.h"

#include "JsonReader.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"

#include <algorithm>

namespace {

// A match or group object; its text is skipped, the subject has it.
bool ReadSpan(JsonCursor& c, ReportedSpan& span, std::vector<ReportedSpan>* groups)
{
    // Serves both levels: with groups set it reads a match, taking "groups" and skipping
    // "matched"; with groups null it reads a group, taking "matched" and skipping any nested
    // "groups". Numbers are cast to int32 as they come. Success needs both "position" and
    // "length"; a missing "matched" keeps the default true.
    std::string_view key;
    double number = 0;
    bool seenPosition = false, seenLength = false;
    if (!c.ObjectBegin())
        return false;
    while (c.NextMember(key)) {
        if (key == "position" || key == "length") {
            if (!c.ReadNumber(number))
                return false;
            (key == "position" ? span.position : span.length) = static_cast<std::int32_t>(number);
            (key == "position" ? seenPosition : seenLength) = true;
        } else if (key == "matched" && !groups) {
            if (!c.ReadBool(span.matched))
                return false;
        } else if (key == "groups" && groups) {
            if (!c.ArrayBegin())
                return false;
            while (c.NextItem())
                if (!ReadSpan(c, groups->emplace_back(), nullptr))
                    return false;
        } else if (!c.Skip()) {
            return false;
        }
    }
    return !c.Failed() && seenPosition && seenLength;
}

// A null span means that report has no such match, giving "none"; position 5 with length 3 gives
// "5 to 8", the end being position plus length.
std::string Words(const ReportedSpan* span)
{
    if (!span)
        return "none";
    if (!span->matched)
        return "not matched";
    return std::to_string(span->position) + " to " + std::to_string(span->position + span->length);
}

bool operator==(const ReportedSpan& a, const ReportedSpan& b)
{
    // A group that took no part has no position worth comparing.
    return a.matched == b.matched && (!a.matched || (a.position == b.position && a.length == b.length));
}

// The error code is added in parentheses only when there is one, so two failures with the same
// outcome but different codes read apart.
std::string Outcome(const EngineReport& r)
{
    return r.errorCode.empty() ? r.outcome : r.outcome + " (" + r.errorCode + ")";
}

} // namespace

namespace {

// One table serves both lookups, so each name read by OutcomeFromName gives back the outcome
// OutcomeName wrote it for.
constexpr std::pair<EvaluationOutcome, std::string_view> kOutcomeNames[] = {
    {EvaluationOutcome::Completed, "completed"},          {EvaluationOutcome::EmptySubject, "empty-subject"},
    {EvaluationOutcome::EmptyPattern, "empty-pattern"},   {EvaluationOutcome::RegexError, "regex-error"},
    {EvaluationOutcome::StackOverflow, "stack-overflow"}, {EvaluationOutcome::Refused, "refused"},
};

} // namespace

std::string_view OutcomeName(EvaluationOutcome outcome)
{
    for (auto [value, name] : kOutcomeNames)
        if (value == outcome)
            return name;
    return "";
}

std::optional<EvaluationOutcome> OutcomeFromName(std::string_view name)
{
    for (auto [value, known] : kOutcomeNames)
        if (known == name)
            return value;
    return std::nullopt;
}

// _LIBCPP_VERSION is defined by libc++'s headers, so its absence is taken as libstdc++; this name
// fills "engine" and heads CompareReports' lines.
std::string_view ThisEngine()
{
#if defined(_LIBCPP_VERSION)
    return "libc++";
#else
    return "libstdc++";
#endif
}

// Keys come through the UTF-16 overload, and the known string values are narrowed unit by unit to
// char. "matches" counts as seen only when it opens an array; a null "errorCode" leaves it empty;
// "mode" sets exactMode only for "exact"; unknown keys are skipped whole. Text the cursor fails
// on, or anything after the object, gives the cursor's error with its byte offset.
std::optional<EngineReport> ReadEngineReport(std::string_view json, std::string& error)
{
    JsonCursor c(json);
    EngineReport report;
    std::u16string key, text;
    bool seenOutcome = false, seenMatches = false;
    if (c.ObjectBegin()) {
        while (c.NextMember(key)) {
            text.clear();
            if (key == u"matches") {
                seenMatches = c.ArrayBegin();
                while (c.NextItem()) {
                    ReportedMatch& match = report.matches.emplace_back();
                    if (!ReadSpan(c, match.span, &match.groups))
                        break;
                }
            } else if (key == u"errorCode" && c.Peek() == 'n') {
                c.ReadNull();
            } else if (key == u"engine" || key == u"outcome" || key == u"errorCode" || key == u"mode") {
                if (!c.ReadString(text))
                    break;
                std::string ascii(text.begin(), text.end());
                if (key == u"engine")
                    report.engine = ascii;
                else if (key == u"outcome")
                    report.outcome = ascii, seenOutcome = true;
                else if (key == u"errorCode")
                    report.errorCode = ascii;
                else
                    report.exactMode = ascii == "exact";
            } else if (key == u"message") {
                c.ReadString(report.message);
            } else if (key == u"elapsedMs") {
                c.ReadNumber(report.elapsedMs);
            } else if (key == u"stackBytes") {
                c.ReadNumber(report.stackBytes);
            } else {
                c.Skip();
            }
        }
    }
    if (c.Failed() || !c.AtEnd()) {
        error = c.Error();
        return std::nullopt;
    }
    if (!seenOutcome || !seenMatches || report.engine.empty()) {
        error = "\"engine\", \"outcome\" or \"matches\" missing";
        return std::nullopt;
    }
    return report;
}

// Matches are listed only for a completed run; a failed one carries its outcome, code, message and
// stack need with no matches. Each match span is marked matched, and groups keep the store's flag
// and order.
EngineReport MakeEngineReport(const EvaluationResult& result, const MatchResultStore& store)
{
    EngineReport report;
    report.engine = ThisEngine();
    report.outcome = OutcomeName(result.outcome);
    if (result.errorCode)
        report.errorCode = RegexErrorCodeName(*result.errorCode);
    report.message = result.matchPaneText;
    report.exactMode = store.m_exactMode;
    report.stackBytes = static_cast<double>(result.stackBytes);
    if (result.outcome != EvaluationOutcome::Completed)
        return report;
    report.matches.reserve(static_cast<std::size_t>(store.MatchCount()));
    for (std::int32_t m = 0; m < store.MatchCount(); ++m) {
        ReportedMatch& match = report.matches.emplace_back();
        const StoredSpan span = store.Match(m);
        match.span = {span.position, span.Length(), true};
        for (std::int32_t g = 0; g < store.GroupCount(m); ++g) {
            const StoredSpan group = store.Group(m, g);
            match.groups.push_back({group.position, group.Length(), group.matched});
        }
    }
    return report;
}

// Outcome and error code come first: if either differs, that one line is the whole answer.
// Otherwise matches pair by index up to the longer list, the shorter side showing "none", so three
// matches against two gives a "match 3" line ending in "none". A differing span or group count
// gives one line for that match, its groups then not compared. Past maxListed lines differences
// are only counted, and one closing line after them gives the count.
std::vector<std::string> CompareReports(const EngineReport& a, const EngineReport& b, std::size_t maxListed)
{
    std::vector<std::string> differences;
    std::size_t unlisted = 0;
    auto add = [&](const std::string& what, const std::string& inA, const std::string& inB) {
        if (differences.size() < maxListed)
            differences.push_back(what + ": " + a.engine + " " + inA + ", " + b.engine + " " + inB);
        else
            ++unlisted;
    };
    if (a.outcome != b.outcome || a.errorCode != b.errorCode) {
        add("outcome", Outcome(a), Outcome(b));
        return differences; // the matches of a run that failed say nothing more
    }
    const std::size_t count = std::max(a.matches.size(), b.matches.size());
    for (std::size_t m = 0; m < count; ++m) {
        const ReportedMatch* inA = m < a.matches.size() ? &a.matches[m] : nullptr;
        const ReportedMatch* inB = m < b.matches.size() ? &b.matches[m] : nullptr;
        std::string name = "match " + std::to_string(m + 1);
        if (!inA || !inB || !(inA->span == inB->span)) {
            add(name, Words(inA ? &inA->span : nullptr), Words(inB ? &inB->span : nullptr));
            continue;
        }
        if (inA->groups.size() != inB->groups.size()) {
            add(name, std::to_string(inA->groups.size()) + " groups", std::to_string(inB->groups.size()) + " groups");
            continue;
        }
        for (std::size_t g = 0; g < inA->groups.size(); ++g)
            if (!(inA->groups[g] == inB->groups[g]))
                add(name + ", group " + std::to_string(g + 1), Words(&inA->groups[g]), Words(&inB->groups[g]));
    }
    if (unlisted > 0)
        differences.push_back("and " + std::to_string(unlisted) + " more difference" + (unlisted == 1 ? "" : "s"));
    return differences;
}

// What the report names in words this library lacks is left as it was: an unknown outcome keeps
// result.outcome and an unknown code keeps result.errorCode. A negative stackBytes becomes 0.
void ToEvaluation(const EngineReport& report, std::u16string_view subject, EvaluationResult& result,
                  MatchResultStore& store)
{
    namespace rc = std::regex_constants;
    if (std::optional<EvaluationOutcome> outcome = OutcomeFromName(report.outcome))
        result.outcome = *outcome;
    for (rc::error_type code : {rc::error_collate, rc::error_ctype, rc::error_escape, rc::error_backref,
                                rc::error_brack, rc::error_paren, rc::error_brace, rc::error_badbrace, rc::error_range,
                                rc::error_space, rc::error_badrepeat, rc::error_complexity, rc::error_stack})
        if (!report.errorCode.empty() && RegexErrorCodeName(code) == report.errorCode)
            result.errorCode = code;
    result.matchPaneText = report.message;
    result.stackBytes = report.stackBytes > 0 ? static_cast<std::size_t>(report.stackBytes) : 0;
    store.m_exactMode = report.exactMode;

    // Positions from another program are kept within the subject they cut.
    store.m_lastSubject = subject;
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(subject.size(), INT32_MAX));
    std::vector<std::int32_t> bounds;
    // Each span adds a begin and end to bounds, the match's pair first and then each group's; an
    // unmatched or negative span adds -1, -1. Spans are clamped to the subject: with 10 units,
    // position 8 length 5 gives 8 to 10, and position 12 gives 10 to 10.
    auto add = [&](const ReportedSpan& span) {
        if (!span.matched || span.position < 0 || span.length < 0) {
            bounds.insert(bounds.end(), {-1, -1});
            return;
        }
        const std::int32_t from = std::min(span.position, size);
        bounds.insert(bounds.end(), {from, from + std::min(span.length, size - from)});
    };
    for (const ReportedMatch& match : report.matches) {
        // bounds is reused, so it is cleared for each match and AppendMatch gets only that match's
        // pairs.
        bounds.clear();
        add(match.span);
        for (const ReportedSpan& group : match.groups)
            add(group);
        store.AppendMatch(subject, bounds.data(), bounds.size());
    }
}
