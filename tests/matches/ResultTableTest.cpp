/*
 * Tests the result_table functions over stores filled by Evaluate: the column count and titles,
 * the kind and value of each cell, and CSV output. The CSV checks cover quoting, UTF-8 output,
 * groups that took no part, and a callback that ends the writing. Searched runs one pattern and
 * expects the evaluation to complete.
 */
#include "matches/ResultTable.h"
#include "eval/Evaluation.h"

#include <gtest/gtest.h>

namespace {

// Only pattern and subject are set; every other request field keeps its default. EXPECT_EQ rather
// than ASSERT_EQ lets the store be returned even when the outcome differs.
MatchResultStore Searched(std::u16string pattern, std::u16string subject)
{
    EvaluationRequest request;
    request.pattern = std::move(pattern);
    request.subject = std::move(subject);
    MatchResultStore store;
    const EvaluationResult result = Evaluate(request, store);
    EXPECT_EQ(result.outcome, EvaluationOutcome::Completed);
    return store;
}

TEST(ResultTable, CellsOfMatchesAndGroups)
{
    // The second group takes no part in "b1"; the first matches nothing in "2".
    const MatchResultStore store = Searched(u"(a?)(b)?(\\d)", u"xa1 b1 2");
    // Matches are "a1" at 1, "b1" at 4 and "2" at 7; three groups give 4 + 3 * 3 = 13 columns.
    ASSERT_EQ(store.MatchCount(), 3);
    EXPECT_EQ(result_table::ColumnCount(store), 4 + 3 * 3);
    EXPECT_EQ(result_table::ColumnTitle(0), u"Match");
    EXPECT_EQ(result_table::ColumnTitle(3), u"Text");
    EXPECT_EQ(result_table::ColumnTitle(4), u"Group 1 Index");
    EXPECT_EQ(result_table::ColumnTitle(12), u"Group 3 Text");

    using Kind = result_table::Cell::Kind;
    // Column 0 counts matches from 1. A group that matched nothing is Text with empty text, as in
    // match 1 column 6, which differs from NotMatched. A match of 3 or -1, or column 13, is Empty.
    const struct {
        std::int32_t match;
        int column;
        Kind kind;
        std::int64_t number;
        std::u16string_view text;
    } cases[] = {
        {0, 0, Kind::Number, 1, u""}, {0, 1, Kind::Number, 1, u""},     {0, 2, Kind::Number, 2, u""},
        {0, 3, Kind::Text, 0, u"a1"}, {0, 7, Kind::NotMatched, 0, u""}, {0, 9, Kind::NotMatched, 0, u""},
        {1, 0, Kind::Number, 2, u""}, {1, 4, Kind::Number, 4, u""},     {1, 5, Kind::Number, 0, u""},
        {1, 6, Kind::Text, 0, u""},   {1, 9, Kind::Text, 0, u"b"},      {1, 12, Kind::Text, 0, u"1"},
        {2, 1, Kind::Number, 7, u""}, {2, 10, Kind::Number, 7, u""},    {3, 0, Kind::Empty, 0, u""},
        {-1, 0, Kind::Empty, 0, u""}, {0, 13, Kind::Empty, 0, u""},
    };
    // Each failure is printed with its match and column.
    for (const auto& c : cases) {
        const result_table::Cell cell = result_table::CellAt(store, c.match, c.column);
        EXPECT_EQ(cell.kind, c.kind) << c.match << "," << c.column;
        if (c.kind == Kind::Number) {
            EXPECT_EQ(cell.number, c.number) << c.match << "," << c.column;
        }
        if (c.kind == Kind::Text) {
            EXPECT_EQ(cell.text, c.text) << c.match << "," << c.column;
        }
    }
}

TEST(ResultTable, CsvQuotesAsRfc4180)
{
    // [^;]* cannot cross a semicolon, so each field is followed by an empty match at the
    // semicolon's position. Fields holding a comma, a quote or CR LF are quoted, with quotes
    // doubled. é is written as UTF-8, while indices count UTF-16 units: the third match is 19
    // units long.
    const MatchResultStore store = Searched(u"(\"?)([^;]*)", u"plain;\"quoted, with comma;a\r\nbreak;\u00e9");
    std::string csv;
    result_table::WriteCsv(csv, store);
    EXPECT_EQ(csv, "Match,Index,Length,Text,Group 1 Index,Group 1 Length,Group 1 Text,Group 2 Index,Group 2 "
                   "Length,Group 2 Text\r\n"
                   "1,0,5,plain,0,0,,0,5,plain\r\n"
                   "2,5,0,,5,0,,5,0,\r\n"
                   "3,6,19,\"\"\"quoted, with comma\",6,1,\"\"\"\",7,18,\"quoted, with comma\"\r\n"
                   "4,25,0,,25,0,,25,0,\r\n"
                   "5,26,8,\"a\r\nbreak\",26,0,,26,8,\"a\r\nbreak\"\r\n"
                   "6,34,0,,34,0,,34,0,\r\n"
                   "7,35,1,\xc3\xa9,35,0,,35,1,\xc3\xa9\r\n"
                   "8,36,0,,36,0,,36,0,\r\n");
}

// The callback returns false on its first call, yet the output still holds the header and one row.
// So the callback runs after a row is written, and false stops what follows. Group 1 took no part
// in "a", so all three of its cells are empty.
TEST(ResultTable, CsvLeavesAGroupThatTookNoPartEmptyAndStopsWhenTold)
{
    const MatchResultStore store = Searched(u"a|(b)", u"ab");
    std::string csv;
    int rows = 0;
    result_table::WriteCsv(csv, store, [&rows](std::string&) { return ++rows < 1; });
    EXPECT_EQ(csv, "Match,Index,Length,Text,Group 1 Index,Group 1 Length,Group 1 Text\r\n1,0,1,a,,,\r\n");
    csv.clear();
    // With no match, the output is the header line alone.
    result_table::WriteCsv(csv, Searched(u"x", u"ab"));
    EXPECT_EQ(csv, "Match,Index,Length,Text\r\n");
}

} // namespace
