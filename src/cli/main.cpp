#include "CliApp.h"
#include "Output.h"
#include "engine/EngineProgram.h"

#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A standard stream that was closed gets a descriptor that fails every use
// of it, so that no file the tool opens later takes its number: output meant
// for the terminal could otherwise land in it.
void OccupyClosedStandardStreams()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    OccupyClosedStandardStreams();
    // A reader that went away is a failed write, said in one line like any other.
    std::signal(SIGPIPE, SIG_IGN);
    EndChildGroupsOnSignals();
#ifdef M_ARENA_MAX
    // One malloc arena. Out of memory, glibc would otherwise try to give the
    // engine's thread an arena of its own at every allocation and fall back
    // to a system call each time: the run would crawl instead of failing.
    mallopt(M_ARENA_MAX, 1);
#endif
    int status = kExitTrouble;
    std::string err;
    {
        OutputStream out(STDOUT_FILENO);
        std::vector<std::string> args(argv + 1, argv + argc);
        status = RunCli(args, out, err);
    }
    for (std::size_t done = 0; done < err.size();) {
        ssize_t n = ::write(STDERR_FILENO, err.data() + done, err.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return status;
}
