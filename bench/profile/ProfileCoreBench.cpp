// What the core alone costs on a huge recent list, step by step, beside the
// time to merely read the file's bytes: reading the profile, splitting the
// list into entries, the copy the window keeps of what it loaded, storing
// and saving the list again (nothing changed, one entry added, one removed:
// each in a run of its own, as the window saves once at its end), and
// letting it all go, each on the clock and in the time the process ran. With
// the memory each case takes at its peak.
//
//   profile_core_bench [name-filter]
//
// PROFILE_BENCH_CHANGE=unchanged (or added, removed) runs that save alone.
// Each case runs in a child process of its own, so that its peak memory is
// its own. The window's list and its rows come on top: profile_bench times
// the whole dialog.
#include "recent/ProfileFile.h"
#include "recent/RecentExpressions.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Case {
    const char* name;
    std::size_t entryBytes;
    std::size_t entries;
};

constexpr Case kCases[] = {
    {"one 1 GB entry", 1'000'000'000, 1},
    {"1,000,000 entries of 8 B", 8, 1'000'000},
    {"1,000,000 entries of 1 KB", 1'000, 1'000'000},
    {"10,000,000 entries of 8 B", 8, 10'000'000},
    {"10,000,000 entries of 100 B", 100, 10'000'000},
};

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// On a busy machine the time the process ran tells more than the clock.
double CpuMillis()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Write(const std::string& path, const Case& c)
{
    std::ofstream file(path, std::ios::binary);
    file << "[AppData]\nRecentExpressions=";
    // Entries differ from each other, as a real list's do.
    std::string entry(c.entryBytes, 'h');
    std::string block;
    for (std::size_t i = 0; i < c.entries; ++i) {
        std::size_t n = i;
        for (std::size_t k = 0; k < entry.size() && k < 8; ++k, n /= 36)
            entry[entry.size() - 1 - k] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        block += entry;
        block += "\\n";
        if (block.size() > (1 << 20)) {
            file << block;
            block.clear();
        }
    }
    file << block << "\n";
}

double RawRead(const std::string& path)
{
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
    }
    return Millis(start);
}

// One step's time on the clock and the time the process ran in it.
struct Step {
    double wall = 0, cpu = 0;
};

template <typename F> Step Timed(F&& step)
{
    const double cpu = CpuMillis();
    const auto start = Clock::now();
    step();
    return {Millis(start), CpuMillis() - cpu};
}

void RunCase(const std::string& path, const Case& c, const std::string& change)
{
    std::unique_ptr<ProfileRead> read;
    std::unique_ptr<RecentEntries> entries, loaded;
    const Step readStep = Timed([&] { read = std::make_unique<ProfileRead>(ReadProfile(path)); });
    const Step splitStep = Timed([&] {
        const std::optional<ProfileValues::Stored> stored = read->values.GetStored("AppData", "RecentExpressions");
        entries = std::make_unique<RecentEntries>(*RecentEntries::Read(stored->raw, stored->keep));
    });
    const Step copyStep = Timed([&] { loaded = std::make_unique<RecentEntries>(*entries); });

    // Saved once, as the window saves at its end; with an entry added, or
    // with one removed, or nothing changed.
    if (change == "added")
        entries->Add(u"added");
    else if (change == "removed")
        entries->Remove(entries->Size() / 2);
    const Step saveStep = Timed([&] {
        const ProfileSaveResult result = SaveProfile(
            path,
            [&](ProfileValues& values) {
                RecentEntries onDisk;
                if (const auto now = values.GetStored("AppData", "RecentExpressions"))
                    onDisk = *RecentEntries::Read(now->raw, now->keep, *loaded);
                StoredRecentValue value = StoreRecentEntries(onDisk, *loaded, *entries);
                values.SetPieces("AppData", "RecentExpressions", std::move(value.pieces), std::move(value.keep));
            },
            std::chrono::seconds(2), read.get());
        if (!result.saved)
            std::printf("not saved: %s\n", result.problem.c_str());
    });
    const Step freeStep = Timed([&] {
        entries.reset();
        loaded.reset();
        read.reset();
    });
    std::printf("%-28s %-9s", c.name, change.c_str());
    const std::pair<const char*, Step> steps[] = {
        {"read", readStep}, {"split", splitStep}, {"copy", copyStep}, {"save", saveStep}, {"free", freeStep}};
    Step all;
    for (const auto& [name, step] : steps) {
        std::printf(" %s %5.0f/%-5.0f", name, step.wall, step.cpu);
        all.wall += step.wall;
        all.cpu += step.cpu;
    }
    std::printf(" all %6.0f/%-6.0f ms (clock/cpu)", all.wall, all.cpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const char* only = argc > 1 ? argv[1] : "";
    char dir[] = "/tmp/profile-core-bench-XXXXXX";
    if (!::mkdtemp(dir))
        return 1;
    const std::string path = std::string(dir) + "/glyphwick.conf";
    for (const Case& c : kCases) {
        if (!std::strstr(c.name, only))
            continue;
        Write(path, c);
        std::printf("%-28s raw read %6.0f ms  (%lld bytes)\n", c.name, RawRead(path),
                    static_cast<long long>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg()));
        for (const char* change : {"unchanged", "added", "removed"}) {
            if (std::getenv("PROFILE_BENCH_CHANGE") && std::strcmp(std::getenv("PROFILE_BENCH_CHANGE"), change) != 0)
                continue;
            std::fflush(stdout);
            const pid_t pid = ::fork();
            if (pid == 0) {
                RunCase(path, c, change);
                std::_Exit(0);
            }
            int status = 0;
            rusage usage{};
            ::wait4(pid, &status, 0, &usage);
            std::printf("   peak %6ld MB\n", usage.ru_maxrss / 1024);
            std::fflush(stdout);
        }
    }
    ::unlink(path.c_str());
    ::unlink((path + ".lock").c_str());
    ::rmdir(dir);
    return 0;
}
