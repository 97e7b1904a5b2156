#pragma once

#include "PatternReader.h"

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

// Words for what the reader found, for the hover text, the explain window and
// the command line. All text is UTF-8; positions are the box's UTF-16 offsets.

// One line: the node's characters and what they mean in this grammar, as
// libstdc++ reads them: "`\d` — a digit: a character of the locale's digit class".
std::string DescribeNode(const PatternReading& reading, std::int32_t node, std::u16string_view boxText,
                         std::regex_constants::syntax_option_type flags);

// "At 3: `(?<` — lookbehind is not part of ECMAScript in std::regex"
std::string ErrorPositionLine(const PatternError& error, std::u16string_view boxText);
// "libstdc++: Invalid character class.", or empty when the library says no more than the code.
std::string LibraryMessageLine(const PatternError& error);

// The tree, one node a line, indented by depth, with its span and meaning;
// for a refused pattern, the two lines above.
std::string ExplainText(const PatternReading& reading, std::u16string_view boxText,
                        std::regex_constants::syntax_option_type flags);

// {"valid", "markCount", "errorPosition" (or null), "error" (or null), "tree"
// (nested {"kind", "start", "end", "meaning", "children"}, or null)}
std::string ExplainJson(const PatternReading& reading, std::u16string_view boxText,
                        std::regex_constants::syntax_option_type flags);
