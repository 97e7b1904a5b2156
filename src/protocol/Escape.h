#pragma once

#include <string>
#include <string_view>

// The two quoted forms the tools write a text in. Both escape quotes,
// backslashes, control characters, lone surrogates and U+2028/U+2029, so that
// a text always stays on its line and its output is valid UTF-8.

// A JSON string: \" \\ \b \f \n \r \t, else \u00XX.
void AppendJsonString(std::string& out, std::u16string_view text);

// A listing's text in double quotes on one line: \" \\ \n \r \t, else \x1b
// for ASCII controls and \u{85} for C1 controls and the rest.
void AppendVisibleText(std::string& out, std::u16string_view text);
std::string VisibleText(std::u16string_view text);
