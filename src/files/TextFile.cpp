/*
 * Turns a file's bytes into subject text. A UTF-16 byte-order mark selects UTF-16 in that byte
 * order; otherwise the bytes are read as UTF-8, with or without a mark. CR LF and lone CR then
 * become LF. Undecodable bytes give a problem message and no text, and saving writes UTF-8.
 */
#include "TextFile.h"

#include "text/Utf8.h"

namespace {

void UnifyLineBreaks(std::u16string& text)
{
    // Compacts in place: out never passes i, so each write lands on a character already read. For
    // example, "a\r\nb\rc" becomes "a\nb\nc".
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            text[out++] = u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
}

std::u16string FromUtf16(std::string_view bytes, bool bigEndian)
{
    // A trailing odd byte would be dropped here; DecodeTextFile refuses odd sizes before calling.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

} // namespace

DecodedTextFile DecodeTextFile(std::string_view bytes)
{
    DecodedTextFile file;
    const bool littleEndian = bytes.starts_with("\xFF\xFE");
    if (littleEndian || bytes.starts_with("\xFE\xFF")) {
        if (bytes.size() % 2 != 0) {
            file.problem = "The file starts as UTF-16 but ends in the middle of a character (it has an odd number "
                           "of bytes).";
            return file;
        }
        // substr(2) skips the two-byte mark, so it does not become a character of the text.
        file.text = FromUtf16(bytes.substr(2), !littleEndian);
    } else {
        const std::size_t mark = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        Utf8Decoded decoded = DecodeUtf8(bytes.substr(mark));
        if (decoded.errorOffset) {
            // The decoder's offset counts from after the mark, so the mark's length is added back
            // to give a file offset.
            const std::size_t offset = mark + *decoded.errorOffset;
            static constexpr char kHex[] = "0123456789ABCDEF";
            // The bad byte is written as two hexadecimal digits, high half first.
            const auto bad = static_cast<unsigned char>(bytes[offset]);
            file.problem = "The file is not UTF-8: the byte at offset " + std::to_string(offset) + " (0x" +
                           kHex[bad >> 4] + kHex[bad & 0xF] +
                           ") starts no valid character. Open reads UTF-8, or UTF-16 with a byte-order mark.";
            return file;
        }
        file.text = std::move(decoded.text);
    }
    UnifyLineBreaks(file.text);
    return file;
}

std::string EncodeTextFile(std::u16string_view text)
{
    return EncodeUtf8(text);
}
