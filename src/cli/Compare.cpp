/*
 * Runs --compare in two steps. The constructor turns this library's result into an engine report
 * and, with --json, opens the combined object and writes this side's result at once, while the
 * engine program may still run. Finish reads that program's standard output as an engine report.
 * Trouble decides whether the report can be used; if it cannot, the JSON is closed with null in
 * the other side's place and the exit is kExitTrouble. Otherwise CompareReports lists the
 * differences, and the output is either the other JSON copied in slices followed by the list, or
 * both results as listings side by side. The constructor must come before Finish, and the
 * references it keeps must outlive the object.
 */
#include "Compare.h"

#include "CliApp.h"
#include "CliOptions.h"
#include "Listing.h"
#include "Output.h"
#include "engine/EngineProgram.h"
#include "eval/Evaluation.h"
#include "protocol/EngineReport.h"
#include "protocol/Json.h"
#include "protocol/ResultJson.h"

#include <algorithm>

namespace {

// Prefix of this program's own error lines. FirstLine drops it from the other side's first error
// line, since Finish puts it in front of the whole note.
constexpr std::string_view kProgram = "glyphwick-cli: ";
// Beyond this, the left column no longer pads: a long match pushes its line.
constexpr std::size_t kMaxColumn = 60;
// 64 KiB: the size of each piece of the other side's JSON that Finish passes to the stream.
constexpr std::size_t kSlice = std::size_t{1} << 16;

// Keeps only the first line: with no newline, find gives npos and substr takes the whole text. For
// example, with P standing for kProgram, "P: bad\nmore" gives "bad".
std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    return line.starts_with(kProgram) ? line.substr(kProgram.size()) : line;
}

// Why the other side's output is no result, or "" when it is one.
std::string Trouble(const ProcessRun& other, const std::optional<EngineReport>& report, const std::string& error)
{
    // Checks run in this order: stopped by the timeout, then ended by a signal, then an exit
    // status outside 0..2, and only then a report that failed to parse. In that last case the
    // reason comes from the other side's standard error when it wrote any, and from the parser's
    // error otherwise.
    std::string program = kEngineProgramName;
    if (other.killed)
        return program + " did not end within the --timeout and was stopped";
    if (other.signal != 0)
        return program + " ended with signal " + std::to_string(other.signal);
    // Any status outside 0..2, negative ones included, counts as failure, and the first line of
    // standard error is added when there is one.
    if (other.exitStatus < 0 || other.exitStatus > 2)
        return program + " failed with exit status " + std::to_string(other.exitStatus) +
               (other.err.empty() ? "" : ": " + FirstLine(other.err));
    if (!report)
        return program + " gave no result: " + (other.err.empty() ? error : FirstLine(other.err));
    return {};
}

// Splits on '\n' and keeps no empty last piece: "a\nb\n" gives {"a","b"} and "" gives nothing,
// while "a\n\nb" keeps the empty middle line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Characters on a terminal, near enough: code points.
std::size_t Width(std::string_view utf8)
{
    // Counts every byte that is not a continuation byte (10xxxxxx). For example, "é" is two bytes
    // and counts as one. Wide and combining characters are not weighed.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The left column is as wide as the widest left line, capped at kMaxColumn, and never narrower
// than the left header. A longer line is not cut; it only loses its padding. Rows run to the
// longer of the two listings, with empty text on the shorter side, and stop once the stream has
// failed.
void WriteSideBySide(OutputStream& out, const std::string& leftName, const std::string& left,
                     const std::string& rightName, const std::string& right)
{
    std::vector<std::string> l = Lines(left), r = Lines(right);
    std::size_t width = Width(leftName);
    for (const std::string& line : l)
        width = std::max(width, std::min(Width(line), kMaxColumn));
    auto row = [&](const std::string& a, const std::string& b) {
        std::string line = a;
        // The check avoids an unsigned underflow: a 70-character line against a width of 60 gets
        // no padding.
        line.append(width > Width(a) ? width - Width(a) : 0, ' ');
        out << line << " | " << b << "\n";
    };
    row(leftName, rightName);
    // The dashes under the right header are at least 8 long, and longer when the engine name is
    // longer.
    row(std::string(width, '-'), std::string(std::max<std::size_t>(Width(rightName), 8), '-'));
    for (std::size_t i = 0; i < std::max(l.size(), r.size()) && !out.Failed(); ++i)
        row(i < l.size() ? l[i] : std::string(), i < r.size() ? r[i] : std::string());
}

} // namespace

