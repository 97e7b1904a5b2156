#include "Utf8.h"

namespace {

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the sequence a lead byte starts and the range its second byte
// must fall in; that range is what excludes overlongs, surrogates and
// values above U+10FFFF. Length 0 marks a byte that never leads.
struct Lead {
    int length;
    unsigned char low, high;
};

Lead ClassifyLead(unsigned char b)
{
    if (b < 0x80)
        return {1, 0, 0};
    if (b < 0xC2)
        return {0, 0, 0};
    if (b < 0xE0)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b < 0xF0)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b < 0xF4)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

} // namespace

Utf8Decoded DecodeUtf8(std::string_view bytes)
{
    Utf8Decoded result;
    result.text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            result.text.push_back(p[i++]);
            continue;
        }
        Lead lead = ClassifyLead(p[i]);
        auto length = static_cast<std::size_t>(lead.length);
        bool ok = length != 0 && i + length <= n && p[i + 1] >= lead.low && p[i + 1] <= lead.high;
        for (std::size_t k = 2; ok && k < length; ++k)
            ok = IsContinuation(p[i + k]);
        if (!ok) {
            result.errorOffset = i;
            return result;
        }
        char32_t c = p[i] & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (p[i + k] & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            result.text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            result.text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            result.text.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return result;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string EncodeUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](char32_t c, bool) { AppendUtf8(out, c); });
    return out;
}
