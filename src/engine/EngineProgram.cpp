/*
 * Finds and runs the engine program as a child process and collects what it prints. Start spawns
 * the child in a process group of its own with three pipes and hands the parent ends to a Pump
 * thread. Pump feeds standard input, reads standard output into a ReadBuffer and keeps a capped
 * prefix of standard error in the shared ProcessRun. Wait reaps the child, kills what is left of
 * its group, then gives Pump a one-second deadline through m_readUntil before joining it. The
 * g_groups slots let a signal handler kill every running child group before this process ends.
 */
#include "EngineProgram.h"

#include "eval/Cancellation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

#ifndef GLYPHWICK_INSTALL_BINDIR
#define GLYPHWICK_INSTALL_BINDIR "/usr/local/bin"
#endif

// An absolute self keeps everything up to and including its last slash, so
// "/opt/gw/bin/glyphwick-cli" gives "/opt/gw/bin/glyphwick-engine-libc++". A relative or empty
// self falls back to the install folder, so the result is never a bare name.
std::string EngineProgramPath(std::string_view self, std::string_view installFolder)
{
    if (self.starts_with('/'))
        return std::string(self.substr(0, self.rfind('/') + 1)) + kEngineProgramName;
    return std::string(installFolder) + "/" + kEngineProgramName;
}

std::string EngineProgramPath()
{
    if (const char* path = std::getenv("GLYPHWICK_ENGINE_LIBCXX"); path && *path == '/')
        return path;
    char self[PATH_MAX];
    // readlink writes no terminating NUL, so the view is built from its count. A failed or empty
    // read gives an empty view, and with it the install folder.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return EngineProgramPath(std::string_view(self, n > 0 ? static_cast<std::size_t>(n) : 0), GLYPHWICK_INSTALL_BINDIR);
}

bool IsExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

bool RanOutOfMemory(std::string_view errors, int signal, bool killed)
{
    // The kernel's out-of-memory killer sends SIGKILL, which nothing else of ours does unless it ends the run.
    return errors.starts_with(kOutOfMemoryLine) || (signal == SIGKILL && !killed);
}

