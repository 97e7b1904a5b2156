#pragma once

#include <string>
#include <string_view>
#include <vector>

class OutputStream;

inline constexpr int kExitMatched = 0;
inline constexpr int kExitNoMatch = 1;
inline constexpr int kExitTrouble = 2;

// Each LF that no CR precedes becomes CR LF.
std::u16string ToCrLf(std::u16string_view text);

// The whole program but for the process: args excludes the program name,
// out receives what goes to standard output, as it is produced, and err what
// goes to standard error at the end. Reads standard input when an option
// names "-". A failed write to out, or memory running out, ends with
// kExitTrouble and one line in err.
int RunCli(const std::vector<std::string>& args, OutputStream& out, std::string& err);
