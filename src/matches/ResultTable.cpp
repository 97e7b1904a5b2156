/*
 * Lays out the all-matches table and writes it as CSV. Columns 0 to 3 belong to the match itself,
 * and each capture group adds three more. ColumnCount takes the group count from the first match.
 * ColumnTitle and CellAt split a column number the same way, so the header line and the cells line
 * up. WriteCsv walks every match and every column through CellAt, turning each cell into a field.
 */
#include "ResultTable.h"

#include "eval/MatchResultStore.h"
#include "text/Utf8.h"

namespace result_table {

int ColumnCount(const MatchResultStore& store)
{
    // For example, two groups give 4 + 3 × 2 = 10 columns. A store with no matches has only the
    // four match columns.
    return kMatchColumns + (store.MatchCount() > 0 ? kGroupColumns * store.GroupCount(0) : 0);
}

std::u16string ColumnTitle(int column)
{
    static constexpr std::u16string_view kMatch[] = {u"Match", u"Index", u"Length", u"Text"};
    static constexpr std::u16string_view kGroup[] = {u"Index", u"Length", u"Text"};
    if (column < kMatchColumns)
        return std::u16string(kMatch[column]);
    // For example, column 8 gives (8 − 4) / 3 = 1, shown as "Group 2", and (8 − 4) % 3 = 1 picks
    // "Length".
    const int group = (column - kMatchColumns) / kGroupColumns;
    const std::string number = std::to_string(group + 1);
    return u"Group " + std::u16string(number.begin(), number.end()) + u" " +
           std::u16string(kGroup[(column - kMatchColumns) % kGroupColumns]);
}

Cell CellAt(const MatchResultStore& store, std::int32_t match, int column)
{
    Cell cell;
    if (match < 0 || match >= store.MatchCount() || column < 0)
        return cell;
    // part maps a group column onto the match's own numbering: 1 is index, 2 is length, 3 is text.
    // For example, column 9 gives 1 + (9 − 4) % 3 = 3, a text column.
    const int part = column < kMatchColumns ? column : 1 + (column - kMatchColumns) % kGroupColumns;
    cell.isText = part == 3;
    if (column == 0) {
        cell.kind = Cell::Kind::Number;
        // Matches are numbered from 1 in the table, although they are indexed from 0.
        cell.number = match + 1;
        return cell;
    }
    StoredSpan span;
    if (column < kMatchColumns) {
        span = store.Match(match);
    } else {
        const int group = (column - kMatchColumns) / kGroupColumns;
        // A match with fewer groups than the first match gets an empty cell here, instead of a
        // read past its groups.
        if (group >= store.GroupCount(match))
            return cell;
        span = store.Group(match, group);
        if (!span.matched) {
            cell.kind = Cell::Kind::NotMatched;
            return cell;
        }
    }
    if (part == 3) {
        cell.kind = Cell::Kind::Text;
        cell.text = span.text;
    } else {
        cell.kind = Cell::Kind::Number;
        cell.number = part == 1 ? span.position : span.Length();
    }
    return cell;
}

namespace {

void AppendField(std::string& out, std::u16string_view text)
{
    const std::string utf8 = EncodeUtf8(text);
    // A field with no comma, quote, CR or LF is written bare. Any other field is quoted, with each
    // quote doubled: a"b becomes "a""b".
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
        out += utf8;
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

void WriteCsv(std::string& out, const MatchResultStore& store, const std::function<bool(std::string&)>& spill)
{
    const int columns = ColumnCount(store);
    for (int column = 0; column < columns; ++column) {
        if (column > 0)
            out += ',';
        AppendField(out, ColumnTitle(column));
    }
    out += "\r\n";
    for (std::int32_t match = 0; match < store.MatchCount(); ++match) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out += ',';
            const Cell cell = CellAt(store, match, column);
            // Empty and NotMatched cells write nothing, so only the commas around them appear.
            if (cell.kind == Cell::Kind::Number)
                out += std::to_string(cell.number);
            else if (cell.kind == Cell::Kind::Text)
                AppendField(out, cell.text);
        }
        out += "\r\n";
        // spill may write out and clear it. A false return ends the table with only the rows
        // written so far.
        if (spill && !spill(out))
            return;
    }
    // A last call lets a large remainder be written. Anything below spill's threshold stays in out
    // for the caller to write.
    if (spill)
        spill(out);
}

} // namespace result_table
