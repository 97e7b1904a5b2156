/*
 * Tests the JSON reader and the comparison of two engine reports. ParseJson returns a JsonParse
 * whose value is set on success and whose error text names the fault and its byte offset
 * otherwise. CompareReports takes two EngineReports, each with an engine name, an outcome, an
 * error code and matches. It returns one English sentence per difference, optionally capped with a
 * closing count.
 */
#include "protocol/EngineReport.h"
#include "protocol/JsonReader.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonReader, ReadsWhatTheToolWrites)
{
    JsonParse p =
        ParseJson(R"( {"a":[1,-2.5e1,true,false,null,{}],"s":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\ud800x","e":""} )");
    ASSERT_TRUE(p.value) << p.error;
    const JsonValue& v = *p.value;
    ASSERT_EQ(v.kind, JsonValue::Kind::Object);
    const JsonValue* a = v.Find(u"a");
    ASSERT_TRUE(a && a->items.size() == 6);
    // -2.5e1 reads as -25.
    EXPECT_EQ(a->items[1].number, -25);
    EXPECT_TRUE(a->items[2].boolean);
    EXPECT_EQ(a->items[4].kind, JsonValue::Kind::Null);
    EXPECT_EQ(a->items[5].kind, JsonValue::Kind::Object);
    // A lone surrogate escaped by the tool reads back as that code unit.
    EXPECT_EQ(v.Find(u"s")->string, u"\"\\/\b\f\n\r\t\u00E9\U0001F600\xD800x");
    EXPECT_EQ(ParseJson("\"caf\xC3\xA9\"").value->string, u"caf\u00E9");
    EXPECT_EQ(v.Find(u"missing"), nullptr);
}

TEST(JsonReader, RefusesWhatIsNotJson)
{
    // Each error text gives the fault and the byte offset where it was noticed; "[1,]" fails at
    // offset 3, the ']' found where a value was needed.
    const std::pair<std::string, std::string> table[] = {
        {"", "unexpected end at byte offset 0"},
        {"[1,]", "not a number at byte offset 3"},
        {"[1 2]", "']' expected at byte offset 3"},
        {"{\"a\" 1}", "':' expected at byte offset 5"},
        {"\"a\nb\"", "control character in a string at byte offset 3"},
        {"\"\xC0\x80\"", "invalid UTF-8 in a string at byte offset 1"},
        {"\"\\x\"", "unknown escape at byte offset 3"},
        {"\"\\u12\"", "short \\u escape at byte offset 3"},
        {"\"\\u12g4\"", "bad \\u escape at byte offset 6"},
        {"tru", "unknown word at byte offset 0"},
        {"1 1", "text after the value at byte offset 2"},
        {std::string(65, '[') + std::string(65, ']'), "nested too deep at byte offset 65"},
    };
    for (const auto& [text, error] : table) {
        SCOPED_TRACE(text);
        JsonParse p = ParseJson(text);
        EXPECT_FALSE(p.value);
        EXPECT_EQ(p.error, error);
    }
    // 64 levels of nesting are accepted, one fewer than the case refused above.
    EXPECT_TRUE(ParseJson(std::string(64, '[') + std::string(64, ']')).value);
}

// Fills the report's fields in declaration order; the two trailing fields are left as an empty
// string and false.
EngineReport Report(std::string engine, std::vector<ReportedMatch> matches, std::string outcome = "completed",
                    std::string errorCode = "")
{
    return {std::move(engine), std::move(outcome), std::move(errorCode), std::move(matches), u"", false};
}

TEST(CompareReports, NamesEachDifferenceInWords)
{
    // A span is a start, a length and whether it matched; the messages show start to start +
    // length, so {5, 3} prints as "5 to 8".
    const ReportedSpan notMatched{3, 0, false};
    // A match is its whole span followed by its group spans.
    const ReportedMatch m1{{0, 8}, {{5, 3}}}, m1Longer{{0, 13}, {{2, 11}}}, m1OtherGroup{{0, 8}, {notMatched}};
    const ReportedMatch m2{{10, 2}, {{10, 1}}}, m1TwoGroups{{0, 8}, {{5, 3}, notMatched}};
    // Each case compares report a with report b, naming a first in every sentence; an empty list
    // means the reports agree.
    struct Case {
        EngineReport a, b;
        std::vector<std::string> differences;
    } cases[] = {
        {Report("libstdc++", {m1, m2}), Report("libc++", {m1, m2}), {}},
        {Report("libstdc++", {m1}), Report("libc++", {m1Longer}), {"match 1: libstdc++ 0 to 8, libc++ 0 to 13"}},
        {Report("libstdc++", {m1}),
         Report("libc++", {m1OtherGroup}),
         {"match 1, group 1: libstdc++ 5 to 8, libc++ not matched"}},
        {Report("libstdc++", {m1}), Report("libc++", {m1TwoGroups}), {"match 1: libstdc++ 1 groups, libc++ 2 groups"}},
        {Report("libstdc++", {m1, m2}), Report("libc++", {m1}), {"match 2: libstdc++ 10 to 12, libc++ none"}},
        {Report("libstdc++", {}), Report("libc++", {m1}), {"match 1: libstdc++ none, libc++ 0 to 8"}},
        // A group that took no part has no position to compare.
        {Report("a", {{{0, 1}, {notMatched}}}), Report("b", {{{0, 1}, {{9, 0, false}}}}), {}},
        {Report("libstdc++", {m1}),
         Report("libc++", {}, "regex-error", "error_complexity"),
         {"outcome: libstdc++ completed, libc++ regex-error (error_complexity)"}},
        {Report("libstdc++", {}, "regex-error", "error_range"), Report("libc++", {}, "regex-error", "error_range"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareReports(c.a, c.b), c.differences);

    // With a cap of 2, five differing matches give two sentences, then "and 3 more differences"
    // for the remaining 5 - 2.
    std::vector<ReportedMatch> many(5, m1), shifted(5, m1Longer);
    EXPECT_EQ(CompareReports(Report("x", many), Report("y", shifted), 2),
              (std::vector<std::string>{"match 1: x 0 to 8, y 0 to 13", "match 2: x 0 to 8, y 0 to 13",
                                        "and 3 more differences"}));
}

} // namespace
