// glyphwick-cli as a whole process against a plain program that runs the
// same loop and prints the same JSON. Prints figures and ratios; never fails.
#include "../BenchSubject.h"
#include "../Median.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Figures for one run of a child process. If fork fails, every figure keeps its default. The
// status also stays -1 when the child ended on a signal rather than by exiting.
struct Sample {
    double wallMs = 0, cpuMs = 0, peakMiB = 0;
    int status = -1;
};

// Converts seconds and microseconds to milliseconds: 2 s and 500000 µs give 2000 + 500 = 2500.
double Ms(const timeval& t)
{
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000;
}

// Runs argv with standard output to outPath; wall time, CPU time and peak
// memory of that process alone. fork, not posix_spawn: a vfork child's peak
// would include this program's own, as the kernel counts it at exec.
Sample Spawn(const std::vector<std::string>& argv, const std::string& outPath)
{
    // execv wants a null-terminated array of char pointers. These pointers borrow from argv's
    // strings, which the caller keeps alive through the exec.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Sample s;
    // The clock starts before fork, so the wall time includes fork and exec as well as the work
    // itself.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0)
        return s;
    // In the child, standard output goes to outPath when the file opens. _exit(127) is reached
    // only when execv fails, and _exit leaves the stdio buffers copied from the parent unflushed.
    if (pid == 0) {
        int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0)
            dup2(fd, 1);
        execv(args[0], args.data());
        _exit(127);
    }
    int wstatus = 0;
    rusage usage{};
    // wait4 returns the resource use of this one child. ru_maxrss is in kilobytes on Linux, so
    // 51200 becomes 50 MiB.
    wait4(pid, &wstatus, 0, &usage);
    s.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    s.cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
    s.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    s.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return s;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The JSON without its "elapsedMs", which differs from run to run.
std::string WithoutElapsed(const std::string& json)
{
    // rfind finds the last such key, which sits in the tail of the JSON. Without the key, the
    // whole text is compared.
    std::size_t at = json.rfind(",\"elapsedMs\":");
    return at == std::string::npos ? json : json.substr(0, at);
}

struct Side {
    const char* name;
    std::vector<std::string> argv;
    std::vector<Sample> samples;
};

// Prints one row per side: the median of each field, picked through a member pointer, and wall and
// peak ratios against sides[reference], whose own row shows 1.00.
void Report(const std::vector<Side>& sides, std::size_t reference)
{
    auto median = [](const Side& side, double Sample::*field) {
        std::vector<double> v;
        for (const Sample& s : side.samples)
            v.push_back(s.*field);
        return bench::Median(v);
    };
    std::printf("%-34s %10s %10s %10s %8s %8s\n", "median of each side", "wall ms", "cpu ms", "peak MiB", "x wall",
                "x peak");
    for (const Side& side : sides)
        std::printf("%-34s %10.1f %10.1f %10.1f %8.2f %8.2f\n", side.name, median(side, &Sample::wallMs),
                    median(side, &Sample::cpuMs), median(side, &Sample::peakMiB),
                    median(side, &Sample::wallMs) / median(sides[reference], &Sample::wallMs),
                    median(side, &Sample::peakMiB) / median(sides[reference], &Sample::peakMiB));
}

} // namespace

