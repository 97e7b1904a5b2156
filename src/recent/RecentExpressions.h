#pragma once

#include <string>
#include <string_view>
#include <vector>

// The recent-expressions list as one stored string: every entry followed by a
// line feed. A CR LF inside an entry is stored as a lone CR and turned back on
// load, so a multi-line entry stays one entry. A NUL inside an entry is kept
// as is, and on load ends the list there.
std::u16string EncodeRecentExpressions(const std::vector<std::u16string>& entries);
std::vector<std::u16string> DecodeRecentExpressions(std::u16string_view text);

// Index of the entry equal to text with case ignored (Unicode simple case
// folding, by code point), or -1.
int FindEntryIgnoringCase(const std::vector<std::u16string>& entries, std::u16string_view text);