std::string MissingEngineNote(const std::string& program)
{
    return "the libc++ engine program is missing: " + program +
           " (it is built with clang and libc++ beside glyphwick-cli)";
}

// m_own is built in the initializer so that Finish can compare against it. Without --json nothing
// is written here. With --json the object is opened and this side's result becomes the first item
// of results. The callback lets WriteResultJson hand off full blocks and stop once writing has
// failed.
Comparison::Comparison(OutputStream& out, const CliOptions& options, const EvaluationRequest& request,
                       const EvaluationResult& result, const MatchResultStore& store, double seconds)
    : m_out(out), m_options(options), m_result(result), m_store(store), m_own(MakeEngineReport(result, store))
{
    if (!options.json)
        return;
    m_out << "{\"results\":[";
    WriteResultJson(m_out.Buffer(), request, result, store, JsonRunDetails{seconds * 1000, {}, false, nullptr, {}, {}},
                    [this](std::string&) {
                        m_out.Spill();
                        return !m_out.Failed();
                    });
}

int Comparison::Finish(std::string& err, const EvaluationRequest& request, const ProcessRun& other)
{
    std::string_view otherJson = other.out.View();
    // Trailing newlines are trimmed so that the report parses and the copy in the JSON output ends
    // where the other object ends.
    while (!otherJson.empty() && otherJson.back() == '\n')
        otherJson.remove_suffix(1);
    std::string error;
    std::optional<EngineReport> otherReport = ReadEngineReport(otherJson, error);
    // On trouble, the reason goes to err and the exit is kExitTrouble.
    if (std::string trouble = Trouble(other, otherReport, error); !trouble.empty()) {
        if (m_options.json) // what is written stays whole JSON: no other result, nothing compared
            m_out << ",null],\"identical\":false,\"differences\":[]}\n";
        err += std::string(kProgram) + "cannot compare: " + trouble + "\n";
        return kExitTrouble;
    }
    const std::vector<std::string> differences = CompareReports(m_own, *otherReport);

    if (m_options.json) {
        // A slice at a time, through the stream's small buffer rather than a copy of all of it.
        m_out << ",";
        // The other side's JSON is copied as it is, not re-encoded. For example, a 150000-byte
        // report goes as pieces of 65536, 65536 and 18928 bytes, each through operator<<, which
        // writes a full block before the next piece arrives.
        for (std::size_t at = 0; at < otherJson.size(); at += kSlice)
            m_out << otherJson.substr(at, kSlice);
        m_out << "],\"identical\":" << (differences.empty() ? "true" : "false") << ",\"differences\":";
        // The differences go through a JsonWriter on the stream's buffer, so their strings are
        // escaped.
        JsonWriter w(m_out.Buffer());
        w.BeginArray();
        for (const std::string& difference : differences)
            w.String(std::string_view(difference)); // ASCII: names and numbers
        w.EndArray();
        m_out << "}\n";
        return differences.empty() ? kExitMatched : kExitNoMatch;
    }

    // Without --json, both sides are rendered by the same WriteListing into in-memory streams. The
    // other side's report is first rebuilt against this request's subject into a result and a
    // store, so both listings share one layout.
    OutputStream ownListing, otherListing;
    WriteListing(ownListing, m_result, m_store);
    EvaluationResult otherResult;
    MatchResultStore otherStore;
    ToEvaluation(*otherReport, request.subject, otherResult, otherStore);
    WriteListing(otherListing, otherResult, otherStore);
    WriteSideBySide(m_out, m_own.engine, ownListing.Text(), otherReport->engine, otherListing.Text());
    // Text mode names only the first difference; the JSON carries them all.
    if (differences.empty())
        m_out << "\nIdentical: " << m_own.engine << " and " << otherReport->engine << " give the same result.\n";
    else
        m_out << "\nDifferent; the first difference: " << differences.front() << "\n";
    return differences.empty() ? kExitMatched : kExitNoMatch;
}
