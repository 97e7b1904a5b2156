#include "RecentExpressions.h"

#include "ProfileFile.h"

#include <cstddef>
#include <deque>
#include <locale.h>
#include <unordered_map>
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

// An entry as stored, without the line feed that ends it.
void AppendEncoded(std::u16string& out, std::u16string_view entry)
{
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
}

// A stored entry holds no LF, so every CR in it is a lone one.
void MendLineBreaks(std::u16string& entry)
{
    if (entry.find(kCr) == std::u16string::npos)
        return;
    std::u16string mended;
    mended.reserve(entry.size() + 8);
    for (char16_t c : entry) {
        mended += c;
        if (c == kCr)
            mended += kLf;
    }
    entry = std::move(mended);
}

// Cheap on an entry of a gigabyte: a sample of it stands for the whole.
struct SampledHash {
    std::size_t operator()(std::string_view s) const
    {
        constexpr std::size_t kWhole = 256;
        const std::hash<std::string_view> hash;
        if (s.size() <= kWhole)
            return hash(s);
        std::size_t h = hash(s.substr(0, kWhole / 2)) ^ (hash(s.substr(s.size() - kWhole / 2)) * 31) ^ s.size();
        const std::size_t step = s.size() / 16;
        for (std::size_t i = 0; i < s.size(); i += step)
            h = h * 131 + static_cast<unsigned char>(s[i]);
        return h;
    }
};

} // namespace

std::u16string EncodeRecentExpressions(const std::vector<std::u16string>& entries)
{
    std::size_t size = 0;
    for (const std::u16string& entry : entries)
        size += entry.size() + 1;
    std::u16string out;
    out.reserve(size);
    for (const std::u16string& entry : entries) {
        AppendEncoded(out, entry);
        out += kLf;
    }
    return out;
}

