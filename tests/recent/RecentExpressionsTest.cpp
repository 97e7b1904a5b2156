/*
 * Tests the recent-expressions store: encoding a list of UTF-16 entries into newline-terminated
 * text and decoding it, exact and case-folded lookup, and the three-way merge of the on-disk,
 * loaded and current lists. Later tests check RecentEntries, which reads entries from stored INI
 * bytes and writes them back. Its results must match the whole-value path: UnescapeIniValue then
 * DecodeRecentExpressions, and EncodeRecentExpressions then EscapeIniValue. The random rounds use
 * fixed seeds, so every run replays the same inputs.
 */
#include "recent/RecentExpressions.h"
#include "recent/ProfileFile.h"

#include <algorithm>
#include <clocale>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::u16string>;

TEST(RecentCodec, RoundTripKeepsEveryEntryAndMendsLineBreaksToCrLf)
{
    // A high surrogate with no low surrogate after it; the last case expects it to pass through
    // encoding and decoding unchanged.
    const std::u16string loneHigh(1, char16_t(0xD83D));
    // Every entry is written followed by an LF. Per these cases, a line break inside an entry (CR,
    // LF or CR LF) is written as a lone CR and read back as CR LF. So "a\nb" becomes "a\rb\n" and
    // reloads as "a\r\nb", and "\r\r\n" holds two breaks and reloads as "\r\n\r\n".
    struct Case {
        Entries entries;
        std::u16string encoded;
        Entries reloaded;
    } cases[] = {
        {{}, u"", {}},
        {{u""}, u"\n", {u""}},
        {{u"", u""}, u"\n\n", {u"", u""}},
        {{u"a", u""}, u"a\n\n", {u"a", u""}},
        {{u"", u"a"}, u"\na\n", {u"", u"a"}},
        {{u"\r"}, u"\r\n", {u"\r\n"}},
        {{u"\r\n"}, u"\r\n", {u"\r\n"}},
        {{u"\n"}, u"\r\n", {u"\r\n"}},
        {{u"a\r\nb"}, u"a\rb\n", {u"a\r\nb"}},
        {{u"a\nb"}, u"a\rb\n", {u"a\r\nb"}},
        {{u"a\rb"}, u"a\rb\n", {u"a\r\nb"}},
        {{u"\r\r\n"}, u"\r\r\n", {u"\r\n\r\n"}},
        {{u"(a|b)\r\n\\d+\r\n", u"x"}, u"(a|b)\r\\d+\r\nx\n", {u"(a|b)\r\n\\d+\r\n", u"x"}},
        {{u"\ta\t", u" "}, u"\ta\t\n \n", {u"\ta\t", u" "}},
        {{u"Ærø", u"é|Σ.*ς"}, u"Ærø\né|Σ.*ς\n", {u"Ærø", u"é|Σ.*ς"}},
        {{u"😀+", loneHigh}, u"😀+\n" + loneHigh + u"\n", {u"😀+", loneHigh}},
    };
    // Each case checks the exact encoding, the decoded list, and that re-encoding the decoded list
    // gives the same text, so mended entries stay fixed.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.entries));
        std::u16string encoded = EncodeRecentExpressions(c.entries);
        EXPECT_EQ(encoded, c.encoded);
        Entries reloaded = DecodeRecentExpressions(encoded);
        EXPECT_EQ(reloaded, c.reloaded);
        // Once mended, a list is stable across further saves.
        EXPECT_EQ(EncodeRecentExpressions(reloaded), c.encoded);
    }
}

