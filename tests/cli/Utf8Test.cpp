/*
 * Checks the UTF-8 conversion in both directions. DecodeUtf8 turns bytes into UTF-16 text and
 * reports the byte offset of the first ill-formed sequence. EncodeUtf8 turns UTF-16 back into
 * bytes and replaces unpaired surrogates. Every valid input must round-trip exactly, so one table
 * drives both calls.
 */
#include "text/Utf8.h"

#include <gtest/gtest.h>

using namespace std::string_view_literals;

namespace {

TEST(Utf8, DecodesEveryLengthUpToTheLimits)
{
    // Each row sits at the edge of a sequence length or of the surrogate gap, so a decoder that is
    // off by one at any boundary fails a row. The embedded NUL shows that the view's length, not a
    // terminator, ends the input.
    const std::pair<std::string_view, std::u16string_view> table[] = {
        {""sv, u""sv},
        {"a\0b"sv, u"a\0b"sv},
        {"\x7F"sv, u"\x7F"sv},
        {"\xC2\x80"sv, u"\u0080"sv},
        {"\xDF\xBF"sv, u"\u07FF"sv},
        {"\xE0\xA0\x80"sv, u"\u0800"sv},
        {"\xED\x9F\xBF"sv, u"\uD7FF"sv},
        {"\xEE\x80\x80"sv, u"\uE000"sv},
        {"\xEF\xBB\xBFx"sv, u"\uFEFFx"sv}, // a byte-order mark is text like any other
        {"\xEF\xBF\xBF"sv, u"\uFFFF"sv},
        {"\xF0\x90\x80\x80"sv, u"\U00010000"sv},
        {"a\xF0\x9F\x98\x80z"sv, u"a\U0001F600z"sv},
        {"\xF4\x8F\xBF\xBF"sv, u"\U0010FFFF"sv},
    };
    for (auto [bytes, text] : table) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        Utf8Decoded d = DecodeUtf8(bytes);
        EXPECT_FALSE(d.errorOffset.has_value());
        EXPECT_EQ(d.text, text);
        // Re-encoding must give back the very same bytes, so no valid input is normalised or
        // rewritten.
        EXPECT_EQ(EncodeUtf8(d.text), bytes);
    }
}

TEST(Utf8, ReportsTheStartOfTheFirstIllFormedSequence)
{
    const std::pair<std::string_view, std::size_t> table[] = {
        {"\x80"sv, 0}, // continuation without a lead
        {"ab\xBF"sv, 2},
        {"\xC0\x80"sv, 0},         // overlong NUL
        {"\xC1\xBF"sv, 0},         // overlong two-byte
        {"\xE0\x9F\xBF"sv, 0},     // overlong three-byte
        {"\xF0\x8F\xBF\xBF"sv, 0}, // overlong four-byte
        {"x\xED\xA0\x80"sv, 1},    // high surrogate
        {"\xED\xBF\xBF"sv, 0},     // low surrogate
        {"\xF4\x90\x80\x80"sv, 0}, // U+110000
        {"\xF5\x80\x80\x80"sv, 0},
        {"\xFE"sv, 0},
        {"\xFF"sv, 0},
        {"x\xE2\x82"sv, 1},  // truncated by the end
        {"x\xE2\x82y"sv, 1}, // truncated by ASCII
        {"\xF0\x9F\x98"sv, 0},
        {"\xC3"sv, 0},
        {"ok\xC3\xA9\xC3"sv, 4}, // after a valid sequence
        {"\xF0\x9F\x98\x80\xE2\x28\xA1"sv, 4},
        {"\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC\x80"sv, 8},
    };
    for (auto [bytes, offset] : table) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        // Only the start of the bad sequence counts. In "ok\xC3\xA9\xC3", bytes 0 to 3 decode and
        // the lone lead byte at 4 is reported. In the truncated rows, the offset is the lead byte,
        // not the byte where the sequence stops.
        EXPECT_EQ(DecodeUtf8(bytes).errorOffset, std::optional<std::size_t>(offset));
    }
}

TEST(Utf8, EncodingReplacesLoneSurrogates)
{
    // An unpaired surrogate becomes the three-byte replacement sequence, whether it stands at the
    // end or before another lone one. A proper high-low pair still encodes as one four-byte
    // sequence.
    EXPECT_EQ(EncodeUtf8(u"a\xD83D"), "a\xEF\xBF\xBD");
    EXPECT_EQ(EncodeUtf8(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(EncodeUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

} // namespace
