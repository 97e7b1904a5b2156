#include "Listing.h"

#include "Utf8.h"
#include "eval/Evaluation.h"

#include <cstdio>

std::string VisibleText(std::u16string_view text)
{
    std::string out = "\"";
    ForEachCodePoint(text, [&](char32_t c, bool loneSurrogate) {
        switch (c) {
        case U'"':
            out += "\\\"";
            return;
        case U'\\':
            out += "\\\\";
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
        char escape[16];
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c));
            out += escape;
        } else if ((c >= 0x80 && c < 0xA0) || loneSurrogate || c == 0x2028 || c == 0x2029) {
            std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
            out += escape;
        } else {
            AppendUtf8(out, c);
        }
    });
    out += '"';
    return out;
}

std::string FormatListing(const EvaluationResult& result, const MatchResultStore& store)
{
    if (result.outcome != EvaluationOutcome::Completed) {
        // The pane's message breaks its lines with CR LF; a terminal wants LF.
        std::string message = EncodeUtf8(result.matchPaneText);
        std::string out;
        for (char c : message)
            if (c != '\r')
                out += c;
        return out + "\n";
    }
    if (store.MatchCount() == 0)
        return store.m_exactMode ? "No match\n" : "No matches\n";

    std::string out;
    for (std::int32_t m = 0; m < store.MatchCount(); ++m) {
        const StoredSpan match = store.Match(m);
        out += "Match " + std::to_string(m + 1) + " at " + std::to_string(match.position) + ", length " +
               std::to_string(match.Length()) + ": " + VisibleText(match.text) + "\n";
        for (std::int32_t g = 0; g < store.GroupCount(m); ++g) {
            const StoredSpan group = store.Group(m, g);
            out += "  Group " + std::to_string(g + 1);
            if (!group.matched) {
                out += ": <<not matched>>\n";
                continue;
            }
            out += " at " + std::to_string(group.position) + ", length " + std::to_string(group.Length()) + ": " +
                   VisibleText(group.text) + "\n";
        }
    }
    return out;
}
