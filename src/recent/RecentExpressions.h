#pragma once

#include <string>
#include <string_view>
#include <vector>

// The recent-expressions list as one stored string: every entry followed by a
// line feed. A CR LF inside an entry is stored as a lone CR and turned back on
// load, so a multi-line entry stays one entry. A NUL inside an entry is kept
// as is, and read back whole.
std::u16string EncodeRecentExpressions(const std::vector<std::u16string>& entries);
std::vector<std::u16string> DecodeRecentExpressions(std::u16string_view text);

// Index of the entry equal to text with case ignored (Unicode simple case
// folding, by code point), or -1.
int FindEntryIgnoringCase(const std::vector<std::u16string>& entries, std::u16string_view text);

// Index of the entry equal to text in every code unit, or -1: in a pattern,
// case changes the meaning.
int FindEntry(const std::vector<std::u16string>& entries, std::u16string_view text);

// What this copy changed, applied to the list another copy may have stored
// meanwhile: entries it added are appended when absent, entries it removed
// go, and everything else on disk keeps its order.
std::vector<std::u16string> MergeRecentExpressions(const std::vector<std::u16string>& onDisk,
                                                   const std::vector<std::u16string>& loaded,
                                                   const std::vector<std::u16string>& current);