TEST(RecentCodec, DecodesTextWrittenWithoutTheCrMendAndKeepsNul)
{
    using namespace std::string_literals;
    // Text after the last LF still forms an entry, as in "abc". Empty text gives no entries, and a
    // NUL is an ordinary code unit.
    struct Case {
        std::u16string text;
        Entries entries;
    } cases[] = {
        {u"", {}},
        {u"abc", {u"abc"}},
        {u"a\n", {u"a"}},
        {u"a\n\nb", {u"a", u"", u"b"}},
        {u"\n", {u""}},
        {u"\n\n", {u"", u""}},
        {u"a\nb\n", {u"a", u"b"}},
        // Before the mend a CR LF inside an entry split it in two.
        {u"a\r\nb\n", {u"a\r\n", u"b"}},
        // Stored by the earlier rule, which stopped reading at a NUL: read whole.
        {u"a\nb\0c\n"s, {u"a", u"b\0c"s}},
        {u"ab\0"s, {u"ab\0"s}},
        {u"a\n\0\n"s, {u"a", u"\0"s}},
        {u"\0a\nz\n"s, {u"\0a"s, u"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(DecodeRecentExpressions(c.text), c.entries);
    }
}

TEST(RecentCodec, NulInsideAnEntryRoundTrips)
{
    using namespace std::string_literals;
    // The s suffix keeps embedded NULs in the string length; a plain literal would stop at the
    // first NUL.
    const Entries entries = {u"ab\0cd"s, u"\0"s, u"x\r\n\0"s, u"last"};
    EXPECT_EQ(DecodeRecentExpressions(EncodeRecentExpressions(entries)), entries);
}

TEST(RecentFind, AnEntryEqualInEveryCodeUnitOnly)
{
    // In a pattern, case changes the meaning.
    const Entries entries = {u"\\d+", u"[a-z]", u"\\b", u"Straße", u""};
    // FindEntry returns the index of an exact code-unit match or -1, so an empty text finds the
    // empty entry at index 4.
    struct Case {
        std::u16string text;
        int index;
    } cases[] = {
        {u"\\d+", 0},   {u"\\D+", -1},    {u"[a-z]", 1},   {u"[A-Z]", -1}, {u"\\b", 2}, {u"\\B", -1},
        {u"Straße", 3}, {u"STRASSE", -1}, {u"straße", -1}, {u"", 4},       {u" ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(FindEntry(entries, c.text), c.index);
    }
}

TEST(RecentMerge, AddedAppendedRemovedGoneTheRestKeptInOrder)
{
    // Per these cases the result is the on-disk order, minus the entries that were in loaded but
    // are gone from current. Entries in current that were not in loaded are then appended if the
    // disk list lacks them. For example, disk {s,t,b1}, loaded {s,t} and current {t} drop s and
    // give {t,b1}.
    struct Case {
        const char* name;
        Entries onDisk, loaded, current, merged;
    } cases[] = {
        {"nobody else wrote", {u"s"}, {u"s"}, {u"s", u"a"}, {u"s", u"a"}},
        {"the other's additions stay", {u"s", u"b1", u"b2"}, {u"s"}, {u"s", u"a1"}, {u"s", u"b1", u"b2", u"a1"}},
        {"unchanged copy wipes nothing", {u"s", u"b1"}, {u"s"}, {u"s"}, {u"s", u"b1"}},
        {"removed here goes", {u"s", u"t", u"b1"}, {u"s", u"t"}, {u"t"}, {u"t", u"b1"}},
        {"cleared here", {u"s", u"b1"}, {u"s"}, {}, {u"b1"}},
        {"added here and there", {u"s", u"x"}, {u"s"}, {u"s", u"x", u"y"}, {u"s", u"x", u"y"}},
        {"removed there, kept here", {u"b"}, {u"s", u"b"}, {u"s", u"b"}, {u"b"}},
        {"removed, then added again", {u"s"}, {u"s"}, {u"s"}, {u"s"}},
        {"case is a difference", {u"A"}, {}, {u"a"}, {u"A", u"a"}},
        {"cleared there", {}, {u"s"}, {u"s", u"a"}, {u"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MergeRecentExpressions(c.onDisk, c.loaded, c.current), c.merged);
    }
}

TEST(RecentFind, ComparesWholeStringsUnderSimpleCaseFolding)
{
    // The global C locale knows no letters beyond ASCII; the lookup must not
    // depend on it.
    std::setlocale(LC_ALL, "C");

    // The cases expect simple case folding only. Capital sharp s matches ß, but STRASSE does not,
    // since that needs full folding. Final sigma matches σ, the Kelvin sign matches K, and the
    // surrogate pair 𐐨 matches 𐐀. Dotted İ and dotless ı do not match i, and an accent still
    // counts: CAFE misses CAFÉ.
    const Entries entries = {u"abc", u"", u"CAFÉ", u"ΣΟΦΟΣ", u"straße", u"𐐀x", u"Kelvin", u"i"};
    struct Case {
        std::u16string text;
        int index;
    } cases[] = {
        {u"abc", 0},      {u"ABC", 0},   {u"aBc", 0},         {u"ab", -1},    {u"abcd", -1},
        {u"", 1},         {u" ", -1},    {u"café", 2},        {u"CAFE", -1},  {u"σοφοσ", 3},
        {u"σοφος", 3},    {u"ςΟΦΟσ", 3}, {u"STRAßE", 4},      {u"STRAẞE", 4}, {u"STRASSE", -1},
        {u"strasse", -1}, {u"𐐨X", 5},    {u"\u212Aelvin", 6}, // Kelvin sign
        {u"I", 7},        {u"İ", -1},    {u"ı", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(FindEntryIgnoringCase(entries, c.text), c.index);
    }
}

TEST(RecentFind, ReturnsTheFirstOfSeveralMatchesAndMinusOneForNoEntries)
{
    // The first matching index wins. An empty list gives -1, and an empty text matches only an
    // empty entry.
    EXPECT_EQ(FindEntryIgnoringCase({u"x", u"X", u"y"}, u"X"), 0);
    EXPECT_EQ(FindEntryIgnoringCase({u"y", u"x", u"X"}, u"x"), 1);
    EXPECT_EQ(FindEntryIgnoringCase({}, u""), -1);
    EXPECT_EQ(FindEntryIgnoringCase({u"a"}, u""), -1);
}

} // namespace

namespace {

// Collects each entry's Text() in order, so an entry list can be compared with a plain vector.
std::vector<std::u16string> Texts(const RecentEntries& entries)
{
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < entries.Size(); ++i)
        texts.push_back(entries[i].Text());
    return texts;
}

std::string Joined(const StoredRecentValue& value)
{
    // The pieces are string_views, so the stored value may point into buffers it does not own;
    // they are concatenated here for comparison.
    std::string out;
    for (std::string_view piece : value.pieces)
        out += piece;
    return out;
}

// Stored values as this program, the settings class or a hand writes them.
const std::vector<std::string> kStoredValues = {
    "",
    "abc\\n",
    "abc",
    "a\\nb\\n\\nc\\n",
    "\\n",
    "  lead\\ntrail  ",
    "x\\n  \\t",
    "\"q;uoted, = \\\"x\\\"\\n\"  ",
    "\"a\nb\"\\nc\\n",
    "\\x41\\x0a\\101\\12b\\n",
    "\\0\\x31\\n",
    "line\\rnext\\r\\n",
    "caf\xc3\xa9 \xf0\x9f\x98\x80\\n",
    "bad \xff\xc3 utf\\n",
    "tab\there\\n",
    "con\\\ntinued\\n",
    "@@at\\nnext\\n",
    "@String(x)",
    "\"@@q\\n\"",
    "a,b",
    "\"a\",b",
    "\\q\\x\\n",
};

} // namespace

TEST(RecentEntries, ReadLazilyEqualsReadingTheWholeValue)
{
    // For each value, Read must fail exactly when unescaping the whole value fails. Otherwise it
    // must give the same entries, and Start(limit) must give each entry's first limit code units.
    // Limits beyond the length are clipped, as substr does.
    for (const std::string& raw : kStoredValues) {
        SCOPED_TRACE(raw);
        // The bytes go to Read both as a view and as a shared pointer; keep owns the buffer the
        // view refers to.
        const auto keep = std::make_shared<const std::string>(raw);
        const std::optional<std::u16string> whole = UnescapeIniValue(*keep);
        const std::optional<RecentEntries> entries = RecentEntries::Read(*keep, keep);
        ASSERT_EQ(entries.has_value(), whole.has_value());
        if (!whole)
            continue;
        const std::vector<std::u16string> expected = DecodeRecentExpressions(*whole);
        EXPECT_EQ(Texts(*entries), expected);
        for (std::size_t i = 0; i < expected.size(); ++i)
            for (std::size_t limit : {0, 1, 2, 3, 5})
                EXPECT_EQ((*entries)[i].Start(limit), expected[i].substr(0, limit));
        // Written back as they were read: what the whole value's escaping gives.
        EXPECT_EQ(Joined(StoreRecentEntries(*entries, *entries, *entries)),
                  EscapeIniValue(EncodeRecentExpressions(expected)));
    }
}

TEST(RecentEntries, RandomValuesReadAndWriteAsTheWholeValueDoes)
{
    std::mt19937 random(15);
    // The alphabet mixes escape characters, quotes, separators, a raw LF and CR, UTF-8 for é and
    // the lone byte 0xff. Random values therefore hit both failed and successful unescaping.
    const std::string alphabet = "ab \t\\\"nrx0179,;=@\n\r\xc3\xa9\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string raw;
        // Lengths run from 0 to 23, so the empty value is included.
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i)
            raw += alphabet[random() % alphabet.size()];
        SCOPED_TRACE(raw);
        const auto keep = std::make_shared<const std::string>(raw);
        const std::optional<std::u16string> whole = UnescapeIniValue(raw);
        const auto entries = RecentEntries::Read(*keep, keep);
        ASSERT_EQ(entries.has_value(), whole.has_value());
        if (!whole)
            continue;
        const std::vector<std::u16string> expected = DecodeRecentExpressions(*whole);
        ASSERT_EQ(Texts(*entries), expected);
        ASSERT_EQ(Joined(StoreRecentEntries(*entries, *entries, *entries)),
                  EscapeIniValue(EncodeRecentExpressions(expected)));
    }
}

TEST(RecentEntries, AnUnchangedListIsWrittenAsTheBytesReadAndMergesLikeTexts)
{
    // Hundreds of megabytes are written back from where they were read.
    const auto keep = std::make_shared<const std::string>(std::string(100'000, 'h') + "\\nsecond\\n");
    const auto entries = *RecentEntries::Read(*keep, keep);
    const StoredRecentValue same = StoreRecentEntries(entries, entries, entries);
    // An unchanged list is stored as one piece whose data pointer is the read buffer itself. The
    // 100,000-byte entry is written back without being copied.
    ASSERT_EQ(same.pieces.size(), 1U);
    EXPECT_EQ(same.pieces[0].data(), keep->data());
    EXPECT_EQ(same.pieces[0], *keep);

    // The merge of the texts, whether an entry was read or typed.
    auto read = [](const std::string& raw) {
        const auto bytes = std::make_shared<const std::string>(raw);
        return *RecentEntries::Read(*bytes, bytes);
    };
    const RecentEntries onDisk = read("fromB\\nkeep\\nmulti\\r\\ngone\\n");
    // Here "keep" is stored quoted, so the same text has different bytes than on disk. The merge
    // must compare texts, not stored bytes.
    const RecentEntries loaded = read("\"keep\"\\nmulti\\r\\ngone\\n");
    RecentEntries current;
    // Entries added with Add have no stored bytes. The check below compares a list of mixed
    // origins with the merge of plain texts.
    for (const char16_t* text : {u"keep", u"multi\r\n", u"fromA"})
        current.Add(text);
    EXPECT_EQ(Texts(read(Joined(StoreRecentEntries(onDisk, loaded, current)))),
              MergeRecentExpressions(Texts(onDisk), Texts(loaded), Texts(current)));
    EXPECT_EQ(onDisk.Find(u"multi\r\n"), 2);
    EXPECT_EQ(onDisk.Find(u"keep"), 1);
    // Find is exact, so a change of case alone misses.
    EXPECT_EQ(onDisk.Find(u"Keep"), -1);
    EXPECT_EQ(current.Find(u"fromA"), 2);
}

// A save nearly always finds on disk the very entries it loaded, and the
// list as they were with some removed and some added, typed or chosen
// again, or cleared; now and then another copy has saved meanwhile.
// Whatever happened, the list holds what a list of texts would, and the
// merge is that of the texts.
TEST(RecentEntries, RemovingAddingAndClearingMergeLikeTexts)
{
    std::mt19937 random(7);
    const std::u16string words[] = {u"a", u"b", u"c", u"a\r\nb", u"x,y", u"d", u"tab\there", u"@at", u" lead"};
    auto word = [&] { return words[random() % std::size(words)]; };
    // The on-disk list is read through the overload that also takes the earlier loaded list.
    auto read = [](const std::vector<std::u16string>& texts, const RecentEntries* before = nullptr) {
        const auto bytes = std::make_shared<const std::string>(EscapeIniValue(EncodeRecentExpressions(texts)));
        return before ? *RecentEntries::Read(*bytes, bytes, *before) : *RecentEntries::Read(*bytes, bytes);
    };
    for (int round = 0; round < 3000; ++round) {
        // From 0 to 6 entries, drawn from a small word set so that duplicates are common.
        std::vector<std::u16string> texts(random() % 7);
        for (std::u16string& text : texts)
            text = word(); // duplicates included
        const RecentEntries loaded = read(texts);
        std::vector<std::u16string> theirs = texts;
        // In one round of three, another copy has appended a word on disk since the load.
        if (random() % 3 == 0)
            theirs.push_back(word());
        const RecentEntries onDisk = read(theirs, &loaded);

        RecentEntries current = loaded;
        std::vector<std::u16string> expected = texts;
        // From 0 to 5 edits. Values 0 to 3 remove a random row, 4 to 6 add a word, and 7 clears. A
        // removal drawn for an empty list falls through to the add branch.
        for (int step = int(random() % 6); step > 0; --step) {
            const unsigned what = random() % 8;
            if (what < 4 && !expected.empty()) {
                const std::size_t row = random() % expected.size();
                current.Remove(row);
                expected.erase(expected.begin() + std::ptrdiff_t(row));
            } else if (what < 7) {
                expected.push_back(word());
                current.Add(expected.back());
            } else {
                current.Clear();
                expected.clear();
            }
        }
        SCOPED_TRACE(EscapeIniValue(EncodeRecentExpressions(theirs)) + " / " +
                     EscapeIniValue(EncodeRecentExpressions(expected)));
        ASSERT_EQ(Texts(current), expected);
        for (const std::u16string& text : words) {
            const auto at = std::find(expected.begin(), expected.end(), text);
            // Find must give the first index of the text, as std::find does, or -1 when the text
            // is absent.
            EXPECT_EQ(current.Find(text), at == expected.end() ? -1 : at - expected.begin());
        }
        const std::string joined = Joined(StoreRecentEntries(onDisk, loaded, current));
        // If unescaping fails, "?" decodes to {"?"}, which fails the comparison instead of
        // dereferencing an empty optional.
        EXPECT_EQ(DecodeRecentExpressions(UnescapeIniValue(joined).value_or(u"?")),
                  MergeRecentExpressions(theirs, texts, expected));
    }
}
