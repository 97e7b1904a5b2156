#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A UTF-16 text as the engine's wchar_t sees it. Where wchar_t is 32 bits,
// surrogate pairs become one character and engine offsets are mapped back to
// UTF-16 offsets; a lone surrogate stays one character of its own.
class WideText {
public:
    explicit WideText(std::u16string_view utf16);

    const std::wstring& Wide() const { return m_wide; }
    // UTF-16 offset of the engine offset i (0 <= i <= Wide().size()).
    std::int32_t ToUtf16(std::size_t i) const
    {
        return static_cast<std::int32_t>(m_utf16Offsets.empty() ? i : m_utf16Offsets[i]);
    }

private:
    std::wstring m_wide;
    std::vector<std::uint32_t> m_utf16Offsets; // empty when the map is the identity
};

std::wstring ToWide(std::u16string_view utf16);
// Back from the engine's characters: code points above U+FFFF become surrogate pairs.
std::u16string FromWide(std::wstring_view wide);
