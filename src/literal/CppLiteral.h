#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// C++ string literals as they appear in source: read into the text they
// stand for, and written back from a text.
//
// The reader takes one literal or several adjacent ones (joined as the
// compiler joins them), ordinary or raw, with any encoding prefix (L, u8, u,
// U) and an optional suffix ("..."s). The value is what the program would
// hold, as UTF-16: an ordinary or u8 literal's bytes read as UTF-8, a u
// literal's code units as they are, an L or U literal's code points.

struct LiteralReading {
    std::u16string value;
    // Empty when the text is a literal; else why it is not, and where.
    std::string problem;
    // Where the text stops being a literal, counted in characters from 0.
    std::size_t stopsAt = 0;

    bool Ok() const { return problem.empty(); }
};

LiteralReading ReadCppLiteral(std::u16string_view text);

// A raw literal R"d(...)d" whose delimiter d never occurs in the text; an
// ordinary one instead when the text holds what a raw literal cannot carry
// through a source file unchanged (control characters but tab and line
// break, lone surrogates).
std::u16string RawCppLiteral(std::u16string_view text);
// An ordinary literal with escapes where needed: backslash, quote, control
// characters; u"..." when the text holds lone surrogates, which UTF-8
// cannot carry.
std::u16string OrdinaryCppLiteral(std::u16string_view text);
