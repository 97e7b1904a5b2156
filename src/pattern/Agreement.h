#pragma once

#include "PatternReader.h"

#include <cstdint>
#include <locale>
#include <regex>
#include <string>
#include <string_view>

// What one reading of a pattern concluded, in the terms the library answers
// in, so that the reader's verdict and the library's can be compared.
struct PatternVerdict {
    bool valid = false;
    std::regex_constants::error_type code = std::regex_constants::error_paren; // when refused
    std::int32_t markCount = 0;                                                // when valid

    bool operator==(const PatternVerdict& other) const
    {
        return valid == other.valid && (valid ? markCount == other.markCount : code == other.code);
    }
};

// The in-process library's verdict: std::wregex built with flags, imbued with locale.
PatternVerdict LibraryVerdict(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                              const std::locale& locale);

PatternVerdict ReaderVerdict(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                             const std::locale& locale);

std::string DescribeVerdict(const PatternVerdict& verdict);
