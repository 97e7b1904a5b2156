#pragma once

#include <array>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

// The Language list, in its order: index i selects kGrammars[i].
struct GrammarEntry {
    std::string_view name;
    std::regex_constants::syntax_option_type option;
};

inline constexpr std::array<GrammarEntry, 6> kGrammars{{
    {"ECMAScript", std::regex_constants::ECMAScript},
    {"BRE", std::regex_constants::basic},
    {"ERE", std::regex_constants::extended},
    {"awk", std::regex_constants::awk},
    {"grep", std::regex_constants::grep},
    {"egrep", std::regex_constants::egrep},
}};

// Index into kGrammars of a name, case ignored.
std::optional<int> FindGrammar(std::string_view name);

// The text for a code: ours for the thirteen standard codes, else the
// standard library's own description of its code (whichever library the core
// is built with, so the words always fit the code).
std::u16string GetRegexErrorMessage(std::regex_constants::error_type code);
// The facility's own name of a code, such as "error_paren"; a code of the
// library's own beyond the standard's is named by number, "error_type(13)".
std::string RegexErrorCodeName(std::regex_constants::error_type code);
// Whether the code is one of the thirteen the standard names.
bool IsStandardErrorCode(std::regex_constants::error_type code);
