#pragma once

// Runs a command through the shell and keeps what it printed, for the tests
// that run the tool and direct programs as a user runs them.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ShellOutput {
    int status = -1; // exit status; 128 + n for signal n
    std::string out;
};

inline ShellOutput Shell(const std::string& command)
{
    ShellOutput result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// s as one word of a shell command.
inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
