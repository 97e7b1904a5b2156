#include "recent/RecentExpressions.h"

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::u16string>;

TEST(RecentCodec, RoundTripKeepsEveryEntryAndMendsLineBreaksToCrLf)
{
    const std::u16string loneHigh(1, char16_t(0xD83D));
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

TEST(RecentCodec, DecodesTextWrittenWithoutTheCrMendAndStopsAtNul)
{
    using namespace std::string_literals;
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
        {u"a\nb\0c\n"s, {u"a", u"b"}},
        {u"ab\0"s, {u"ab"}},
        {u"a\n\0\n"s, {u"a"}},
        {u"\0a\n"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(DecodeRecentExpressions(c.text), c.entries);
    }
}

TEST(RecentFind, ComparesWholeStringsUnderSimpleCaseFolding)
{
    // The global C locale knows no letters beyond ASCII; the lookup must not
    // depend on it.
    std::setlocale(LC_ALL, "C");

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
    EXPECT_EQ(FindEntryIgnoringCase({u"x", u"X", u"y"}, u"X"), 0);
    EXPECT_EQ(FindEntryIgnoringCase({u"y", u"x", u"X"}, u"x"), 1);
    EXPECT_EQ(FindEntryIgnoringCase({}, u""), -1);
    EXPECT_EQ(FindEntryIgnoringCase({u"a"}, u""), -1);
}

} // namespace
