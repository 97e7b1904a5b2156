/*
 * Tests the text helpers the tool writes with. ToCrLf converts line endings, AppendJsonString
 * writes a JSON string literal, and JsonWriter builds nested JSON in call order. VisibleText
 * prints a match as one quoted line. JSON output is also parsed back with Qt to check it
 * round-trips.
 */
#include "cli/CliApp.h"
#include "protocol/Escape.h"
#include "protocol/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <gtest/gtest.h>

using namespace std::string_view_literals;

namespace {

TEST(CrLf, OnlyBareLineFeedsGainACarriageReturn)
{
    // A \n already preceded by \r is kept as is; a lone \r is never changed, so "\n\r" becomes
    // "\r\n\r".
    const std::pair<std::u16string_view, std::u16string_view> table[] = {
        {u"", u""},
        {u"abc", u"abc"},
        {u"\n", u"\r\n"},
        {u"a\nb", u"a\r\nb"},
        {u"\n\n", u"\r\n\r\n"},
        {u"\r\n", u"\r\n"},
        {u"\r\r\n", u"\r\r\n"},
        {u"\r", u"\r"},
        {u"\n\r", u"\r\n\r"},
        {u"a\n\r\nb\n", u"a\r\n\r\nb\r\n"},
    };
    for (auto [in, expected] : table)
        EXPECT_EQ(ToCrLf(in), expected) << testing::PrintToString(std::u16string(in));
}

TEST(JsonString, EscapesWhatJsonRequiresAndRoundTrips)
{
    const std::pair<std::u16string_view, std::string_view> table[] = {
        {u"plain", R"("plain")"},
        {u"", R"("")"},
        {u"say \"hi\" \\ /", R"("say \"hi\" \\ /")"},
        {u"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {u"\0\x01\x1F\x7F"sv, R"("\u0000\u0001\u001f\u007f")"},
        {u"\u00E9\u20AC", "\"\xC3\xA9\xE2\x82\xAC\""},
        {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
        {u"\u2028\u2029", R"("\u2028\u2029")"},
        {u"a\xD83D", R"("a\ud83d")"},
        {u"\xDE00\xD83D", R"("\ude00\ud83d")"},
    };
    for (auto [text, json] : table) {
        SCOPED_TRACE(json);
        std::string out;
        AppendJsonString(out, text);
        EXPECT_EQ(out, json);

        QJsonParseError error;
        // The output is wrapped in brackets so that Qt parses it as an array holding the one
        // string.
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + out + "]"), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(doc.array().at(0).toString(), QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    }
}

TEST(JsonWriter, KeepsOrderAndSeparatesNestedValues)
{
    JsonWriter w;
    w.BeginObject();
    // Commas are placed between siblings at every depth, including around empty arrays and
    // objects.
    w.Key(u"z").BeginArray().Int(-1).BeginObject().Key(u"b").Null().EndObject().BeginArray().EndArray().EndArray();
    w.Key(u"a").Bool(true);
    // 1.23456 comes out as 1.235.
    w.Key(u"m").Number(1.23456);
    w.Key(u"e").BeginObject().EndObject();
    w.EndObject();
    EXPECT_EQ(w.Text(), R"({"z":[-1,{"b":null},[]],"a":true,"m":1.235,"e":{}})");
}

TEST(Listing, VisibleTextKeepsOneMatchOnOneLine)
{
    const std::pair<std::u16string_view, std::string_view> table[] = {
        {u"ab", R"("ab")"},
        {u"a\r\nb\t", R"("a\r\nb\t")"},
        {u"\"\\", R"("\"\\")"},
        {u"\x1B\x7F\0"sv, R"("\x1b\x7f\x00")"},
        {u"\u0085\u2028", R"("\u{85}\u{2028}")"},
        {u"\u00E9\U0001F600", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {u"\xD800", R"("\u{d800}")"},
    };
    for (auto [text, visible] : table)
        EXPECT_EQ(VisibleText(text), visible);
}

} // namespace
