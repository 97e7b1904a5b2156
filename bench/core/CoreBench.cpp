// Evaluate against the plainest std::wregex search loop over the same text.
// Prints figures and ratios; never fails.
#include "../BenchSubject.h"
#include "eval/Evaluation.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

using bench::MakeSubject;

// The floor with const wchar_t*; with GuardedIterator it shows what the
// stack guard alone costs. Either way nothing is recorded beyond a count.
template <typename Iterator> std::size_t SearchLoop(const std::wstring& subject, const std::wregex& expression)
{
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

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Row {
    explicit Row(const char* p) : pattern(p) {}
    const char* pattern;
    std::size_t matches = 0;
    std::vector<double> bare, guarded, evaluate;
};

void Measure(Row& row, const std::u16string& subject, const std::wstring& wideSubject, int reps)
{
    std::u16string pattern(row.pattern, row.pattern + std::strlen(row.pattern));
    std::wstring widePattern(pattern.begin(), pattern.end());
    EvaluationRequest request{pattern, subject, 0, false, false, false};
    // The dialog evaluates into the same store every time.
    MatchResultStore store;
    Evaluate(request, store);
    row.matches = static_cast<std::size_t>(store.MatchCount());

    // Compiling is part of every side, as it is of Evaluate.
    auto loop = [&](auto search, std::vector<double>& times) {
        auto start = std::chrono::steady_clock::now();
        std::wregex expression;
        expression.imbue(EngineLocale());
        expression.assign(widePattern);
        std::size_t count = search(wideSubject, expression);
        times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        if (count != row.matches)
            std::printf("warning: %s: a loop found %zu matches, Evaluate %zu\n", row.pattern, count, row.matches);
    };
    for (int i = 0; i < reps; ++i) {
        loop(SearchLoop<const wchar_t*>, row.bare);
        loop(SearchLoop<GuardedIterator>, row.guarded);
        auto start = std::chrono::steady_clock::now();
        Evaluate(request, store);
        row.evaluate.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    }
}

} // namespace

int main(int argc, char** argv)
{
    int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::u16string subject = MakeSubject();
    std::wstring wideSubject(subject.begin(), subject.end());
    auto lines = std::count(subject.begin(), subject.end(), u'\n');
    std::printf("subject: %zu UTF-16 units, %ld CR LF lines; %d interleaved runs each, median shown\n\n",
                subject.size(), static_cast<long>(lines), reps);

    Row rows[] = {Row(R"(\w+)"), Row(R"((\w)(\w*))")};
    for (Row& row : rows)
        Measure(row, subject, wideSubject, reps);

    std::printf("%-10s %7s  %14s  %14s  %14s  %8s  %8s  %s\n", "pattern", "matches", "bare loop ms", "guarded ms",
                "Evaluate ms", "guarded", "Evaluate", "goal");
    for (const Row& row : rows) {
        double bare = Median(row.bare), guarded = Median(row.guarded), evaluate = Median(row.evaluate);
        std::printf("%-10s %7zu  %14.1f  %14.1f  %14.1f  %7.3fx  %7.3fx  %s\n", row.pattern, row.matches, bare, guarded,
                    evaluate, guarded / bare, evaluate / bare,
                    evaluate <= 1.10 * bare ? "met (<= 1.10x)" : "over (> 1.10x)");
    }
    std::printf("\n(ratios are to the bare loop; 'guarded' is the same loop on GuardedIterator)\n"
                "\nevery run in ms, bare / guarded / Evaluate:\n");
    for (const Row& row : rows) {
        std::printf("%-10s", row.pattern);
        for (std::size_t i = 0; i < row.bare.size(); ++i)
            std::printf("  %.0f/%.0f/%.0f", row.bare[i], row.guarded[i], row.evaluate[i]);
        std::printf("\n");
    }
    return 0;
}
