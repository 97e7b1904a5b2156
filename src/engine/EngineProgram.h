#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

class CancelToken;
// The libc++ engine program, glyphwick-engine-libc++: the same evaluation on
// the other standard library, in a process of its own so that the two
// libraries never share one. It takes glyphwick-cli's arguments; with
// --request it reads them, and both texts, as one JSON object from standard
// input (protocol/Request.h), and prints the tool's JSON.

inline constexpr char kEngineProgramName[] = "glyphwick-engine-libc++";

// How glyphwick-cli, and so the engine program, begins the line on standard
// error that says memory ran out (what it was doing follows).
inline constexpr std::string_view kOutOfMemoryLine = "glyphwick-cli: out of memory while ";

// Whether a run of the engine program that gave no result ended because
// memory ran out: it said so, or the system ended it as it ends a process
// that takes too much memory.
bool RanOutOfMemory(std::string_view errors, int signal, bool killed);

// $GLYPHWICK_ENGINE_LIBCXX when set to an absolute path, else the program
// beside the running one's real path (glyphwick-cli and the engine program
// share a folder, in the build tree and once installed), else the one in the
// install folder: never a bare name, which would run whatever the current
// folder or PATH holds. Whether it exists is the caller's question.
std::string EngineProgramPath();
// The same from the running program's real path, "" when it cannot be read.
std::string EngineProgramPath(std::string_view self, std::string_view installFolder);
bool IsExecutable(const std::string& path);

// Replaces this process with program; returns only when that fails.
void ExecProgram(const std::string& program, const std::vector<std::string>& args);

// Bytes read from a pipe, read straight into a block that grows in place: a
// large block grows by remapping its pages, so a result of many megabytes is
// neither copied nor touched twice on its way in.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ReadBuffer(ReadBuffer&& other) noexcept;
    ReadBuffer& operator=(ReadBuffer&& other) noexcept;
    ~ReadBuffer();

    std::string_view View() const { return {m_data, m_size}; }
    // Reads once from fd into the block; the result of read(2).
    ssize_t ReadFrom(int fd);

private:
    char* m_data = nullptr;
    std::size_t m_size = 0, m_capacity = 0;
};

struct ProcessRun {
    int spawnError = 0;  // errno when the program could not be started
    int exitStatus = -1; // -1 when it did not exit on its own
    int signal = 0;      // the signal that ended it, if one did
    bool killed = false; // ended by Kill or a stop before it ended on its own
    ReadBuffer out;
    std::string err; // its first kErrorKept bytes: a line for a message, never a flood
};

inline constexpr std::size_t kErrorKept = 512;

// A program run with its standard input given and its output collected on a
// thread of its own, so that it runs alongside whatever the caller does.
// It runs in a process group of its own, so that ending it ends whatever it
// started too (a wrapper's child that holds the pipes, say); its pipes are
// read for a moment after it ends, never waited on without a deadline.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess(); // kills a child still running

    // False, with the reason in the run, when it cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& args, std::string input);
    // Ends the program and its group; from any thread.
    void Kill();
    // Waits for the program to end; with stop, asked every few milliseconds,
    // kills it once stop says so.
    ProcessRun Wait(const std::function<bool()>& stop = {});

private:
    std::mutex m_mutex; // m_pid against Kill from another thread
    pid_t m_pid = -1;
    std::atomic<std::int64_t> m_readUntil{0}; // steady-clock nanoseconds; 0: while the pipes are open
    std::thread m_io;
    ProcessRun m_run;
};

// Waits for the program to end, and kills it as soon as token is cancelled.
ProcessRun WaitUnlessCancelled(ChildProcess& process, const CancelToken& token);

// For a program that runs children: SIGINT, SIGTERM, SIGHUP and SIGQUIT end
// every child group still running, then this process as they would have.
// A child in a group of its own no longer gets the terminal's Ctrl+C.
void EndChildGroupsOnSignals();
