/*
 * Tests how the engine program is found and how a child process is run, waited on and cancelled.
 * EngineProgramPath turns the running program's path and an install folder into the engine's path.
 * A ChildProcess is started with a program, its arguments and a text. Then either Wait or
 * WaitUnlessCancelled with a CancelToken yields a ProcessRun carrying the exit status, signal,
 * killed flag and captured output.
 */
#include "engine/EngineProgram.h"
#include "eval/Cancellation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(EngineProgram, FoundBesideTheRunningProgramOrInTheInstallFolderOnly)
{
    // A path with a folder gives the engine in that same folder; "/glyphwick" has folder "/" and
    // so gives "/glyphwick-engine-libc++". An empty or bare name falls back to the folder passed
    // as the second argument.
    const std::pair<std::string_view, std::string> table[] = {
        {"/opt/gw/bin/glyphwick-cli", "/opt/gw/bin/glyphwick-engine-libc++"},
        {"/glyphwick", "/glyphwick-engine-libc++"},
        // Where the running program cannot be read: never a bare name, which runs whatever the current folder or
        // PATH holds.
        {"", "/usr/local/bin/glyphwick-engine-libc++"},
        {"glyphwick-cli", "/usr/local/bin/glyphwick-engine-libc++"},
    };
    for (const auto& [self, program] : table)
        EXPECT_EQ(EngineProgramPath(self, "/usr/local/bin"), program) << self;
    // With no arguments the path is worked out from the real running program and must come out
    // absolute.
    EXPECT_TRUE(EngineProgramPath().starts_with('/'));
}

// Stands in for an engine program whose wrapper leaves a child behind that holds the pipes.
const std::string kLeavesAChild = "sleep 60 & echo started";

TEST(ChildProcess, CancelEndsTheProgramAndWhatItStarted)
{
    ChildProcess process;
    // The shell backgrounds one 60 s sleep and replaces itself with another; 1 << 20 = 1048576
    // bytes are handed to Start, which the command never reads.
    ASSERT_TRUE(process.Start("/bin/sh", {"-c", kLeavesAChild + "; exec sleep 60"}, std::string(1 << 20, 'x')));
    CancelToken token;
    std::thread canceller([&token] {
        std::this_thread::sleep_for(200ms);
        token.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun run = WaitUnlessCancelled(process, token);
    canceller.join();
    // If the backgrounded sleep survived and kept the pipes open, the wait could last up to 60 s;
    // the 10 s bound checks that it does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(run.killed);
    EXPECT_EQ(run.signal, SIGKILL);
}

TEST(ChildProcess, AProgramThatEndsIsNotHeldUpByWhatItLeftBehind)
{
    ChildProcess process;
    // The shell exits right after its echo while the background sleep still runs.
    ASSERT_TRUE(process.Start("/bin/sh", {"-c", kLeavesAChild}, ""));
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun run = process.Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.out.View(), "started\n");
}

TEST(ChildProcess, KeepsOnlyTheStartOfAFloodOnStandardError)
{
    ChildProcess process;
    // 3000000 bytes go to standard error before "out" is printed.
    ASSERT_TRUE(process.Start("/bin/sh", {"-c", "head -c 3000000 /dev/zero | tr '\\0' x >&2; echo out"}, ""));
    const ProcessRun run = process.Wait();
    EXPECT_EQ(run.exitStatus, 0);
    // Only the first kErrorKept bytes are kept, and the flood still lets the command reach its
    // echo.
    EXPECT_EQ(run.err, std::string(kErrorKept, 'x'));
    EXPECT_EQ(run.out.View(), "out\n");
}

} // namespace