namespace {

// argv for exec: the program, then the arguments.
class CommandLine {
public:
    // Argv points into m_args's own strings, so both vectors are built once here and never changed
    // afterwards. The pointers stay valid only as long as this object lives, and the final null
    // entry ends the list as exec requires.
    CommandLine(const std::string& program, const std::vector<std::string>& args) : m_args{program}
    {
        m_args.insert(m_args.end(), args.begin(), args.end());
        for (std::string& a : m_args)
            m_pointers.push_back(a.data());
        m_pointers.push_back(nullptr);
    }
    char** Argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_pointers;
};

// Setting fd to -1 makes a second Close harmless and tells Pump's loop the descriptor is gone;
// poll ignores negative descriptors.
void Close(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes input and reads both outputs until the child closes them, or until
// readUntil, once set, has passed: something the child left behind may hold
// them open for ever.
void Pump(int in, int out, int err, std::string input, ProcessRun& run, const std::atomic<std::int64_t>& readUntil)
{
    // A child that ends before reading all its input must not end this process with SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // Non-blocking input lets a write take only what the pipe has room for. A child that stops
    // reading while it writes therefore cannot keep this thread from draining its outputs.
    if (in >= 0)
        ::fcntl(in, F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    char buffer[65536];
    // The 50 ms poll timeout bounds how late a newly set readUntil is noticed.
    while (out >= 0 || err >= 0) {
        const std::int64_t until = readUntil.load();
        if (until != 0 && SteadyNow() > until)
            break;
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        if (::poll(fds, 3, 50) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? out : err;
            // A hang-up or error counts as readable, so the read that follows returns 0 or fails
            // and the descriptor is closed.
            if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = i == 0 ? run.out.ReadFrom(fd) : ::read(fd, buffer, sizeof buffer);
            // Standard error is kept only up to kErrorKept bytes: with 500 kept and 100 read, 12
            // are appended. Reading goes on past the cap so the child never blocks on a full pipe.
            if (n > 0 && i == 1)
                run.err.append(buffer, std::min(static_cast<std::size_t>(n), kErrorKept - run.err.size()));
            else if (n == 0 || (n < 0 && errno != EINTR))
                Close(fd);
        }
        if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(in, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // Empty input is closed at the first chance (0 written equals size 0), so the child
            // sees end of input at once. A write that would block leaves the pipe open for the
            // next round.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                Close(in);
        }
    }
    // However the loop ended, Pump owns and closes all three descriptors.
    Close(in);
    Close(out);
    Close(err);
}

// The process groups of the children running now, for a signal handler.
constexpr std::size_t kGroupSlots = 16;
// 0 marks a free slot. A taken slot holds a child's pid, which is also its group id because Start
// makes the child leader of a new group. Atomics let the signal handler read the slots without a
// lock, and with all 16 taken RegisterGroup records nothing.
std::atomic<pid_t> g_groups[kGroupSlots];

void RegisterGroup(pid_t group)
{
    for (std::atomic<pid_t>& slot : g_groups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

void UnregisterGroup(pid_t group)
{
    for (std::atomic<pid_t>& slot : g_groups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

// Kills each recorded group with SIGKILL, then restores the default action and raises the same
// signal again, so this process ends as that signal would have ended it.
extern "C" void EndGroupsAndSelf(int signal)
{
    for (std::atomic<pid_t>& slot : g_groups)
        if (pid_t group = slot.load(); group > 0)
            ::kill(-group, SIGKILL);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

// A moved-from buffer is left empty and owning nothing, so its destructor's free(nullptr) does
// nothing.
ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept
{
    if (this != &other) {
        // The self check keeps assignment from freeing the very block it is about to take over.
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

ReadBuffer::~ReadBuffer()
{
    std::free(m_data);
}

// Before each read at least 64 KiB must be free. The first growth takes 1 MiB and later ones
// double: with 1 MiB held and 10 KiB free, capacity becomes 2 MiB. The read may then fill all the
// free space, not just one chunk.
ssize_t ReadBuffer::ReadFrom(int fd)
{
    constexpr std::size_t kChunk = std::size_t{1} << 16, kFirst = std::size_t{1} << 20;
    if (m_capacity - m_size < kChunk) {
        const std::size_t capacity = std::max(kFirst, 2 * m_capacity);
        void* grown = std::realloc(m_data, capacity);
        // On a failed realloc the old block stays valid, and the call reports ENOMEM like a failed
        // read, which Pump treats as the end of the stream.
        if (!grown) {
            errno = ENOMEM;
            return -1;
        }
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
    }
    ssize_t n = ::read(fd, m_data + m_size, m_capacity - m_size);
    if (n > 0)
        m_size += static_cast<std::size_t>(n);
    return n;
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args, std::string input)
{
    int in[2], out[2], err[2];
    // Every pipe end is close-on-exec, and the dup2 actions give the child plain copies on 0, 1
    // and 2, so no other end leaks into this child or any later one.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        m_run.spawnError = errno;
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        m_run.spawnError = errno;
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    CommandLine command(program, args);
    // The child gets the default SIGPIPE back, whatever this process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child leader of a new group whose id is its own pid, which Kill, Wait and
    // g_groups rely on.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    int spawned = posix_spawn(&m_pid, program.c_str(), &actions, &attributes, command.Argv(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent's copies of the child's ends are already closed, so only the child and its
    // descendants keep the output pipes open. posix_spawn returns its error number instead of
    // setting errno.
    if (spawned != 0) {
        m_run.spawnError = spawned;
        m_pid = -1;
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    RegisterGroup(m_pid);
    // m_readUntil is zeroed before the thread starts, so Pump reads until the pipes close. From
    // here the thread owns the three parent ends.
    m_readUntil = 0;
    m_io = std::thread(Pump, in[1], out[0], err[0], std::move(input), std::ref(m_run), std::cref(m_readUntil));
    return true;
}

void ChildProcess::Kill()
{
    // The mutex keeps Wait from clearing m_pid between the check and the kill. The negative pid
    // signals the whole group, and killed tells RanOutOfMemory that this SIGKILL was ours.
    std::lock_guard lock(m_mutex);
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        m_run.killed = true;
    }
}

ProcessRun ChildProcess::Wait(const std::function<bool()>& stop)
{
    if (m_pid > 0) {
        // Ended but not yet reaped, so that its id, which names its group, cannot be reused meanwhile.
        for (bool stopped = false;;) {
            siginfo_t info{};
            // Without stop this blocks. With stop, WNOHANG returns at once and si_pid stays 0
            // until the child has ended, so the loop polls every 5 ms.
            int r = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT | (stop ? WNOHANG : 0));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 || info.si_pid == m_pid)
                break;
            // stop is asked until it first says yes; after that single Kill the loop only waits
            // for the end.
            if (!stopped && stop()) {
                Kill();
                stopped = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard lock(m_mutex);
        // Whatever it started and left behind ends with it.
        ::kill(-m_pid, SIGKILL);
        UnregisterGroup(m_pid);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child that exited leaves signal at 0, and one ended by a signal leaves exitStatus at
        // -1.
        if (WIFEXITED(status))
            m_run.exitStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            m_run.signal = WTERMSIG(status);
        m_pid = -1;
        // What it wrote is in the pipes already; a process outside its group may still hold them.
        m_readUntil = SteadyNow() + std::chrono::nanoseconds(std::chrono::seconds(1)).count();
    }
    // Pump stops about a second after the deadline is set, plus up to one 50 ms poll. Wait without
    // a live child still joins the thread.
    if (m_io.joinable())
        m_io.join();
    return std::move(m_run);
}

ChildProcess::~ChildProcess()
{
    // Wait reaps the child and joins the I/O thread; a std::thread destroyed while still joinable
    // would end the program.
    if (m_pid > 0) {
        Kill();
        Wait();
    }
}

void ExecProgram(const std::string& program, const std::vector<std::string>& args)
{
    CommandLine command(program, args);
    ::execv(program.c_str(), command.Argv());
}

ProcessRun WaitUnlessCancelled(ChildProcess& process, const CancelToken& token)
{
    // The token is read at each of Wait's 5 ms polls, so a cancel ends the child within a few
    // milliseconds.
    return process.Wait([&token] { return token.IsCancelled(); });
}

void EndChildGroupsOnSignals()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        action.sa_handler = EndGroupsAndSelf;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}
