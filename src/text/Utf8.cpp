/*
 * Converts between UTF-8 bytes and UTF-16 text. The strict decoder stops at the first ill-formed
 * sequence and reports its offset. The lenient decoder, built on it, puts U+FFFD in place of each
 * bad byte and carries on. A separate checker tests one multi-byte sequence, and the encoder turns
 * lone surrogates into U+FFFD. Non-ASCII sequences are decoded with the utf8 library's checked
 * next, which throws on bad input; encoding walks code points with ForEachCodePoint.
 */
#include "Utf8.h"

#include <cstdint>
#include <iterator>
#include <utf8.h>

std::optional<std::size_t> AppendDecodedUtf8(std::u16string& out, std::string_view bytes)
{
    // Never more code units than bytes; writing in place keeps ASCII, the
    // usual case, at one store a byte.
    const std::size_t start = out.size();
    out.resize(start + bytes.size());
    char16_t* to = out.data() + start;
    auto at = bytes.begin();
    std::optional<std::size_t> errorOffset;
    try {
        while (at != bytes.end()) {
            if (static_cast<unsigned char>(*at) < 0x80) {
                *to++ = static_cast<unsigned char>(*at++);
                continue;
            }
            // Checks the whole sequence and leaves at on its first byte when it is ill-formed.
            std::uint32_t c = utf8::next(at, bytes.end());
            // Code points above the BMP become a surrogate pair. For example, U+1F600: 0xF600 >>
            // 10 = 0x3D gives D83D, and 0x1F600 & 0x3FF = 0x200 gives DE00.
            if (c >= 0x10000) {
                *to++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                *to++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            } else {
                *to++ = static_cast<char16_t>(c);
            }
        }
    } catch (const utf8::exception&) {
        // The offset counts from the start of bytes. The units written before the bad sequence
        // survive the resize below.
        errorOffset = static_cast<std::size_t>(at - bytes.begin());
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return errorOffset;
}

void AppendUtf8Replacing(std::u16string& out, std::string_view bytes)
{
    // Each round appends the valid prefix, then a U+FFFD, then drops only the one bad byte. For
    // example, "a\xFFb" yields "a", offset 1, U+FFFD, then "b".
    while (const std::optional<std::size_t> bad = AppendDecodedUtf8(out, bytes)) {
        out += u'\uFFFD';
        bytes.remove_prefix(*bad + 1);
    }
}

int Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& c)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    int length = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, c = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, c = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, c = lead & 0x07, least = 0x10000;
    // A continuation byte, a byte of F8 or above, or a sequence running past the end all give 0.
    if (length == 0 || at + std::size_t(length) > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + std::size_t(k)]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms fail the least test; for example, C0 80 decodes to 0, which is below 0x80.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

Utf8Decoded DecodeUtf8(std::string_view bytes)
{
    Utf8Decoded result;
    result.errorOffset = AppendDecodedUtf8(result.text, bytes);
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
