#include "RecentExpressions.h"

#include "ProfileFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <locale.h>
#include <new>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <wctype.h>

#include <sys/mman.h>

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

bool RecentEntry::Is(std::u16string_view text, std::string_view escaped) const
{
    // Stored bytes that need no decoding are equal exactly when the texts are.
    return m_plain ? m_raw == escaped : Is(text);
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

namespace {

enum EntryFlag : std::uint8_t { kInQuotes = 1, kPlain = 2, kNeedsQuotes = 4, kBreakFollows = 8 };

// A text as an entry of the stored value writes it (without its line feed).
std::string EscapedEntry(std::u16string_view text, bool& needsQuotes)
{
    std::u16string encoded;
    AppendEncoded(encoded, text);
    std::string escaped;
    needsQuotes = false;
    AppendEscaped(escaped, encoded, needsQuotes);
    return escaped;
}

// Where each entry lies in the value and what its bytes are like, in
// chunks that never move: ten million entries are neither copied as the
// list grows nor counted before.
class StoredLines {
public:
    std::size_t Size() const { return m_size; }
    std::uint32_t Offset(std::size_t i) const { return m_offsets[i >> kShift][i & kMask]; }
    std::uint32_t Length(std::size_t i) const { return m_sizes[i >> kShift][i & kMask]; }
    std::uint8_t Flags(std::size_t i) const { return m_flags[i >> kShift][i & kMask]; }
    void Add(const EscapedLine& line)
    {
        if ((m_size & kMask) == 0)
            Grow();
        const std::size_t chunk = m_size >> kShift, at = m_size & kMask;
        m_offsets[chunk][at] = std::uint32_t(line.offset);
        m_sizes[chunk][at] = std::uint32_t(line.size);
        m_flags[chunk][at] =
            std::uint8_t((line.inQuotes ? kInQuotes : 0) | (line.plain ? kPlain : 0) |
                         (line.needsQuotes ? kNeedsQuotes : 0) | (line.breakFollows ? kBreakFollows : 0));
        ++m_size;
    }
    void RemoveLast() { --m_size; }
    void Clear()
    {
        m_offsets.clear();
        m_sizes.clear();
        m_flags.clear();
        m_size = 0;
    }

private:
    // A chunk of offsets or sizes fills one huge page.
    static constexpr std::size_t kShift = 19, kChunk = std::size_t(1) << kShift, kMask = kChunk - 1;
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    template <typename T> using Chunk = std::unique_ptr<T[], Free>;

    // Faulting in fresh memory page by page costs more than splitting the
    // list itself; but a short list must not take a huge page for a few entries.
    template <typename T> static Chunk<T> NewChunk(bool huge)
    {
        constexpr std::size_t bytes = kChunk * sizeof(T);
        huge = huge && bytes % kHugePage == 0;
        void* memory = std::aligned_alloc(huge ? kHugePage : alignof(T), bytes);
        if (!memory)
            throw std::bad_alloc();
        if (huge)
            ::madvise(memory, bytes, MADV_HUGEPAGE);
        return Chunk<T>(static_cast<T*>(memory));
    }
    [[gnu::noinline]] void Grow()
    {
        const std::size_t chunks = m_size >> kShift;
        m_offsets.resize(chunks);
        m_sizes.resize(chunks);
        m_flags.resize(chunks);
        const bool huge = chunks > 0;
        m_offsets.push_back(NewChunk<std::uint32_t>(huge));
        m_sizes.push_back(NewChunk<std::uint32_t>(huge));
        m_flags.push_back(NewChunk<std::uint8_t>(huge));
    }
    std::vector<Chunk<std::uint32_t>> m_offsets, m_sizes;
    std::vector<Chunk<std::uint8_t>> m_flags;
    std::size_t m_size = 0;
};

} // namespace

// The entries as read, a few bytes each, or for a typed value (rare) the
// texts themselves.
struct RecentEntries::Stored {
    std::shared_ptr<const void> keep;
    std::string_view raw;
    StoredLines lines;
    // The entries that are not plain, followed by their line feed and
    // needing no quotes, in order: those between are copied in one piece.
    std::vector<std::uint32_t> special;
    bool typed = false;
    std::vector<RecentEntry> texts;

    std::size_t Count() const { return typed ? texts.size() : lines.Size(); }
    bool Plain(std::size_t i) const { return !typed && (lines.Flags(i) & kPlain); }
    std::string_view Raw(std::size_t i) const { return raw.substr(lines.Offset(i), lines.Length(i)); }
    RecentEntry Entry(std::size_t i) const
    {
        if (typed)
            return texts[i];
        const std::uint8_t f = lines.Flags(i);
        const EscapedLine line{lines.Offset(i),   lines.Length(i),         (f & kInQuotes) != 0,
                               (f & kPlain) != 0, (f & kNeedsQuotes) != 0, (f & kBreakFollows) != 0};
        return RecentEntry(keep, raw, line);
    }
    // How entry i is written, and with its line feed when that follows it in
    // the bytes read; scratch holds it when it had to be computed.
    std::string_view Escaped(std::size_t i, std::string& scratch, bool& needsQuotes) const
    {
        if (Plain(i)) {
            needsQuotes = (lines.Flags(i) & kNeedsQuotes) != 0;
            return Raw(i);
        }
        return Entry(i).Escaped(scratch, needsQuotes);
    }
    std::optional<std::string_view> WithBreak(std::size_t i) const
    {
        if (!Plain(i) || !(lines.Flags(i) & kBreakFollows))
            return std::nullopt;
        return raw.substr(lines.Offset(i), std::size_t(lines.Length(i)) + 2);
    }
};

std::optional<RecentEntries> RecentEntries::Read(std::string_view raw, std::shared_ptr<const void> keep)
{
    // Entries are told by 32-bit offsets; a profile is never that big.
    if (raw.size() > UINT32_MAX)
        return std::nullopt;
    auto stored = std::make_shared<Stored>();
    stored->keep = std::move(keep);
    stored->raw = raw;
    StoredLines& lines = stored->lines;
    std::vector<std::uint32_t>& special = stored->special;
    const bool text = SplitEscapedLines(raw, [&lines, &special](std::span<const EscapedLine> batch) {
        for (const EscapedLine& line : batch) {
            if (!line.plain || !line.breakFollows || line.needsQuotes)
                special.push_back(std::uint32_t(lines.Size()));
            lines.Add(line);
        }
    });
    if (!text)
        return std::nullopt;
    // What follows the last line feed is an entry only when there is something.
    if (lines.Size() > 0 && stored->Entry(lines.Size() - 1).Start(1).empty()) {
        lines.RemoveLast();
        if (!special.empty() && special.back() == lines.Size())
            special.pop_back();
    }
    // A text that starts with '@' goes by the rules for typed values.
    if (lines.Size() > 0 && stored->Entry(0).Start(1) == u"@") {
        const std::optional<std::u16string> whole = UnescapeIniValue(raw);
        if (!whole)
            return std::nullopt;
        stored->typed = true;
        lines.Clear();
        special.clear();
        for (std::u16string& entry : DecodeRecentExpressions(*whole))
            stored->texts.emplace_back(std::move(entry));
    }
    RecentEntries entries;
    entries.m_keptCount = stored->Count();
    if (entries.m_keptCount > 0)
        entries.m_kept.push_back({0, std::uint32_t(entries.m_keptCount)});
    entries.m_stored = std::move(stored);
    return entries;
}

std::optional<RecentEntries> RecentEntries::Read(std::string_view raw, std::shared_ptr<const void> keep,
                                                 const RecentEntries& before)
{
    const std::shared_ptr<const Stored>& stored = before.m_stored;
    // The same bytes in the same place need no comparing.
    if (!stored || (stored->raw.data() != raw.data() && stored->raw != raw) || stored->raw.size() != raw.size())
        return Read(raw, std::move(keep));
    RecentEntries entries;
    entries.m_stored = stored;
    entries.m_keptCount = stored->Count();
    if (entries.m_keptCount > 0)
        entries.m_kept.push_back({0, std::uint32_t(entries.m_keptCount)});
    return entries;
}

bool RecentEntries::AsRead() const
{
    const std::size_t count = m_stored ? m_stored->Count() : 0;
    return m_added.empty() && m_keptCount == count;
}

std::size_t RecentEntries::StoredIndex(std::size_t index) const
{
    for (const Range& range : m_kept) {
        const std::size_t size = range.end - range.begin;
        if (index < size)
            return range.begin + index;
        index -= size;
    }
    return std::size_t(-1);
}

RecentEntry RecentEntries::operator[](std::size_t index) const
{
    if (index < m_keptCount)
        return m_stored->Entry(StoredIndex(index));
    return m_added[index - m_keptCount];
}

std::ptrdiff_t RecentEntries::Find(std::u16string_view text) const
{
    bool needsQuotes = false;
    const std::string escaped = EscapedEntry(text, needsQuotes);
    std::size_t row = 0;
    for (const Range& range : m_kept)
        for (std::size_t i = range.begin; i < range.end; ++i, ++row) {
            // Stored bytes that need no decoding are equal exactly when the texts are.
            const bool same = m_stored->Plain(i) ? m_stored->Raw(i) == escaped : m_stored->Entry(i).Is(text);
            if (same)
                return std::ptrdiff_t(row);
        }
    for (const RecentEntry& entry : m_added) {
        if (entry.Is(text, escaped))
            return std::ptrdiff_t(row);
        ++row;
    }
    return -1;
}

void RecentEntries::Add(std::u16string text)
{
    m_added.emplace_back(std::move(text));
}

void RecentEntries::Remove(std::size_t index)
{
    if (index >= m_keptCount) {
        if (index - m_keptCount < m_added.size())
            m_added.erase(m_added.begin() + std::ptrdiff_t(index - m_keptCount));
        return;
    }
    for (auto range = m_kept.begin(); range != m_kept.end(); ++range) {
        const std::size_t size = range->end - range->begin;
        if (index >= size) {
            index -= size;
            continue;
        }
        const auto at = std::uint32_t(range->begin + index);
        const Range after{at + 1, range->end};
        range->end = at;
        if (after.begin < after.end)
            range = m_kept.insert(range + 1, after) - 1;
        if (range->begin == range->end)
            m_kept.erase(range);
        --m_keptCount;
        return;
    }
}

void RecentEntries::Clear()
{
    // What was read stays: a save can then tell what went without comparing texts.
    m_kept.clear();
    m_keptCount = 0;
    m_added.clear();
}

namespace {

struct Keyed {
    std::string_view escaped;
    std::optional<std::string_view> withBreak; // the same and its line feed, as read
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

// The texts a merge looks up, and where it found them. Long lists are
// scanned against these few: an entry whose length none of them has is not
// hashed at all.
class LookedUp {
public:
    struct Seen {
        bool kept = false, removed = false, added = false, appended = false;
    };
    Seen& Insert(std::string_view key)
    {
        if (key.size() < kShortLengths)
            m_lengths[key.size()] = true;
        else
            m_anyLong = true;
        const auto [at, added] = m_seen.try_emplace(key);
        if (added && m_few.size() <= kFew)
            m_few.emplace_back(key, &at->second);
        return at->second;
    }
    Seen* Find(std::string_view key)
    {
        const bool maybe = key.size() < kShortLengths ? m_lengths[key.size()] : m_anyLong;
        if (!maybe)
            return nullptr;
        // Ten million entries of one length, all looked up: comparing with a
        // few texts costs less than hashing each.
        if (m_few.size() <= kFew) {
            for (const auto& [text, seen] : m_few)
                if (text == key)
                    return seen;
            return nullptr;
        }
        const auto at = m_seen.find(key);
        return at == m_seen.end() ? nullptr : &at->second;
    }
    bool Empty() const { return m_seen.empty(); }

private:
    static constexpr std::size_t kShortLengths = std::size_t(1) << 16;
    static constexpr std::size_t kFew = 8;
    std::unordered_map<std::string_view, Seen, SampledHash> m_seen;
    std::vector<std::pair<std::string_view, Seen*>> m_few; // while there are no more than kFew
    std::vector<bool> m_lengths = std::vector<bool>(kShortLengths, false);
    bool m_anyLong = false;
};

// What a stored value is built from, and what keeps its pieces alive.
struct Kept {
    std::deque<std::string> escaped;
    std::vector<RecentEntries> lists;
};

// Pieces that follow each other in memory are written as one.
void AddPiece(std::vector<std::string_view>& pieces, std::string_view piece)
{
    if (!pieces.empty() && pieces.back().data() + pieces.back().size() == piece.data())
        pieces.back() = std::string_view(pieces.back().data(), pieces.back().size() + piece.size());
    else if (!piece.empty())
        pieces.push_back(piece);
}

// The value that holds the entries given in order, each written once.
class ValueWriter {
public:
    void Add(std::string_view escaped, std::optional<std::string_view> withBreak, bool needsQuotes)
    {
        First(escaped);
        m_quotes = m_quotes || needsQuotes;
        if (withBreak && withBreak->data() == escaped.data()) {
            AddPiece(m_body, *withBreak);
        } else {
            AddPiece(m_body, escaped);
            AddPiece(m_body, "\\n");
        }
    }
    std::vector<std::string_view> Pieces() &&
    {
        if (!m_any)
            return {};
        std::vector<std::string_view> pieces;
        pieces.reserve(m_body.size() + 3);
        if (m_quotes)
            pieces.emplace_back("\"");
        if (m_at)
            pieces.emplace_back("@");
        for (std::string_view piece : m_body)
            AddPiece(pieces, piece);
        if (m_quotes)
            pieces.emplace_back("\"");
        return pieces;
    }

    // Entries as read, each followed by its line feed, none needing quotes.
    void AddRun(std::string_view entries)
    {
        First(entries);
        AddPiece(m_body, entries);
    }

private:
    void First(std::string_view escaped)
    {
        if (m_any)
            return;
        m_any = true;
        // A leading '@' marks a typed value: a text that starts with one gets another.
        m_at = escaped.starts_with('@');
        m_quotes = escaped.starts_with(' ');
    }

    std::vector<std::string_view> m_body;
    bool m_any = false, m_at = false, m_quotes = false;
};

} // namespace

StoredRecentValue StoreRecentEntries(const RecentEntries& onDisk, const RecentEntries& loaded,
                                     const RecentEntries& current)
{
    auto kept = std::make_shared<Kept>();
    kept->lists = {onDisk, loaded, current};
    ValueWriter writer;
    std::string scratch;
    auto own = [&](std::string_view escaped) {
        return escaped.data() == scratch.data() ? std::string_view(kept->escaped.emplace_back(std::move(scratch)))
                                                : escaped;
    };

    const std::shared_ptr<const RecentEntries::Stored>& stored = loaded.m_stored;
    if (stored && onDisk.m_stored == stored && onDisk.AsRead() && loaded.AsRead() && current.m_stored == stored) {
        // The disk holds what was loaded, and the current list is what was
        // loaded less what was removed, then what was added: only the texts
        // of those removed and added are looked up, against the smaller of
        // the kept and the removed entries first and then the larger.
        using Range = RecentEntries::Range;
        const std::size_t count = stored->Count();
        const std::vector<Range>& keptRanges = current.m_kept;
        std::vector<Range> removedRanges;
        std::uint32_t at = 0;
        for (const Range& range : keptRanges) {
            if (range.begin > at)
                removedRanges.push_back({at, range.begin});
            at = range.end;
        }
        if (at < count)
            removedRanges.push_back({at, std::uint32_t(count)});
        const bool fewerRemoved = count - current.m_keptCount <= current.m_keptCount;
        LookedUp looked;
        for (const Range& range : fewerRemoved ? removedRanges : keptRanges)
            for (std::size_t i = range.begin; i < range.end; ++i) {
                bool needsQuotes = false;
                LookedUp::Seen& seen = looked.Insert(own(stored->Escaped(i, scratch, needsQuotes)));
                (fewerRemoved ? seen.removed : seen.kept) = true;
            }
        std::vector<std::string_view> added;
        std::vector<bool> addedNeedsQuotes;
        for (const RecentEntry& entry : current.m_added) {
            bool needsQuotes = false;
            added.push_back(own(entry.Escaped(scratch, needsQuotes)));
            addedNeedsQuotes.push_back(needsQuotes);
            looked.Insert(added.back()).added = true;
        }
        if (!looked.Empty())
            for (const Range& range : fewerRemoved ? keptRanges : removedRanges)
                for (std::size_t i = range.begin; i < range.end; ++i) {
                    bool needsQuotes = false;
                    if (LookedUp::Seen* seen = looked.Find(stored->Escaped(i, scratch, needsQuotes)))
                        (fewerRemoved ? seen->kept : seen->removed) = true;
                }

        auto addEntry = [&](std::size_t i) {
            bool needsQuotes = false;
            const std::string_view escaped = own(stored->Escaped(i, scratch, needsQuotes));
            writer.Add(escaped, stored->WithBreak(i), needsQuotes);
        };
        // A removed entry stays when its text is still in the list.
        auto addRemoved = [&](std::size_t begin, std::size_t end) {
            if (looked.Empty())
                return;
            for (std::size_t i = begin; i < end; ++i) {
                bool needsQuotes = false;
                const LookedUp::Seen* seen = looked.Find(stored->Escaped(i, scratch, needsQuotes));
                if (seen && (seen->kept || seen->added))
                    addEntry(i);
            }
        };
        // Kept entries go as they were read, plain runs of them in one piece.
        auto addKept = [&](std::size_t begin, std::size_t end) {
            if (stored->typed) {
                for (std::size_t i = begin; i < end; ++i)
                    addEntry(i);
                return;
            }
            auto special = std::lower_bound(stored->special.begin(), stored->special.end(), begin);
            for (std::size_t i = begin; i < end;) {
                const std::size_t next = special != stored->special.end() && *special < end ? *special : end;
                if (next > i) {
                    const std::size_t from = stored->lines.Offset(i);
                    writer.AddRun(stored->raw.substr(from, stored->lines.Offset(next - 1) +
                                                               stored->lines.Length(next - 1) + 2 - from));
                    i = next;
                }
                if (i < end) {
                    addEntry(i++);
                    ++special;
                }
            }
        };
        std::size_t from = 0;
        for (const Range& range : keptRanges) {
            addRemoved(from, range.begin);
            addKept(range.begin, range.end);
            from = range.end;
        }
        addRemoved(from, count);
        for (std::size_t a = 0; a < added.size(); ++a) {
            LookedUp::Seen& seen = *looked.Find(added[a]);
            if (!seen.kept && !seen.removed && !seen.appended) {
                seen.appended = true;
                writer.Add(added[a], std::nullopt, addedNeedsQuotes[a]);
            }
        }
    } else {
        auto keyed = [&](const RecentEntries& entries) {
            std::vector<Keyed> out;
            out.reserve(entries.Size());
            for (std::size_t row = 0; row < entries.Size(); ++row) {
                bool needsQuotes = false;
                if (row < entries.m_keptCount) {
                    const std::size_t i = entries.StoredIndex(row);
                    out.push_back({own(entries.m_stored->Escaped(i, scratch, needsQuotes)),
                                   entries.m_stored->WithBreak(i), false});
                } else {
                    const RecentEntry& entry = entries.m_added[row - entries.m_keptCount];
                    out.push_back({own(entry.Escaped(scratch, needsQuotes)), entry.EscapedWithBreak(), false});
                }
                out.back().needsQuotes = needsQuotes;
            }
            return out;
        };
        for (const Keyed& k : MergeKeyed(keyed(onDisk), keyed(loaded), keyed(current)))
            writer.Add(k.escaped, k.withBreak, k.needsQuotes);
    }
    StoredRecentValue value;
    value.pieces = std::move(writer).Pieces();
    if (!value.pieces.empty())
        value.keep = std::move(kept);
    return value;
}
