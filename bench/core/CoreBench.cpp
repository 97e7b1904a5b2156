// The core against the plainest standard-library code over the same text:
// Evaluate against bare std::wregex search loops, Replace against a bare
// std::regex_replace. Prints figures and ratios; never fails.
#include "../BenchSubject.h"
#include "../Median.h"
#include "eval/Evaluation.h"
#include "eval/Replacement.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using bench::MakeSubject;

// The fresh-start floor with const wchar_t*; with GuardedIterator it shows
// what the stack guard alone costs. Nothing is recorded beyond a count.
template <typename Iterator> std::size_t SearchLoop(const std::wstring& subject, const std::wregex& expression)
{
    // Each search starts afresh at pos on the Iterator type, which must be constructible from
    // const wchar_t* and support + with an offset. A match 3 past pos with length 4 moves pos on
    // by 7. An empty match 5 past pos moves it by 6, so the loop always advances.
    const Iterator begin(subject.data()), end(subject.data() + subject.size());
    std::match_results<Iterator> results;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < subject.size()) {
        if (!std::regex_search(begin + static_cast<std::ptrdiff_t>(pos), end, results, expression))
            break;
        ++count;
        auto p = static_cast<std::size_t>(results[0].first - (begin + static_cast<std::ptrdiff_t>(pos)));
        auto l = static_cast<std::size_t>(results[0].length());
        pos += p + (l > 0 ? l : 1);
    }
    return count;
}

