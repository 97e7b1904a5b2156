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

std::u16string GetRegexErrorMessage(std::regex_constants::error_type code);
// The facility's own name of a code, such as "error_paren"; "" for an unknown one.
std::string_view RegexErrorCodeName(std::regex_constants::error_type code);
