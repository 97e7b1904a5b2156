#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where the pattern or the subject comes from; neither set means an empty text.
struct TextSource {
    std::optional<std::string> argument; // the text itself, UTF-8
    std::optional<std::string> file;     // a path, "-" for standard input
};

struct CliOptions {
    TextSource pattern;
    TextSource subject;
    int grammarIndex = 0;
    bool ignoreCase = false;
    bool ignoreWhitespace = false;
    bool exactMode = false;
    bool freshStart = false; // the fresh-start rule instead of the iterator's
    bool crlf = false;
    bool json = false;
    std::optional<std::chrono::nanoseconds> timeout; // none: the run has no limit
    std::optional<std::string> engine;               // "libstdc++" or "libc++"; none: this program's own
    bool compare = false;
    std::optional<std::string> replace; // the format, UTF-8; none: no replacement
    bool formatSed = false;
    bool noCopy = false;
    bool firstOnly = false;
    bool emitCpp = false; // print a C++ program that reproduces the run
    bool request = false; // arguments and texts come as one JSON object on standard input
    // The rest of the call (eval/CallOptions.h).
    std::size_t stackLimit = std::size_t{8} << 20; // 0: unlimited
    std::uint32_t syntaxOptions = 0;
    std::uint32_t matchFlags = 0;
    std::optional<std::string> locale;      // none: the user's
    std::optional<std::vector<int>> tokens; // std::regex_token_iterator's submatches
    bool explain = false;                   // print how the pattern reads instead of running it
    bool help = false;
    bool version = false;
};

struct ParsedArguments {
    CliOptions options;
    std::string error; // empty when the arguments make sense
};

// args excludes the program name. --help wins over any error.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

std::string HelpText();

inline constexpr const char* kEngineNames[] = {"libstdc++", "libc++"};
