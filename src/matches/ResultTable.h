#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct MatchResultStore;

// The all-matches table, as the window shows it and the CSV export writes it:
// one row per match with its number, index and length and its text, then the
// index, length and text of each capture group.
namespace result_table {

inline constexpr int kMatchColumns = 4;
inline constexpr int kGroupColumns = 3;

// Columns for a store: its first match's groups decide, as every match of
// one expression has the same groups.
int ColumnCount(const MatchResultStore& store);
std::u16string ColumnTitle(int column);

struct Cell {
    enum class Kind { Empty, Number, Text, NotMatched };
    Kind kind = Kind::Empty;
    std::int64_t number = 0;
    std::u16string_view text; // a piece of the store's subject
    bool isText = false;      // a text column: where "not matched" shows
};
Cell CellAt(const MatchResultStore& store, std::int32_t match, int column);

// RFC 4180 CSV of the whole table, a header line first, every line ending in
// CR LF. A group that took no part has its three fields empty; a group that
// matched nothing has index, a length of 0 and an empty text. spill is called
// after each row with the text so far; false stops the writing.
void WriteCsv(std::string& out, const MatchResultStore& store, const std::function<bool(std::string&)>& spill = {});

} // namespace result_table
