#pragma once

#include <cstdint>
#include <optional>

class QWidget;

// Asks for a match number from 1 to count; the zero-based index, or nothing
// when the user cancels. A number out of range or not a number is said in the
// window, which stays open with the text as typed.
std::optional<std::int32_t> AskMatchNumber(QWidget* owner, std::int32_t count, std::int32_t current);
