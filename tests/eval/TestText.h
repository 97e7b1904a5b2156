#pragma once

#include <ostream>
#include <string>

// Readable UTF-16 texts in failure traces.
inline std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        if (c == u'\r')
            out += "\\r";
        else if (c == u'\n')
            out += "\\n";
        else if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += "\\u{" + std::to_string(static_cast<unsigned>(c)) + "}";
    }
    return out;
}
