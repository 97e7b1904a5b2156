#pragma once

// Patterns libc++ reads otherwise than libstdc++, with libc++'s verdict: the
// reader's libc++ reading is held to the table in pattern_tests, and libc++
// itself to the same table by the agreement tool built on libc++.
#include "pattern/PatternReader.h"

#include <optional>
#include <string_view>

struct LibcxxCase {
    const char* grammar;
    std::wstring_view pattern;
    std::optional<PatternCode> code; // none: valid
    PatternSpan at;                  // where refused
    std::int32_t markCount = 0;      // when valid
};

inline constexpr LibcxxCase kLibcxxCases[] = {
    // The POSIX parsers stop at what they cannot read: BRE calls the rest empty (15), ERE and
    // ECMAScript "not consumed" (17); an empty alternative or pattern is empty too.
    {"BRE", L"a\\/b", PatternCode::LibcxxEmpty, {1, 3}},
    {"BRE", L"\\d", PatternCode::LibcxxEmpty, {0, 2}},
    {"BRE", L"a\\{1\\}\\{2\\}", PatternCode::LibcxxEmpty, {6, 8}},
    {"grep", L"a\n\\d", PatternCode::LibcxxEmpty, {2, 4}},
    {"ERE", L"a\\/b", PatternCode::LibcxxParse, {1, 3}},
    {"ERE", L"a**", PatternCode::LibcxxParse, {2, 3}},
    {"awk", L"a{1}{2}", PatternCode::LibcxxParse, {4, 5}},
    {"ERE", L"()", PatternCode::LibcxxEmpty, {1, 2}},
    {"ERE", L"a||b", PatternCode::LibcxxEmpty, {2, 3}},
    {"egrep", L"a|", PatternCode::LibcxxEmpty, {1, 2}},
    {"ERE", L"", PatternCode::LibcxxEmpty, {0, 0}},
    {"ERE", L"*a", PatternCode::LibcxxEmpty, {0, 1}},
    {"ECMAScript", L"a)", PatternCode::LibcxxParse, {1, 2}},
    {"ECMAScript", L"]", PatternCode::LibcxxParse, {0, 1}},
    // Standard codes where libstdc++ gives another, or none.
    {"ERE", L"\\1", PatternCode::Backref, {0, 2}},
    {"ECMAScript", L"{2}", PatternCode::BadRepeat, {0, 1}},
    {"ECMAScript", L"a{2}{3}", PatternCode::BadRepeat, {4, 5}},
    {"ECMAScript", L"(?<=a)b", PatternCode::BadRepeat, {0, 4}},
    {"ECMAScript", L"\\a", PatternCode::Escape, {0, 2}},
    {"ECMAScript", L"\\c1", PatternCode::Escape, {0, 3}},
    {"ECMAScript", L"a{99999999999}", PatternCode::BadBrace, {2, 12}},
    {"awk", L"a{2147483648}", PatternCode::BadBrace, {2, 12}},
    {"ERE", L"a{1,", PatternCode::BadBrace, {1, 4}},
    {"ECMAScript", L"[[:foo:]]", PatternCode::Ctype, {1, 8}},
    {"BRE", L"[[:alpha:", PatternCode::Brack, {1, 3}},
    {"ECMAScript", L"[z-a", PatternCode::Brack, {0, 1}},
    {"ECMAScript", L"[\\d-z]", PatternCode::Range, {1, 5}},
    {"ERE", L"[[.\u00e9.]]", PatternCode::Collate, {1, 6}},
    // A lookahead's body is a regex of its own: its back-references count its own groups.
    {"ECMAScript", L"(a)(?=\\1)", PatternCode::Backref, {6, 8}},
    // Accepted by libc++, refused by libstdc++ (or the other way round).
    {"ECMAScript", L"(?=(a))\\1", std::nullopt, {}, 1},
    {"ECMAScript", L"(a\\1)", std::nullopt, {}, 1},
    {"ECMAScript", L"[z-a]", std::nullopt, {}, 0},
    {"ECMAScript", L"\\cJ[[:w:]]", std::nullopt, {}, 0},
    {"ERE", L"a)", std::nullopt, {}, 0},
    {"ERE", L"^*", std::nullopt, {}, 0},
    {"BRE", L"*a\\(b\\)\\1", std::nullopt, {}, 1},
    {"BRE", std::wstring_view(L"a\0b", 3), std::nullopt, {}, 0},
    {"egrep", L"(a)\\q(", std::nullopt, {}, 1},
};
