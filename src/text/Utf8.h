#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The one UTF-8 codec of the program's Qt-free parts: texts are UTF-16 inside
// (positions count UTF-16 code units) and UTF-8 outside.

struct Utf8Decoded {
    std::u16string text;
    // Offset of the first byte of the first ill-formed sequence; text is then incomplete.
    std::optional<std::size_t> errorOffset;
};

// Strict decoding: overlong forms, encoded surrogates, code points above
// U+10FFFF and truncated sequences are all errors.
Utf8Decoded DecodeUtf8(std::string_view bytes);
// The same, appended to out; on an error out holds the text before it.
std::optional<std::size_t> AppendDecodedUtf8(std::u16string& out, std::string_view bytes);

// Lenient decoding, as a settings file is read: each byte that starts no
// well-formed sequence becomes U+FFFD.
void AppendUtf8Replacing(std::u16string& out, std::string_view bytes);
// The length of the well-formed sequence at bytes[at] and its code point, or
// 0 when none starts there (bytes[at] must not be ASCII).
int Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& c);

// A lone surrogate becomes U+FFFD, so the output is always valid UTF-8.
void AppendUtf8(std::string& out, char32_t c);
std::string EncodeUtf8(std::u16string_view text);

// Calls f(code point, is lone surrogate) for each character of a UTF-16 text.
template <typename F> void ForEachCodePoint(std::u16string_view text, F&& f)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            f(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), false);
            ++i;
        } else {
            f(c, c >= 0xD800 && c <= 0xDFFF);
        }
    }
}