// The iterator rule's floor: what a C++ program writes.
std::size_t IteratorLoop(const std::wstring& subject, const std::wregex& expression)
{
    // std::wsregex_iterator steps past empty matches itself, so only the count needs keeping.
    std::size_t count = 0;
    for (std::wsregex_iterator it(subject.begin(), subject.end(), expression), last; it != last; ++it)
        ++count;
    return count;
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Returns the wall time of one call to f, in milliseconds.
template <class F> double Time(F&& f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return Milliseconds(std::chrono::steady_clock::now() - start);
}

// Each byte becomes one UTF-16 unit, so the patterns and formats given here must be ASCII.
std::u16string Utf16(const char* s)
{
    return std::u16string(s, s + std::strlen(s));
}

// Compiling is part of every side, as it is of Evaluate and Replace.
std::wregex Compile(const std::u16string& pattern)
{
    // The engine's locale goes in before the pattern, since imbue leaves a regex matching nothing.
    std::wregex expression;
    expression.imbue(EngineLocale());
    expression.assign(std::wstring(pattern.begin(), pattern.end()));
    return expression;
}

// Each round starts with the next side, so that whatever one side leaves
// behind (caches, freed memory) does not always fall on the same other side.
template <std::size_t N> void RunRotated(const std::function<void()> (&sides)[N], int reps)
{
    // With four sides, round 0 runs 0, 1, 2, 3, round 1 runs 1, 2, 3, 0, and so on.
    for (int i = 0; i < reps; ++i)
        for (std::size_t k = 0; k < N; ++k)
            sides[(static_cast<std::size_t>(i) + k) % N]();
}

// Holds the times of each side, one per repetition, and the match count every loop must agree
// with.
struct SearchRow {
    explicit SearchRow(const char* p) : pattern(p) {}
    const char* pattern;
    std::size_t matches = 0;
    std::vector<double> bare, iterator, guarded, evaluate;
};

void Measure(SearchRow& row, const std::u16string& subject, const std::wstring& wideSubject, int reps)
{
    const std::u16string pattern = Utf16(row.pattern);
    const EvaluationRequest request{pattern, subject, 0, false, false, false, SearchRule::Iterator};
    // The dialog evaluates into the same store every time.
    MatchResultStore store;
    // An untimed Evaluate gives the count the loops are checked against.
    Evaluate(request, store);
    row.matches = static_cast<std::size_t>(store.MatchCount());

    // Compiling happens inside the timed part. A count that differs from Evaluate's is reported
    // but does not stop the run.
    auto loop = [&](std::size_t (*search)(const std::wstring&, const std::wregex&), std::vector<double>& times) {
        std::size_t count = 0;
        times.push_back(Time([&] { count = search(wideSubject, Compile(pattern)); }));
        if (count != row.matches)
            std::printf("warning: %s: a loop found %zu matches, Evaluate %zu\n", row.pattern, count, row.matches);
    };
    // The four sides push into the row's four time vectors. The loops search the wide copy of the
    // same text that Evaluate gets.
    const std::function<void()> sides[] = {
        [&] { loop(SearchLoop<const wchar_t*>, row.bare); },
        [&] { loop(IteratorLoop, row.iterator); },
        [&] { loop(SearchLoop<GuardedIterator>, row.guarded); },
        [&] { row.evaluate.push_back(Time([&] { Evaluate(request, store); })); },
    };
    RunRotated(sides, reps);
}

struct ReplaceRow {
    ReplaceRow(const char* p, const char* f) : pattern(p), format(f) {}
    const char* pattern;
    const char* format;
    std::vector<double> bare, replace;
};

void Measure(ReplaceRow& row, const std::u16string& subject, const std::wstring& wideSubject, int reps)
{
    const std::u16string pattern = Utf16(row.pattern);
    const EvaluationRequest request{pattern, subject, 0, false, false, false, SearchRule::Iterator};
    // The format is widened the same way for regex_replace, so both sides expand the same $
    // sequences.
    const ReplaceRequest replace{Utf16(row.format)};
    const std::wstring format(replace.format.begin(), replace.format.end());
    std::wstring bareText;
    ReplaceResult result;
    const std::function<void()> sides[] = {
        [&] {
            row.bare.push_back(Time([&] { bareText = std::regex_replace(wideSubject, Compile(pattern), format); }));
        },
        [&] { row.replace.push_back(Time([&] { result = Replace(request, replace); })); },
    };
    RunRotated(sides, reps);
    // Only the outputs of the last round are compared, and a difference is reported but does not
    // stop the run.
    if (result.text != std::u16string(bareText.begin(), bareText.end()))
        std::printf("warning: %s -> %s: Replace and regex_replace differ\n", row.pattern, row.format);
}

// A ratio equal to the goal counts as met.
const char* Verdict(double ratio, double goal)
{
    return ratio <= goal ? "met" : "over";
}

// For each repetition, the sides' times are joined by '/' and repetitions are separated by two
// spaces, as in 12/13/13/14  12/12/14/15. Every side has as many entries as the first, since each
// ran reps times.
void PrintRuns(const char* name, const std::vector<std::vector<double>*>& sides)
{
    std::printf("%-10s", name);
    for (std::size_t i = 0; i < sides.front()->size(); ++i) {
        const char* separator = "  ";
        for (const std::vector<double>* side : sides) {
            std::printf("%s%.0f", separator, (*side)[i]);
            separator = "/";
        }
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // There is always at least one repetition: a non-number gives 0 from atoi, which is raised to
    // 1, and the default is 9.
    int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::u16string subject = MakeSubject();
    std::wstring wideSubject(subject.begin(), subject.end());
    // Counting '\n' counts the CR LF line ends. The subject is cut at a fixed size, so a partial
    // last line adds nothing to the count.
    auto lines = std::count(subject.begin(), subject.end(), u'\n');
    std::printf("subject: %zu UTF-16 units, %ld CR LF lines; %d interleaved runs each, median shown\n\n",
                subject.size(), static_cast<long>(lines), reps);

    // The second pattern has two groups, so each of its matches has three spans to record against
    // the first pattern's one.
    SearchRow rows[] = {SearchRow(R"(\w+)"), SearchRow(R"((\w)(\w*))")};
    // $& is the whole match, here wrapped in angle brackets. $2$1 moves the first letter to the
    // end, so Hello becomes elloH.
    ReplaceRow replaceRows[] = {ReplaceRow(R"(\w+)", "<$&>"), ReplaceRow(R"((\w)(\w*))", "$2$1")};
    for (SearchRow& row : rows)
        Measure(row, subject, wideSubject, reps);
    for (ReplaceRow& row : replaceRows)
        Measure(row, subject, wideSubject, reps);

    std::printf("Evaluate (iterator rule, recording every match and group) against bare loops that only count\n");
    std::printf("%-10s %7s  %9s  %9s  %9s  %9s  %8s  %8s  %8s\n", "pattern", "matches", "loop ms", "iter ms",
                "guard ms", "Eval ms", "guarded", "/loop", "/iter");
    for (const SearchRow& row : rows) {
        const double bare = bench::Median(row.bare), iterator = bench::Median(row.iterator),
                     guarded = bench::Median(row.guarded), evaluate = bench::Median(row.evaluate);
        // guarded/bare is the guard's own cost. Evaluate is checked against the counting loop with
        // one goal and against the iterator with two.
        std::printf("%-10s %7zu  %9.1f  %9.1f  %9.1f  %9.1f  %7.3fx  %7.3fx  %7.3fx  /loop<=1.10 %s, /iter<=1.15 %s, "
                    "/iter<=1.10 %s\n",
                    row.pattern, row.matches, bare, iterator, guarded, evaluate, guarded / bare, evaluate / bare,
                    evaluate / iterator, Verdict(evaluate / bare, 1.10), Verdict(evaluate / iterator, 1.15),
                    Verdict(evaluate / iterator, 1.10));
    }
    std::printf("(loop: regex_search from each match's end on const wchar_t*; iter: std::wsregex_iterator;\n"
                " guarded: the loop on GuardedIterator, what the stack guard alone costs)\n\n");

    std::printf("Replace (iterator rule, UTF-16 in and out) against a bare std::regex_replace on std::wstring\n");
    std::printf("%-10s %-6s  %12s  %12s  %8s\n", "pattern", "format", "bare ms", "Replace ms", "ratio");
    for (const ReplaceRow& row : replaceRows) {
        // Takes the median of each side, then prints their ratio against the goal of 1.20.
        const double bare = bench::Median(row.bare), replace = bench::Median(row.replace);
        std::printf("%-10s %-6s  %12.1f  %12.1f  %7.3fx  %s (<= 1.20x)\n", row.pattern, row.format, bare, replace,
                    replace / bare, Verdict(replace / bare, 1.20));
    }

    std::printf("\nevery run in ms, loop/iter/guarded/Evaluate, then bare/Replace:\n");
    for (SearchRow& row : rows)
        PrintRuns(row.pattern, {&row.bare, &row.iterator, &row.guarded, &row.evaluate});
    for (ReplaceRow& row : replaceRows)
        PrintRuns(row.pattern, {&row.bare, &row.replace});
    return 0;
}