std::vector<std::u16string> DecodeRecentExpressions(std::u16string_view text)
{
    std::vector<std::u16string> entries;
    while (!text.empty()) {
        const std::size_t lf = text.find(kLf);
        MendLineBreaks(entries.emplace_back(text.substr(0, lf)));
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

RecentEntry::RecentEntry(std::u16string text)
    : m_keep(std::make_shared<const std::u16string>(std::move(text))), m_isText(true)
{}

const std::u16string* RecentEntry::OwnText() const
{
    return m_isText ? static_cast<const std::u16string*>(m_keep.get()) : nullptr;
}

RecentEntry::RecentEntry(std::shared_ptr<const void> keep, std::string_view raw, const EscapedLine& line)
    : m_keep(std::move(keep)), m_raw(raw.substr(line.offset, line.size)), m_inQuotes(line.inQuotes),
      m_plain(line.plain), m_needsQuotes(line.needsQuotes), m_breakFollows(line.breakFollows)
{}

std::u16string RecentEntry::Start(std::size_t limit) const
{
    if (const std::u16string* text = OwnText())
        return text->substr(0, limit);
    std::u16string out;
    out.reserve(std::min(limit, m_raw.size()));
    UnescapeState state{m_inQuotes, false, 0};
    UnescapeStretch(m_raw, state, out, limit);
    if (!m_plain)
        MendLineBreaks(out);
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

std::u16string RecentEntry::Text() const
{
    const std::u16string* text = OwnText();
    return text ? *text : Start(std::u16string::npos);
}

bool RecentEntry::Is(std::u16string_view text) const
{
    if (const std::u16string* own = OwnText())
        return *own == text;
    return Start(text.size() + 1) == text;
}

std::shared_ptr<const void> RecentEntry::Owner() const
{
    return m_keep;
}

bool RecentEntry::SameAs(const RecentEntry& other) const
{
    return !m_isText && !other.m_isText && m_raw.data() == other.m_raw.data() && m_raw.size() == other.m_raw.size();
}

bool RecentEntry::Is(std::u16string_view text, std::string_view escaped) const
{
    // Stored bytes that need no decoding are equal exactly when the texts are.
    return m_plain ? m_raw == escaped : Is(text);
}

int FindRecentEntry(const std::vector<RecentEntry>& entries, std::u16string_view text)
{
    std::u16string encoded;
    AppendEncoded(encoded, text);
    std::string escaped;
    bool needsQuotes = false;
    AppendEscaped(escaped, encoded, needsQuotes);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Is(text, escaped))
            return static_cast<int>(i);
    return -1;
}

std::string_view RecentEntry::Escaped(std::string& scratch, bool& needsQuotes) const
{
    if (m_plain) {
        needsQuotes = m_needsQuotes;
        return m_raw;
    }
    std::u16string encoded;
    const std::u16string* text = OwnText();
    AppendEncoded(encoded, text ? std::u16string_view(*text) : std::u16string_view(Text()));
    scratch.clear();
    needsQuotes = false;
    AppendEscaped(scratch, encoded, needsQuotes);
    return scratch;
}

std::optional<std::string_view> RecentEntry::Utf8() const
{
    if (!m_plain)
        return std::nullopt;
    return m_raw;
}

std::optional<std::string_view> RecentEntry::EscapedWithBreak() const
{
    if (!m_plain || !m_breakFollows)
        return std::nullopt;
    return std::string_view(m_raw.data(), m_raw.size() + 2);
}

std::optional<std::vector<RecentEntry>> ReadRecentEntries(std::string_view raw, const std::shared_ptr<const void>& keep)
{
    const std::optional<std::vector<EscapedLine>> lines = SplitEscapedLines(raw);
    if (!lines)
        return std::nullopt;
    std::vector<RecentEntry> entries;
    entries.reserve(lines->size());
    for (const EscapedLine& line : *lines)
        entries.emplace_back(keep, raw, line);
    // What follows the last line feed is an entry only when there is something.
    if (!entries.empty() && entries.back().Start(1).empty())
        entries.pop_back();
    // A text that starts with '@' goes by the rules for typed values.
    if (!entries.empty() && entries.front().Start(1) == u"@") {
        const std::optional<std::u16string> text = UnescapeIniValue(raw);
        if (!text)
            return std::nullopt;
        entries.clear();
        for (std::u16string& entry : DecodeRecentExpressions(*text))
            entries.emplace_back(std::move(entry));
    }
    return entries;
}

namespace {

struct Keyed {
    const RecentEntry* entry;
    std::string_view escaped;
    bool needsQuotes;
};

// Entries are told apart by how they are written, which is one to one with
// their text.
using KeySet = std::unordered_set<std::string_view, SampledHash>;

KeySet SetOf(const std::vector<Keyed>& entries)
{
    KeySet set;
    set.reserve(entries.size());
    for (const Keyed& k : entries)
        set.insert(k.escaped);
    return set;
}

// The general merge: what was loaded, what is on disk and what is current
// may each hold anything.
std::vector<Keyed> MergeKeyed(const std::vector<Keyed>& disk, const std::vector<Keyed>& loaded,
                              const std::vector<Keyed>& now)
{
    const KeySet before = SetOf(loaded);
    const KeySet nowSet = SetOf(now);
    std::vector<Keyed> merged;
    merged.reserve(disk.size() + now.size());
    for (const Keyed& k : disk)
        if (nowSet.contains(k.escaped) || !before.contains(k.escaped))
            merged.push_back(k);
    KeySet present = SetOf(merged);
    for (const Keyed& k : now)
        if (!before.contains(k.escaped) && present.insert(k.escaped).second)
            merged.push_back(k);
    return merged;
}

// The same merge when the disk still holds the very entries that were
// loaded, which is how a save nearly always finds it. The current list is
// then mostly those same entries in their order, found by identity; only
// the entries removed and the ones added are looked up by their text, and
// only the entries of a length one of those has are hashed at all.
std::vector<Keyed> MergeWithUnchangedDisk(const std::vector<Keyed>& loaded, const std::vector<Keyed>& now)
{
    std::vector<bool> kept(loaded.size(), false);
    std::vector<const Keyed*> removed, added;
    std::size_t j = 0;
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        if (j < now.size() && now[j].entry->SameAs(*loaded[i].entry))
            kept[i] = true, ++j;
        else
            removed.push_back(&loaded[i]);
    }
    for (; j < now.size(); ++j)
        added.push_back(&now[j]);

    struct Seen {
        bool inLoaded = false, inNow = false, appended = false;
    };
    std::unordered_map<std::string_view, Seen, SampledHash> looked;
    constexpr std::size_t kShortLengths = std::size_t(1) << 16;
    std::vector<bool> lengths(kShortLengths, false);
    bool anyLong = false;
    looked.reserve(removed.size() + added.size());
    for (const std::vector<const Keyed*>* side : {&removed, &added})
        for (const Keyed* k : *side) {
            looked.try_emplace(k->escaped);
            if (k->escaped.size() < kShortLengths)
                lengths[k->escaped.size()] = true;
            else
                anyLong = true;
        }
    auto find = [&](std::string_view key) -> Seen* {
        const bool maybe = key.size() < kShortLengths ? lengths[key.size()] : anyLong;
        if (!maybe)
            return nullptr;
        const auto at = looked.find(key);
        return at == looked.end() ? nullptr : &at->second;
    };
    if (!looked.empty()) {
        for (std::size_t i = 0; i < loaded.size(); ++i)
            if (Seen* seen = find(loaded[i].escaped)) {
                seen->inLoaded = true;
                seen->inNow = seen->inNow || kept[i];
            }
        for (const Keyed* k : added)
            looked[k->escaped].inNow = true;
    }
    std::vector<Keyed> merged;
    merged.reserve(loaded.size() + added.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        if (kept[i] || looked[loaded[i].escaped].inNow)
            merged.push_back(loaded[i]);
    for (const Keyed* k : added) {
        Seen& seen = looked[k->escaped];
        if (!seen.inLoaded && !seen.appended) {
            seen.appended = true;
            merged.push_back(*k);
        }
    }
    return merged;
}

// Written alike, entry by entry: the disk holds what was loaded, read
// again or saved again since by a copy that changed nothing of it.
bool SameEntries(const std::vector<Keyed>& a, const std::vector<Keyed>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].escaped != b[i].escaped)
            return false;
    return true;
}

} // namespace

