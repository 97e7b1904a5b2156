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
    std::string code;           // when refused: the code's name, as PatternCodeName gives it
    std::int32_t markCount = 0; // when valid

    bool operator==(const PatternVerdict& other) const
    {
        return valid == other.valid && (valid ? markCount == other.markCount : code == other.code);
    }
};

// The in-process library's verdict: std::wregex built with flags, imbued with locale.
PatternVerdict LibraryVerdict(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                              const std::locale& locale);

// The reading of the chosen library's parser.
PatternVerdict ReaderVerdict(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                             RegexLibrary library, const std::locale& locale);

// The library the core is compiled against.
RegexLibrary CompiledLibrary();

std::string DescribeVerdict(const PatternVerdict& verdict);
