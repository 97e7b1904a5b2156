#include "Utf8.h"

#include <cstdint>
#include <iterator>
#include <utf8.h>

Utf8Decoded DecodeUtf8(std::string_view bytes)
{
    Utf8Decoded result;
    // Never more code units than bytes; writing in place keeps ASCII, the
    // usual case, at one store a byte.
    result.text.resize(bytes.size());
    char16_t* out = result.text.data();
    auto at = bytes.begin();
    try {
        while (at != bytes.end()) {
            if (static_cast<unsigned char>(*at) < 0x80) {
                *out++ = static_cast<unsigned char>(*at++);
                continue;
            }
            // Checks the whole sequence and leaves at on its first byte when it is ill-formed.
            std::uint32_t c = utf8::next(at, bytes.end());
            if (c >= 0x10000) {
                *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            } else {
                *out++ = static_cast<char16_t>(c);
            }
        }
    } catch (const utf8::exception&) {
        result.errorOffset = static_cast<std::size_t>(at - bytes.begin());
    }
    result.text.resize(static_cast<std::size_t>(out - result.text.data()));
    return result;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    utf8::unchecked::append(c, std::back_inserter(out));
}

std::string EncodeUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](char32_t c, bool) { AppendUtf8(out, c); });
    return out;
}
