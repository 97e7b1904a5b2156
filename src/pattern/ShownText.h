/*
 * Turns code points into UTF-8 text for quoting pattern characters in descriptions, with
 * AppendShown writing newline, return, tab and other control characters as visible escapes before
 * handing the rest to AppendUtf8.
 */
#pragma once

#include <string>

// UTF-8 for the reader's descriptions, which quote pattern characters.
inline void AppendUtf8(std::string& out, char32_t u)
{
    // Code points past U+10FFFF and lone surrogate halves cannot be encoded, so they become
    // U+FFFD.
    if (u >= 0x110000 || (u >= 0xD800 && u <= 0xDFFF))
        u = 0xFFFD;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        // Two bytes carry 11 bits: U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// One pattern character as quoted in a description: control characters as escapes.
inline void AppendShown(std::string& out, char32_t u)
{
    static const char* const kHex = "0123456789ABCDEF";
    if (u == '\n') {
        out += "\\n";
    } else if (u == '\r') {
        out += "\\r";
    } else if (u == '\t') {
        out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 15];
    } else {
        AppendUtf8(out, u);
    }
}
