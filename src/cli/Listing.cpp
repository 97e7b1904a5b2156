#include "Listing.h"

#include "Output.h"
#include "eval/Evaluation.h"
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
