#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The recent-expressions list as one stored string: every entry followed by a
// line feed. A CR LF inside an entry is stored as a lone CR and turned back on
// load, so a multi-line entry stays one entry. A NUL inside an entry is kept
// as is, and read back whole.
std::u16string EncodeRecentExpressions(const std::vector<std::u16string>& entries);
std::vector<std::u16string> DecodeRecentExpressions(std::u16string_view text);

// Index of the entry equal to text with case ignored (Unicode simple case
// folding, by code point), or -1.
int FindEntryIgnoringCase(const std::vector<std::u16string>& entries, std::u16string_view text);

// Index of the entry equal to text in every code unit, or -1: in a pattern,
// case changes the meaning.
int FindEntry(const std::vector<std::u16string>& entries, std::u16string_view text);

// What this copy changed, applied to the list another copy may have stored
// meanwhile: entries it added are appended when absent, entries it removed
// go, and everything else on disk keeps its order.
std::vector<std::u16string> MergeRecentExpressions(const std::vector<std::u16string>& onDisk,
                                                   const std::vector<std::u16string>& loaded,
                                                   const std::vector<std::u16string>& current);

// One entry of the list: either a stretch of the value read from the
// profile, decoded only when asked (it may be a gigabyte), or a text.
class RecentEntry {
public:
    RecentEntry() = default;
    explicit RecentEntry(std::u16string text);
    // A stretch of the escaped value raw (split by SplitEscapedLines), kept
    // alive by keep.
    RecentEntry(std::shared_ptr<const void> keep, std::string_view raw, const struct EscapedLine& line);

    // The whole entry (line breaks CR LF).
    std::u16string Text() const;
    // Its first code units, at most limit of them.
    std::u16string Start(std::size_t limit) const;
    bool Is(std::u16string_view text) const;
    // The entry as UTF-8 without decoding, when it is stored as such.
    std::optional<std::string_view> Utf8() const;
    // The same, given text as Escaped would write it.
    bool Is(std::u16string_view text, std::string_view escaped) const;

    // How the entry is written in the stored value (without the line feed
    // that ends it), computed into scratch unless the bytes are at hand.
    std::string_view Escaped(std::string& scratch, bool& needsQuotes) const;
    // The same followed by its line feed, when they lie together in the bytes read.
    std::optional<std::string_view> EscapedWithBreak() const;

private:
    const std::u16string* OwnText() const;

    // The stored bytes, or the text the entry was made from.
    std::shared_ptr<const void> m_keep;
    std::string_view m_raw;
    bool m_isText = false;
    bool m_inQuotes = false;
    bool m_plain = false;
    bool m_needsQuotes = false;
    bool m_breakFollows = false;
};

// MergeRecentExpressions on entries, and the merged list as the escaped
// value to store: pieces pointing into the entries and into keep. Lists that
// share what they read are merged by that, without hashing what they share.
struct StoredRecentValue {
    std::vector<std::string_view> pieces;
    std::shared_ptr<const void> keep;
};
class RecentEntries;
StoredRecentValue StoreRecentEntries(const RecentEntries& onDisk, const RecentEntries& loaded,
                                     const RecentEntries& current);

// A recent list: the entries read from the profile, a few bytes each and
// decoded only when asked, less those removed since, then those added.
// Copies share what was read.
class RecentEntries {
public:
    RecentEntries() = default;
    // The entries of the stored value raw (escaped, as in the profile), whose
    // bytes keep holds; nothing when it is not a text. Nothing is decoded but
    // what it takes to split it.
    static std::optional<RecentEntries> Read(std::string_view raw, std::shared_ptr<const void> keep);
    // The same; when raw holds the very bytes before was read from, before's
    // reading is shared instead of done again.
    static std::optional<RecentEntries> Read(std::string_view raw, std::shared_ptr<const void> keep,
                                             const RecentEntries& before);

    std::size_t Size() const { return m_keptCount + m_added.size(); }
    bool Empty() const { return Size() == 0; }
    RecentEntry operator[](std::size_t index) const;
    // Index of the entry equal to text in every code unit, or -1.
    std::ptrdiff_t Find(std::u16string_view text) const;

    void Add(std::u16string text);
    void Remove(std::size_t index);
    void Clear();

private:
    struct Stored;
    // A run of the stored entries, by their index there.
    struct Range {
        std::uint32_t begin, end;
    };
    std::size_t StoredIndex(std::size_t index) const;
    bool AsRead() const;

    std::shared_ptr<const Stored> m_stored;
    std::vector<Range> m_kept; // in order
    std::size_t m_keptCount = 0;
    std::vector<RecentEntry> m_added;

    friend StoredRecentValue StoreRecentEntries(const RecentEntries&, const RecentEntries&, const RecentEntries&);
};
