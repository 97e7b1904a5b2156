/*
 * Builds compact JSON. AppendJsonString escapes UTF-16 text into UTF-8 JSON strings. JsonWriter
 * tracks nesting to place commas and colons. WriteJson uses both to write one run's settings,
 * outcome, matches with their groups and an optional replacement into an OutputStream's buffer.
 * JsonWriter keeps one flag per open object or array, true once it has an item, plus whether a key
 * was just written, and every value calls BeforeValue first. Callers must pair each Begin with its
 * End and follow each Key with exactly one value.
 */
#include "Json.h"

#include "CliOptions.h"
#include "Output.h"
#include "Utf8.h"
#include "engine/EngineReport.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "eval/Replacement.h"

#include <charconv>

namespace {

void AppendEscape(std::string& out, char32_t unit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHex[(unit >> shift) & 0xF]);
}

// Handles a run of units that are not plain. Code points from ForEachCodePoint go out as UTF-8,
// except the short escapes, control characters, DEL and line separators. A lone surrogate, which
// ForEachCodePoint flags, is escaped instead of encoded.
void AppendSpecial(std::string& out, std::u16string_view text)
{
    ForEachCodePoint(text, [&](char32_t c, bool loneSurrogate) {
        switch (c) {
        case U'"':
            out += "\\\"";
            return;
        case U'\\':
            out += "\\\\";
            return;
        case U'\b':
            out += "\\b";
            return;
        case U'\f':
            out += "\\f";
            return;
        case U'\n':
            out += "\\n";
            return;
        case U'\r':
            out += "\\r";
            return;
        case U'\t':
            out += "\\t";
            return;
        default:
            break;
        }
        // U+2028 and U+2029 end lines in JavaScript source, so they are escaped too.
        if (c < 0x20 || c == 0x7F || loneSurrogate || c == 0x2028 || c == 0x2029)
            AppendEscape(out, c);
        else
            AppendUtf8(out, c);
    });
}

// A value outside the four cases gives an empty name.
std::string_view OutcomeName(EvaluationOutcome outcome)
{
    switch (outcome) {
    case EvaluationOutcome::Completed:
        return "completed";
    case EvaluationOutcome::EmptySubject:
        return "empty-subject";
    case EvaluationOutcome::EmptyPattern:
        return "empty-pattern";
    case EvaluationOutcome::RegexError:
        return "regex-error";
    }
    return "";
}

} // namespace

// Alternates two scans. First, a run of plain units (printable ASCII other than the quote and
// backslash) is narrowed to char, one unit at a time, into space made by a single resize. Then the
// run of all other units that follows goes to AppendSpecial. For example, u"ab\"c" copies "ab",
// writes \" and then copies "c". Each pass consumes at least one unit, so the loop ends.
void AppendJsonString(std::string& out, std::u16string_view text)
{
    out.push_back('"');
    // Printable ASCII, nearly all of most texts, is copied a run at a time.
    auto plain = [](char16_t c) { return c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\'; };
    while (!text.empty()) {
        std::size_t run = 0;
        while (run < text.size() && plain(text[run]))
            ++run;
        std::size_t at = out.size();
        out.resize(at + run);
        for (std::size_t i = 0; i < run; ++i)
            out[at + i] = static_cast<char>(text[i]);
        text.remove_prefix(run);
        // Surrogates are never plain, so a pair stays within one such run.
        std::size_t special = 0;
        while (special < text.size() && !plain(text[special]))
            ++special;
        AppendSpecial(out, text.substr(0, special));
        text.remove_prefix(special);
    }
    out.push_back('"');
}

// A container is itself a value, so a separator may come first. Then a fresh no-items flag is
// pushed for its contents.
JsonWriter& JsonWriter::Open(char bracket)
{
    BeforeValue();
    m_out.push_back(bracket);
    m_hasItems.push_back(false);
    return *this;
}

// No separator is needed here. The innermost flag is dropped, so each Close needs a matching Open
// before it.
JsonWriter& JsonWriter::Close(char bracket)
{
    m_out.push_back(bracket);
    m_hasItems.pop_back();
    return *this;
}

// After a key, the value follows the colon directly, so only the flag is cleared. Otherwise a
// comma goes before every item but the first in the innermost container, and at the top level,
// with nothing open, none is written. For example, in [1,2] the 1 sets the flag, and the 2 sees it
// and writes the comma.
void JsonWriter::BeforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back())
            m_out.push_back(',');
        m_hasItems.back() = true;
    }
}

// A key counts as the container's item for comma purposes. The value that follows skips the comma
// logic through m_afterKey.
JsonWriter& JsonWriter::Key(std::u16string_view key)
{
    BeforeValue();
    AppendJsonString(m_out, key);
    m_out.push_back(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::u16string_view value)
{
    BeforeValue();
    AppendJsonString(m_out, value);
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view ascii)
{
    // Widens each byte to one UTF-16 unit, so the text is expected to be ASCII.
    return String(std::u16string(ascii.begin(), ascii.end()));
}

JsonWriter& JsonWriter::Int(std::int64_t value)
{
    BeforeValue();
    char buffer[24];
    // 24 bytes hold any int64 in decimal, which needs at most 20 characters with the sign. The end
    // pointer from to_chars marks how much to append.
    m_out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    BeforeValue();
    char buffer[64];
    // Fixed notation with three decimals: 12.34567 gives 12.346. If to_chars runs out of its 64
    // bytes, nothing from the buffer is kept and 0 is written in its place.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    m_out.append(buffer, ec == std::errc() ? end : buffer);
    if (ec != std::errc())
        m_out += "0";
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    m_out += "null";
    return *this;
}

// Keys come in a fixed order, and grammarIndex must be a valid index into kGrammars. The matches
// loop stops early once a write has failed. The buffer is spilled after each match, so about one
// block is held at a time.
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
    // The replacement key appears only with --replace. Its value is null when no replacement is
    // passed or its outcome is not Completed.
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
