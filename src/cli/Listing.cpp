/*
 * Writes results as plain text lines. WriteListing prints each match and its groups with 1-based
 * numbers, positions, lengths and visible text; otherwise it prints a no-match line, or the
 * message of a run that did not complete. WriteTokenListing does the same for tokens. Both append
 * to the stream's buffer, spill after each entry and stop once a write has failed.
 */
#include "Listing.h"

#include "Output.h"
#include "eval/Evaluation.h"
#include "eval/TokenSplit.h"
#include "protocol/Escape.h"
#include "text/Utf8.h"

#include <charconv>

namespace {

void AppendNumber(std::string& out, std::int64_t value)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// " at P, length L: "TEXT"" and the line break.
void AppendSpan(std::string& out, const StoredSpan& span)
{
    out += " at ";
    AppendNumber(out, span.position);
    out += ", length ";
    AppendNumber(out, span.Length());
    out += ": ";
    AppendVisibleText(out, span.text);
    out += '\n';
}

} // namespace

void WriteListing(OutputStream& out, const EvaluationResult& result, const MatchResultStore& store)
{
    // Any outcome other than Completed prints the pane's message instead of matches, with every CR
    // dropped and one LF added at the end.
    if (result.outcome != EvaluationOutcome::Completed) {
        // The pane's message breaks its lines with CR LF; a terminal wants LF.
        for (char c : EncodeUtf8(result.matchPaneText))
            if (c != '\r')
                out.Buffer() += c;
        out << "\n";
        return;
    }
    if (store.MatchCount() == 0) {
        out << (store.m_exactMode ? "No match\n" : "No matches\n");
        return;
    }

    std::string& line = out.Buffer();
    for (std::int32_t m = 0; m < store.MatchCount() && !out.Failed(); ++m) {
        line += "Match ";
        // Numbers are shown 1-based: store index 0 prints as Match 1, and group index 0 as Group
        // 1.
        AppendNumber(line, m + 1);
        AppendSpan(line, store.Match(m));
        for (std::int32_t g = 0; g < store.GroupCount(m); ++g) {
            line += "  Group ";
            AppendNumber(line, g + 1);
            const StoredSpan group = store.Group(m, g);
            if (group.matched)
                AppendSpan(line, group);
            else
                line += ": <<not matched>>\n";
        }
        out.Spill();
    }
}

void WriteTokenListing(OutputStream& out, const SplitResult& split, std::u16string_view subject)
{
    if (split.tokens.empty()) {
        out << "No tokens\n";
        return;
    }
    std::string& line = out.Buffer();
    for (std::size_t t = 0; t < split.tokens.size() && !out.Failed(); ++t) {
        const Token& token = split.tokens[t];
        line += "Token ";
        AppendNumber(line, static_cast<std::int64_t>(t) + 1);
        line += " (submatch ";
        AppendNumber(line, token.submatch);
        line += ")";
        // A negative position marks a submatch that took no part. Otherwise the token's span is
        // cut from the subject, so its position and length must lie inside it.
        if (token.position < 0) {
            line += ": <<not matched>>\n";
        } else {
            AppendSpan(line, StoredSpan{subject.substr(static_cast<std::size_t>(token.position),
                                                       static_cast<std::size_t>(token.length)),
                                        token.position, true});
        }
        out.Spill();
    }
}
