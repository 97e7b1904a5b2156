/*
 * Checks that DecodeTextFile turns raw file bytes into UTF-16 text and that EncodeTextFile writes
 * text back as bytes. A good decode gives text with an empty problem. A bad one gives empty text
 * and a message naming the first byte it could not read. The cases cover byte-order marks for
 * UTF-8 and both UTF-16 orders, CR LF and lone CR folded to LF, embedded NUL and several malformed
 * UTF-8 forms.
 */
#include "files/TextFile.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFile, ReadsEachEncoding)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        // Cases with NUL bytes are built with the s suffix into std::string, so their NULs are
        // kept rather than ending the literal.
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"UTF-8", "caf\xc3\xa9 \xf0\x9f\x98\x80", u"caf\u00e9 \U0001F600"},
        {"UTF-8 with its mark",
         "\xef\xbb\xbf"
         "a\xc3\xa9",
         u"a\u00e9"},
        {"UTF-16 LE",
         "\xff\xfe"
         "a\0\xe9\0=\xd8\0\xde"s,
         u"a\u00e9\U0001F600"},
        {"UTF-16 BE",
         "\xfe\xff"
         "\0a\0\xe9\xd8=\xde\0"s,
         u"a\u00e9\U0001F600"},
        {"empty", "", u""},
        {"only a mark", "\xef\xbb\xbf", u""},
        {"NUL", "a\0b"s, std::u16string(u"a\0b", 3)},
        {"CR LF and CR become LF", "one\r\ntwo\rthree\n\r\n", u"one\ntwo\nthree\n\n"},
        {"UTF-16 CR LF",
         "\xff\xfe"
         "a\0\r\0\n\0"s,
         u"a\n"},
    };
    for (const auto& c : cases) {
        const DecodedTextFile file = DecodeTextFile(c.bytes);
        EXPECT_EQ(file.problem, "") << c.name;
        EXPECT_EQ(file.text, c.text) << c.name;
    }
}

TEST(TextFile, NamesTheFirstBadByte)
{
    const struct {
        std::string bytes;
        std::string_view offset; // as the message says it
    } cases[] = {
        {"abc\xff", "offset 3 (0xFF)"},
        {"\xef\xbb\xbf"
         "ab\xc3(",
         "offset 5 (0xC3)"},                   // counted in the file, the mark too
        {"\xc0\xaf", "offset 0 (0xC0)"},       // overlong
        {"ok\xed\xa0\x80", "offset 2 (0xED)"}, // an encoded surrogate
        {"end\xe2\x82", "offset 3 (0xE2)"},    // cut short
    };
    for (const auto& c : cases) {
        const DecodedTextFile file = DecodeTextFile(c.bytes);
        // The test only looks for the offset part inside the message, so the rest of the wording
        // may change freely.
        EXPECT_NE(file.problem.find(c.offset), std::string::npos) << file.problem;
        EXPECT_TRUE(file.text.empty());
    }
    // The length 5 is given so the NUL survives. That is a UTF-16 LE mark plus three bytes, which
    // cannot form whole 16-bit units.
    EXPECT_NE(DecodeTextFile(std::string("\xff\xfe"
                                         "a\0b",
                                         5))
                  .problem.find("odd number of bytes"),
              std::string::npos);
}

TEST(TextFile, SavesUtf8WithoutMark)
{
    EXPECT_EQ(EncodeTextFile(u"caf\u00e9\n\U0001F600"), "caf\xc3\xa9\n\xf0\x9f\x98\x80");
}

} // namespace
