#include "RecentExpressions.h"

#include <cstddef>
#include <locale.h>
#include <unordered_set>
#include <utility>
#include <wctype.h>

namespace {

constexpr char16_t kLf = u'\n';
constexpr char16_t kCr = u'\r';

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Code points of a UTF-16 text; a lone surrogate stands for itself.
class CodePoints {
public:
    explicit CodePoints(std::u16string_view s) : m_s(s) {}
    bool AtEnd() const { return m_i >= m_s.size(); }
    char32_t Next()
    {
        char16_t c = m_s[m_i++];
        if (IsHigh(c) && m_i < m_s.size() && IsLow(m_s[m_i]))
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (m_s[m_i++] - 0xDC00);
        return c;
    }

private:
    std::u16string_view m_s;
    std::size_t m_i = 0;
};

// Opened once and never freed: the case tables must not follow whatever the
// process's global locale happens to be.
locale_t Utf8Locale()
{
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "en_US.UTF-8"})
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t{}))
                return l;
        return locale_t{};
    }();
    return locale;
}

char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
    // Simple folding leaves the Turkish dotted and dotless i alone; the
    // upper-then-lower round below would send both to 'i'.
    if (c == 0x130 || c == 0x131)
        return c;
    locale_t l = Utf8Locale();
    if (!l || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return c;
    // Upper first, so that final sigma and the other variant lower-case forms
    // land on the same letter.
    wint_t w = static_cast<wint_t>(c);
    return static_cast<char32_t>(towlower_l(towupper_l(w, l), l));
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    CodePoints x(a), y(b);
    while (!x.AtEnd() && !y.AtEnd())
        if (Fold(x.Next()) != Fold(y.Next()))
            return false;
    return x.AtEnd() && y.AtEnd();
}

} // namespace

std::u16string EncodeRecentExpressions(const std::vector<std::u16string>& entries)
{
    std::size_t size = 0;
    for (const std::u16string& entry : entries)
        size += entry.size() + 1;
    std::u16string out;
    out.reserve(size);
    for (const std::u16string& entry : entries) {
        std::u16string_view rest = entry;
        while (!rest.empty()) {
            std::size_t brk = 0;
            while (brk < rest.size() && rest[brk] != kCr && rest[brk] != kLf)
                ++brk;
            if (brk == rest.size())
                brk = std::u16string_view::npos;
            out.append(rest.substr(0, brk));
            if (brk == std::u16string_view::npos)
                break;
            // A bare LF would end the entry on load; as a lone CR it comes
            // back as CR LF, which is the line break the editor uses anyway.
            out += kCr;
            const bool crLf = rest[brk] == kCr && brk + 1 < rest.size() && rest[brk + 1] == kLf;
            rest.remove_prefix(brk + (crLf ? 2 : 1));
        }
        out += kLf;
    }
    return out;
}

std::vector<std::u16string> DecodeRecentExpressions(std::u16string_view text)
{
    std::vector<std::u16string> entries;
    while (!text.empty()) {
        const std::size_t lf = text.find(kLf);
        const std::u16string_view entry = text.substr(0, lf);
        // An entry holds no LF, so every CR in it is a lone one.
        if (entry.find(kCr) == std::u16string_view::npos) {
            entries.emplace_back(entry);
        } else {
            std::u16string mended;
            mended.reserve(entry.size() + 8);
            for (char16_t c : entry) {
                mended += c;
                if (c == kCr)
                    mended += kLf;
            }
            entries.push_back(std::move(mended));
        }
        if (lf == std::u16string_view::npos)
            break;
        text.remove_prefix(lf + 1);
    }
    return entries;
}

int FindEntryIgnoringCase(const std::vector<std::u16string>& entries, std::u16string_view text)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (EqualIgnoringCase(entries[i], text))
            return static_cast<int>(i);
    return -1;
}

int FindEntry(const std::vector<std::u16string>& entries, std::u16string_view text)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::u16string> MergeRecentExpressions(const std::vector<std::u16string>& onDisk,
                                                   const std::vector<std::u16string>& loaded,
                                                   const std::vector<std::u16string>& current)
{
    using Set = std::unordered_set<std::u16string_view>;
    const Set before(loaded.begin(), loaded.end());
    const Set now(current.begin(), current.end());
    std::vector<std::u16string> merged;
    merged.reserve(onDisk.size() + current.size());
    for (const std::u16string& entry : onDisk)
        if (now.contains(entry) || !before.contains(entry))
            merged.push_back(entry);
    Set present(merged.begin(), merged.end());
    for (const std::u16string& entry : current)
        if (!before.contains(entry) && present.insert(entry).second)
            merged.push_back(entry);
    return merged;
}
