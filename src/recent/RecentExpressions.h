#pragma once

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
    // The same stretch of the same stored bytes: the entry itself, or a copy of it.
    bool SameAs(const RecentEntry& other) const;
    // What keeps the entry's bytes alive.
    std::shared_ptr<const void> Owner() const;

    // How the entry is written in the stored value (without the line feed
    // that ends it), computed into scratch unless the bytes are at hand.
    std::string_view Escaped(std::string& scratch, bool& needsQuotes) const;
    // The same followed by its line feed, when they lie together in the bytes read.
    std::optional<std::string_view> EscapedWithBreak() const;

private:
    const std::u16string* OwnText() const;

    // The stored bytes, or the text the entry was made from. Lists of
    // millions of entries are copied and freed: one owner each, not two.
    std::shared_ptr<const void> m_keep;
    std::string_view m_raw;
    bool m_isText = false;
    bool m_inQuotes = false;
    bool m_plain = false;
    bool m_needsQuotes = false;
    bool m_breakFollows = false;
};

// Index of the entry equal to text in every code unit, or -1.
int FindRecentEntry(const std::vector<RecentEntry>& entries, std::u16string_view text);

// The entries of the stored value raw (escaped, as in the profile); nothing
// when it is not a text. Nothing is decoded but what it takes to split it.
std::optional<std::vector<RecentEntry>> ReadRecentEntries(std::string_view raw,
                                                          const std::shared_ptr<const void>& keep);

// MergeRecentExpressions on entries, and the merged list as the escaped
// value to store: pieces pointing into the entries and into keep.
struct StoredRecentValue {
    std::vector<std::string_view> pieces;
    std::shared_ptr<const void> keep;
};
StoredRecentValue StoreRecentEntries(const std::vector<RecentEntry>& onDisk, const std::vector<RecentEntry>& loaded,
                                     const std::vector<RecentEntry>& current);
