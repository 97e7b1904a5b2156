#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kExitMatched = 0;
inline constexpr int kExitNoMatch = 1;
inline constexpr int kExitTrouble = 2;

// Each LF that no CR precedes becomes CR LF.
std::u16string ToCrLf(std::u16string_view text);

// The whole program but for the process: args excludes the program name,
// out and err receive what goes to standard output and standard error.
// Reads standard input when an option names "-".
int RunCli(const std::vector<std::string>& args, std::string& out, std::string& err);