StoredRecentValue StoreRecentEntries(const std::vector<RecentEntry>& onDisk, const std::vector<RecentEntry>& loaded,
                                     const std::vector<RecentEntry>& current)
{
    struct Kept {
        std::deque<std::string> escaped;
        std::vector<std::shared_ptr<const void>> owners; // of the entries' bytes
    };
    auto kept = std::make_shared<Kept>();
    auto keyed = [&](const std::vector<RecentEntry>& entries) {
        std::vector<Keyed> out;
        out.reserve(entries.size());
        std::string scratch;
        for (const RecentEntry& entry : entries) {
            bool needsQuotes = false;
            std::string_view escaped = entry.Escaped(scratch, needsQuotes);
            if (escaped.data() == scratch.data())
                escaped = kept->escaped.emplace_back(std::move(scratch));
            out.push_back({&entry, escaped, needsQuotes});
        }
        return out;
    };
    const std::vector<Keyed> disk = keyed(onDisk);
    const std::vector<Keyed> before = keyed(loaded);
    const std::vector<Keyed> now = keyed(current);
    const std::vector<Keyed> merged =
        SameEntries(disk, before) ? MergeWithUnchangedDisk(before, now) : MergeKeyed(disk, before, now);

    StoredRecentValue value;
    if (merged.empty())
        return value;
    bool quotes = false;
    for (const Keyed& k : merged)
        quotes = quotes || k.needsQuotes;
    // A leading '@' marks a typed value: a text that starts with one gets another.
    const bool at = merged.front().escaped.starts_with('@');
    quotes = quotes || merged.front().escaped.starts_with(' ');
    auto add = [&](std::string_view piece) {
        std::vector<std::string_view>& pieces = value.pieces;
        if (!pieces.empty() && pieces.back().data() + pieces.back().size() == piece.data())
            pieces.back() = std::string_view(pieces.back().data(), pieces.back().size() + piece.size());
        else if (!piece.empty())
            pieces.push_back(piece);
    };
    if (quotes)
        add("\"");
    if (at)
        add("@");
    for (const Keyed& k : merged) {
        const std::optional<std::string_view> withBreak = k.entry->EscapedWithBreak();
        if (withBreak && withBreak->data() == k.escaped.data()) {
            add(*withBreak);
        } else {
            add(k.escaped);
            add("\\n");
        }
        // Entries read together share one owner: it is kept once, not once each.
        if (std::shared_ptr<const void> owner = k.entry->Owner(); kept->owners.empty() || kept->owners.back() != owner)
            kept->owners.push_back(std::move(owner));
    }
    if (quotes)
        add("\"");
    value.keep = std::move(kept);
    return value;
}
