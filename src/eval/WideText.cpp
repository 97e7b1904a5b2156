#include "WideText.h"

namespace {

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

WideText::WideText(std::u16string_view utf16)
{
    // Built by the constructor: assign() from another character type goes
    // through a temporary string, which costs more than the search's margin.
    m_wide = std::wstring(utf16.begin(), utf16.end());
    if constexpr (sizeof(wchar_t) == 2)
        return;
    // A branch-free pass first: most texts hold no surrogate at all.
    bool anySurrogate = false;
    for (char16_t c : utf16)
        anySurrogate |= (c & 0xF800) == 0xD800;
    bool hasPairs = false;
    for (std::size_t i = 0; anySurrogate && i + 1 < utf16.size(); ++i)
        if (IsHigh(utf16[i]) && IsLow(utf16[i + 1])) {
            hasPairs = true;
            break;
        }
    if (!hasPairs)
        return;
    m_wide.clear();
    m_wide.reserve(utf16.size());
    m_utf16Offsets.reserve(utf16.size() + 1);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        m_utf16Offsets.push_back(static_cast<std::uint32_t>(i));
        char16_t c = utf16[i];
        if (IsHigh(c) && i + 1 < utf16.size() && IsLow(utf16[i + 1])) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            m_wide.push_back(static_cast<wchar_t>(cp));
            ++i;
        } else {
            m_wide.push_back(static_cast<wchar_t>(c));
        }
    }
    m_utf16Offsets.push_back(static_cast<std::uint32_t>(utf16.size()));
}

std::wstring ToWide(std::u16string_view utf16)
{
    return WideText(utf16).Wide();
}

std::u16string FromWide(std::wstring_view wide)
{
    bool beyondBmp = false;
    for (wchar_t w : wide)
        beyondBmp |= static_cast<std::uint32_t>(w) > 0xFFFF;
    if (!beyondBmp)
        return std::u16string(wide.begin(), wide.end());
    std::u16string out;
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): wchar_t is a 32-bit code point here, not a char
        const auto c = static_cast<std::uint32_t>(w);
        if (c > 0xFFFF && c <= 0x10FFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}