int main(int argc, char** argv)
{
    // There is always at least one repetition: a non-number gives 0 from atoi, which is raised to
    // 1, and no argument gives 9.
    int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::string dir = "/tmp/glyphwick-cli-bench-XXXXXX";
    // mkdtemp writes the unique name over the XXXXXX in dir's own buffer, so afterwards dir names
    // the directory it made.
    if (!mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string subjectPath = dir + "/subject.txt", outPath = dir + "/out.json";
    {
        std::u16string subject = bench::MakeSubject(); // ASCII: one byte a character
        std::ofstream(subjectPath, std::ios::binary) << std::string(subject.begin(), subject.end());
    }
    const std::string pattern = "(\\w)(\\w*)";

    // The plain program comes first and is the report's reference. The macros must be paths, since
    // execv does not search PATH.
    std::vector<Side> sides = {
        {"plain program", {GLYPHWICK_PLAIN_JSON, subjectPath, pattern}, {}},
        {"glyphwick-cli --json", {GLYPHWICK_CLI, "--json", "--subject-file", subjectPath, pattern}, {}},
        {"glyphwick-cli (listing)", {GLYPHWICK_CLI, "--subject-file", subjectPath, pattern}, {}},
    };

    // Same answer first, else the figures mean nothing.
    {
        Spawn(sides[0].argv, outPath);
        std::string plain = ReadFile(outPath);
        Spawn(sides[1].argv, outPath);
        std::string cli = ReadFile(outPath);
        // With two groups in the pattern, each match writes three braces: its own and one per
        // group. Integer division drops the brace of the outer object, so the count is about
        // right.
        std::size_t matches = static_cast<std::size_t>(std::count(cli.begin(), cli.end(), '{')) / 3;
        std::printf("1 MiB subject, pattern %s, about %zu matches, %zu bytes of JSON; outputs identical: %s\n\n",
                    pattern.c_str(), matches, cli.size(), WithoutElapsed(plain) == WithoutElapsed(cli) ? "yes" : "NO");
    }
    malloc_trim(0); // so that a child's peak is its own (see Spawn)

    // Interleaved, so that a busy moment of the machine hits every side alike.
    for (int r = 0; r < reps; ++r)
        for (Side& side : sides)
            side.samples.push_back(Spawn(side.argv, "/dev/null"));
    Report(sides, 0);
    std::printf("\ngoal: glyphwick-cli --json at most 1.20 x wall and 1.50 x peak of the plain program\n");

    // --compare against the two engines alone, when the libc++ one is built.
    std::string engine = std::string(GLYPHWICK_CLI);
    // The engine sits beside the CLI: everything up to the last slash is kept. Without a slash,
    // rfind gives npos, the +1 wraps to 0, and the name stands alone.
    engine = engine.substr(0, engine.rfind('/') + 1) + "glyphwick-engine-libc++";
    std::vector<Side> compare = {
        {"glyphwick-cli --json (libstdc++)", {GLYPHWICK_CLI, "--json", "--subject-file", subjectPath, pattern}, {}},
        {"glyphwick-engine-libc++ --json", {engine, "--json", "--subject-file", subjectPath, pattern}, {}},
        {"glyphwick-cli --compare --json",
         {GLYPHWICK_CLI, "--compare", "--json", "--subject-file", subjectPath, pattern},
         {}},
    };
    // When the engine is missing, only the first table and the run listing are printed.
    if (access(engine.c_str(), X_OK) == 0) {
        for (int r = 0; r < reps; ++r)
            for (Side& side : compare)
                side.samples.push_back(Spawn(side.argv, "/dev/null"));
        std::printf("\n");
        Report(compare, 0);
        auto wall = [](const Side& side) {
            std::vector<double> v;
            for (const Sample& s : side.samples)
                v.push_back(s.wallMs);
            return bench::Median(v);
        };
        // The engines' own times are added together: with 300 and 400 ms, a --compare run taking
        // 770 ms gives 770 / 700 = 1.10.
        double sum = wall(compare[0]) + wall(compare[1]);
        std::printf("\n--compare: %.1f ms against the two engines' own %.1f ms together: %.2f x (goal at most 1.20)\n",
                    wall(compare[2]), sum, wall(compare[2]) / sum);
        // Appended so that the run listing below shows these sides too.
        sides.insert(sides.end(), compare.begin(), compare.end());
    } else {
        std::printf("\n(no %s: --compare not measured)\n", engine.c_str());
    }
    std::printf("\nevery run, wall ms:\n");
    for (const Side& side : sides) {
        std::printf("%-34s", side.name);
        for (const Sample& s : side.samples)
            std::printf(" %.0f", s.wallMs);
        std::printf("\n");
    }
    // The directory can be removed only once both files in it are gone.
    std::remove(subjectPath.c_str());
    std::remove(outPath.c_str());
    rmdir(dir.c_str());
    return 0;
}
