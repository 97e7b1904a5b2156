/*
 * Reads text written as C++ string literals, one or several joined by blanks and comments, into
 * its UTF-16 value, and writes text back as a raw or ordinary literal. Reader makes three passes
 * over the text as code points. Split finds each piece's body and the one prefix they share;
 * ReadRaw or ReadOrdinary turns each body into code units of that encoding and notes the source
 * character of each unit; Finish turns the units into UTF-16. Each pass stops at its first
 * Problem, whose position becomes stopsAt. RawCppLiteral falls back to OrdinaryCppLiteral when a
 * raw literal cannot carry the text.
 */
#include "CppLiteral.h"

#include "text/Utf8.h"

#include <optional>
#include <vector>

namespace {

// What the joined literal's code units are; the prefix decides it for every
// piece, so "\xE9" L"" holds the wide character U+E9, not a byte.
enum class Encoding { Ordinary, Utf8, Utf16, Utf32, Wide };

// UTF-32 and wide literals are taken to hold one unit per code point, so a numeric escape in them
// must stay within Unicode.
bool IsUnitPerCodePoint(Encoding encoding)
{
    return encoding == Encoding::Utf32 || encoding == Encoding::Wide;
}

std::string_view PrefixName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Ordinary:
        return "ordinary";
    case Encoding::Utf8:
        return "u8";
    case Encoding::Utf16:
        return "u";
    case Encoding::Utf32:
        return "U";
    case Encoding::Wide:
        return "L";
    }
    return "";
}

// This is the largest value a numeric escape may give: a byte for ordinary and u8, 16 bits for u,
// and 32 bits for U and L.
std::uint32_t MaxUnit(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Ordinary:
    case Encoding::Utf8:
        return 0xFF;
    case Encoding::Utf16:
        return 0xFFFF;
    case Encoding::Utf32:
    case Encoding::Wide:
        break;
    }
    return 0xFFFFFFFF;
}

// at is an index into the code-point text, or its size for a problem found at the end.
struct Problem {
    std::size_t at;
    std::string why;
};

// One literal of the joined sequence: where its characters are.
struct Piece {
    std::size_t start = 0; // its first character, the prefix's
    // The body is the half-open range between the quotes, or between a raw literal's parentheses.
    std::size_t bodyStart = 0, bodyEnd = 0;
    bool raw = false;
};

bool IsSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f';
}

bool IsIdentifierStart(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_';
}

bool IsIdentifierPart(char32_t c)
{
    return IsIdentifierStart(c) || (c >= U'0' && c <= U'9');
}

int HexValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return -1;
}

// Control characters become "U+00" and two hex digits, so a tab gives U+0009; other characters
// keep their UTF-8 form.
std::string Shown(char32_t c)
{
    if (c < 0x20 || c == 0x7F) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        return std::string("U+00") + kHex[c >> 4] + kHex[c & 0xF];
    }
    std::string out;
    AppendUtf8(out, c);
    return out;
}

class Reader {
public:
    // All positions below count code points, not UTF-16 units.
    explicit Reader(std::u16string_view text)
    {
        ForEachCodePoint(text, [this](char32_t c, bool) { m_text.push_back(c); });
    }

    LiteralReading Read()
    {
        LiteralReading reading;
        // Split runs first because every body is read in the shared encoding, which is known only
        // once all pieces are found.
        if (auto problem = Split(); problem) {
            reading.problem = std::move(problem->why);
            reading.stopsAt = problem->at;
            return reading;
        }
        for (const Piece& piece : m_pieces)
            if (auto problem = piece.raw ? ReadRaw(piece) : ReadOrdinary(piece); problem) {
                reading.problem = std::move(problem->why);
                reading.stopsAt = problem->at;
                return reading;
            }
        // On a problem in Finish, value is cleared, so reading.value is empty whenever a problem
        // is set.
        if (auto problem = Finish(reading.value); problem) {
            reading.value.clear();
            reading.problem = std::move(problem->why);
            reading.stopsAt = problem->at;
        }
        return reading;
    }

private:
    // Reading past the end gives NUL, so lookahead such as At(i + 2) needs no bounds check. Loops
    // that must stop at the end compare i with the size.
    char32_t At(std::size_t i) const { return i < m_text.size() ? m_text[i] : U'\0'; }
    bool StartsWith(std::size_t i, std::u32string_view s) const
    {
        // i may equal the size, which gives an empty view that starts only with an empty s.
        return i <= m_text.size() && std::u32string_view(m_text).substr(i).starts_with(s);
    }

    // Finds the pieces and the prefix they share.
    std::optional<Problem> Split()
    {
        std::size_t i = 0;
        std::optional<Encoding> prefix; // the first prefix written, if any
        for (;;) {
            if (auto problem = SkipBlanks(i); problem)
                return problem;
            if (i == m_text.size())
                break;
            Piece piece;
            piece.start = i;
            Encoding encoding = Encoding::Ordinary;
            // u8 is tested before u, so u8"…" isn't read as a u prefix followed by 8.
            if (StartsWith(i, U"u8")) {
                encoding = Encoding::Utf8;
                i += 2;
            } else if (At(i) == U'u' || At(i) == U'U' || At(i) == U'L') {
                encoding = At(i) == U'u' ? Encoding::Utf16 : At(i) == U'U' ? Encoding::Utf32 : Encoding::Wide;
                ++i;
            }
            if (At(i) == U'R') {
                piece.raw = true;
                ++i;
            }
            // For the first piece the message asks for a quote; for a later one it says only
            // literals may follow, e.g. for "a" + "b".
            if (At(i) != U'"')
                return Problem{piece.start, m_pieces.empty() ? "a string literal starts with a quote (\")"
                                                             : "only more string literals may follow a literal"};
            ++i;
            if (auto problem = piece.raw ? FindRawEnd(i, piece) : FindOrdinaryEnd(i, piece); problem)
                return problem;
            if (IsIdentifierStart(At(i)))
                while (IsIdentifierPart(At(i)))
                    ++i; // a suffix such as s or sv changes the type, not the characters
            // Unprefixed pieces join any prefix, but two different prefixes fail: for u"a" U"b"
            // the problem is at the second piece. The first prefix found decides the encoding of
            // every piece, ordinary ones before it included.
            if (encoding != Encoding::Ordinary) {
                if (prefix && *prefix != encoding)
                    return Problem{piece.start, std::string("a ") + std::string(PrefixName(*prefix)) +
                                                    " literal cannot be joined with a " +
                                                    std::string(PrefixName(encoding)) + " literal"};
                prefix = encoding;
            }
            m_pieces.push_back(piece);
        }
        if (m_pieces.empty())
            return Problem{i, "there is no string literal"};
        m_encoding = prefix.value_or(Encoding::Ordinary);
        return std::nullopt;
    }

    std::optional<Problem> SkipBlanks(std::size_t& i) const
    {
        for (;;) {
            while (IsSpace(At(i)) && i < m_text.size())
                ++i;
            // A line comment stops before its newline, which the next round skips as a blank.
            if (StartsWith(i, U"//")) {
                while (i < m_text.size() && At(i) != U'\n')
                    ++i;
            } else if (StartsWith(i, U"/*")) {
                const std::size_t start = i;
                i += 2;
                while (i < m_text.size() && !StartsWith(i, U"*/"))
                    ++i;
                if (i == m_text.size())
                    return Problem{start, "the comment is not closed"};
                i += 2;
            } else {
                return std::nullopt;
            }
        }
    }

    std::optional<Problem> FindOrdinaryEnd(std::size_t& i, Piece& piece) const
    {
        piece.bodyStart = i;
        for (; i < m_text.size(); ++i) {
            if (At(i) == U'"') {
                piece.bodyEnd = i++;
                return std::nullopt;
            }
            // A backslash skips the next character, so \" doesn't end the body. Before CR LF it
            // skips both, so a backslash-joined line isn't taken for a bare break. A backslash as
            // the text's last character ends in the not-closed problem.
            if (At(i) == U'\\' && i + 1 < m_text.size())
                i += At(i + 1) == U'\r' && At(i + 2) == U'\n' ? 2 : 1; // an escaped character, or a joined line
            else if (At(i) == U'\n' || At(i) == U'\r')
                return Problem{i, "an ordinary literal ends on its line: a line break needs \\n, or a raw "
                                  "literal"};
        }
        return Problem{m_text.size(), "the literal is not closed: a quote (\") is missing at the end"};
    }

    std::optional<Problem> FindRawEnd(std::size_t& i, Piece& piece)
    {
        // The delimiter is everything between the quote and "(": in R"xy(a)xy" it is xy, and the
        // body ends at the first )xy".
        const std::size_t delimiterStart = i;
        while (i < m_text.size() && At(i) != U'(') {
            const char32_t c = At(i);
            if (IsSpace(c) || c == U')' || c == U'\\' || c < 0x20 || c > 0x7E)
                return Problem{i, "a raw literal's delimiter cannot hold " + Shown(c)};
            // This is checked before a 17th character is taken: an offset of 16 means 16 are
            // already read.
            if (i - delimiterStart == 16)
                return Problem{i, "a raw literal's delimiter has at most 16 characters"};
            ++i;
        }
        if (i == m_text.size())
            return Problem{i, "a raw literal needs a parenthesis after its delimiter: R\"delimiter( ... )delimiter\""};
        std::u32string closing = U")";
        closing.append(m_text, delimiterStart, i - delimiterStart);
        closing += U'"';
        piece.bodyStart = ++i;
        // The body ends at the first closing sequence, so no body can contain )delimiter".
        const std::size_t end = std::u32string_view(m_text).find(closing, i);
        if (end == std::u32string::npos)
            return Problem{m_text.size(), "the raw literal is not closed: " + Narrow(closing) + " is missing"};
        piece.bodyEnd = end;
        i = end + closing.size();
        return std::nullopt;
    }

    static std::string Narrow(std::u32string_view s)
    {
        std::string out;
        for (char32_t c : s)
            AppendUtf8(out, c);
        return out;
    }

    std::optional<Problem> ReadRaw(const Piece& piece)
    {
        for (std::size_t i = piece.bodyStart; i < piece.bodyEnd; ++i) {
            // In a raw body, CR LF gives one line break: the CR is skipped and only the LF is put,
            // unless the LF lies past the body's end.
            if (At(i) == U'\r' && At(i + 1) == U'\n' && i + 1 < piece.bodyEnd)
                continue; // a source file's line break is one character
            if (auto problem = PutCharacter(i, At(i)); problem)
                return problem;
        }
        return std::nullopt;
    }

    std::optional<Problem> ReadOrdinary(const Piece& piece)
    {
        for (std::size_t i = piece.bodyStart; i < piece.bodyEnd;) {
            std::optional<Problem> problem;
            if (At(i) == U'\\') {
                // ReadEscape moves i past as many characters as the escape spans.
                problem = ReadEscape(i, piece.bodyEnd);
            } else {
                problem = PutCharacter(i, At(i));
                ++i;
            }
            if (problem)
                return problem;
        }
        return std::nullopt;
    }

    // Reads the escape at i and moves i past it.
    std::optional<Problem> ReadEscape(std::size_t& i, std::size_t end)
    {
        const std::size_t start = i++;
        const char32_t c = At(i);
        // A backslash-newline in the body puts nothing, since it joins the lines; FindOrdinaryEnd
        // let it through for this.
        if (c == U'\n' || (c == U'\r' && At(i + 1) == U'\n')) {
            i += c == U'\r' ? 2 : 1; // a backslash at the end of a line joins the next to it
            return std::nullopt;
        }
        // kSimple's letters map by position to kValues: n at position 7 gives the line feed at
        // position 7.
        static constexpr std::u32string_view kSimple = U"'\"?\\abfnrtv";
        static constexpr std::u32string_view kValues = U"'\"?\\\a\b\f\n\r\t\v";
        if (const std::size_t k = kSimple.find(c); k != std::u32string_view::npos) {
            ++i;
            return PutCharacter(start, kValues[k]);
        }
        // Octal takes one to three digits and stops at the first non-octal one, so \1234 puts the
        // unit 83 and then the character 4.
        if (c >= U'0' && c <= U'7') {
            std::uint32_t value = 0;
            for (int n = 0; n < 3 && i < end && At(i) >= U'0' && At(i) <= U'7'; ++n)
                value = value * 8 + (At(i++) - U'0');
            return PutUnit(start, value);
        }
        // Without braces, \o and \x take every digit that follows (a count of 0), so \x41 puts the
        // unit 0x41 and \x41B puts 0x41B.
        if (c == U'o' || c == U'x') {
            ++i;
            const int base = c == U'o' ? 8 : 16;
            auto value = ReadNumber(i, end, base, 0, start);
            if (!value)
                return m_numberProblem;
            return PutUnit(start, *value);
        }
        if (c == U'u' || c == U'U') {
            ++i;
            auto value = ReadNumber(i, end, 16, c == U'u' ? 4 : 8, start);
            if (!value)
                return m_numberProblem;
            if (*value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF))
                return Problem{start, "a universal character name names a character: not a surrogate, and at most "
                                      "U+10FFFF"};
            // A universal character name names a character, not a unit, so it goes through
            // PutCharacter and is encoded for the prefix.
            return PutCharacter(start, static_cast<char32_t>(*value));
        }
        if (c == U'N')
            return Problem{start, "named characters (\\N{...}) are not read here: write \\u or the character"};
        if (i >= end)
            return Problem{start, "a backslash ends the literal: write \\\\ for a backslash"};
        // An unknown escape is rejected with a hint, e.g. \q suggests \\q.
        return Problem{start, "\\" + Shown(c) + " is no escape sequence of C++: write \\\\" + Shown(c) +
                                  " for a backslash and " + Shown(c)};
    }

    // Digits in base after an escape's letter: exactly `digits` of them, or
    // as many as there are when 0, or any number in braces.
    std::optional<std::uint64_t> ReadNumber(std::size_t& i, std::size_t end, int base, int digits,
                                            std::size_t escapeStart)
    {
        // Braces allow any number of digits. The value is checked after each digit so it never
        // passes 32 bits: \x{100000000} fails at its ninth digit.
        const bool braced = At(i) == U'{';
        if (braced)
            ++i;
        std::uint64_t value = 0;
        int count = 0;
        const auto digit = [&](char32_t c) {
            return base == 8 ? (c >= U'0' && c <= U'7' ? int(c - U'0') : -1) : HexValue(c);
        };
        while (i < end && digit(At(i)) >= 0 && (braced || digits == 0 || count < digits)) {
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit(At(i++)));
            ++count;
            if (value > 0xFFFFFFFF) {
                m_numberProblem = Problem{escapeStart, "the escape's value is out of range"};
                return std::nullopt;
            }
        }
        // The braces must close right after the digits, so \x{4g} fails at the g.
        if (braced && At(i) != U'}') {
            m_numberProblem = Problem{i, "the escape's braces hold only digits and are closed by }"};
            return std::nullopt;
        }
        if (braced)
            ++i;
        if (count == 0 || (!braced && digits != 0 && count < digits)) {
            m_numberProblem =
                Problem{escapeStart, count == 0 ? "the escape has no digits"
                                                : "the escape needs " + std::to_string(digits) + " hexadecimal digits"};
            return std::nullopt;
        }
        return value;
    }

    // A character of the source, or of a universal character name: the
    // encoding's units for it.
    std::optional<Problem> PutCharacter(std::size_t at, char32_t c)
    {
        // Surrogate code points cannot be encoded, so they fail here instead of giving units.
        if (c >= 0xD800 && c <= 0xDFFF)
            return Problem{at, "a lone surrogate is no character of a source file"};
        // Ordinary and u8 literals both get UTF-8 bytes, one unit each, which Finish decodes
        // again.
        if (m_encoding == Encoding::Ordinary || m_encoding == Encoding::Utf8) {
            std::string bytes;
            AppendUtf8(bytes, c);
            for (char b : bytes)
                PutRaw(at, static_cast<unsigned char>(b));
        } else if (m_encoding == Encoding::Utf16 && c > 0xFFFF) {
            // Above U+FFFF a u literal gets a surrogate pair: U+1F600 gives 0xD83D and then
            // 0xDE00.
            PutRaw(at, 0xD800 + ((c - 0x10000) >> 10));
            PutRaw(at, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            PutRaw(at, c);
        }
        return std::nullopt;
    }

    // A numeric escape: one code unit of the encoding.
    std::optional<Problem> PutUnit(std::size_t at, std::uint64_t value)
    {
        // A numeric escape is one unit as written. In a u8 literal, \xE9 is the byte 0xE9 and not
        // U+00E9, so Finish may reject the bytes as not UTF-8. \x100 does not fit in a byte at
        // all.
        if (value > MaxUnit(m_encoding))
            return Problem{at, "the escape's value does not fit in one code unit of a" +
                                   std::string(m_encoding == Encoding::Ordinary ? "n" : "") + " " +
                                   std::string(PrefixName(m_encoding)) + " literal"};
        // In U and L literals a unit is a code point, so it must be at most 0x10FFFF to become
        // text.
        if (IsUnitPerCodePoint(m_encoding) && value > 0x10FFFF)
            return Problem{at, "the escape's value is beyond Unicode: a text cannot hold it"};
        PutRaw(at, static_cast<std::uint32_t>(value));
        return std::nullopt;
    }

    void PutRaw(std::size_t at, std::uint32_t unit)
    {
        m_units.push_back(unit);
        // m_unitSource runs alongside m_units, so Finish can trace a UTF-8 error back to its
        // source character.
        m_unitSource.push_back(at);
    }

    // The units as UTF-16 text.
    std::optional<Problem> Finish(std::u16string& value) const
    {
        if (m_encoding == Encoding::Ordinary || m_encoding == Encoding::Utf8) {
            // Every unit here is at most 0xFF, so narrowing it to char keeps its value.
            std::string bytes(m_units.begin(), m_units.end());
            Utf8Decoded decoded = DecodeUtf8(bytes);
            // The error offset is a byte index into m_units, so it indexes m_unitSource directly.
            if (decoded.errorOffset)
                return Problem{m_unitSource[*decoded.errorOffset],
                               "the literal's bytes are not UTF-8 (byte " + std::to_string(*decoded.errorOffset) +
                                   " of its value): this text would not be the one a program reads"};
            value = std::move(decoded.text);
            return std::nullopt;
        }
        // Units up to 0xFFFF pass as they are, including any lone surrogate from a numeric escape
        // in a u literal. Larger units split into a pair.
        for (std::uint32_t unit : m_units) {
            if (unit > 0xFFFF) {
                value += static_cast<char16_t>(0xD800 + ((unit - 0x10000) >> 10));
                value += static_cast<char16_t>(0xDC00 + ((unit - 0x10000) & 0x3FF));
            } else {
                value += static_cast<char16_t>(unit);
            }
        }
        return std::nullopt;
    }

    std::u32string m_text;
    std::vector<Piece> m_pieces;
    Encoding m_encoding = Encoding::Ordinary;
    std::vector<std::uint32_t> m_units;
    std::vector<std::size_t> m_unitSource; // the character each unit comes from
    // Set by ReadNumber whenever it returns nothing, and read only right after that.
    Problem m_numberProblem{0, {}};
};

bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A raw literal can carry text only if it has no lone surrogates and no control characters other
// than tab and line feed. CR is excluded too, since CR LF in a raw body reads back as LF.
bool RawCarries(std::u16string_view text)
{
    bool carries = true;
    ForEachCodePoint(text, [&](char32_t c, bool lone) {
        if (lone || (IsControl(c) && c != U'\t' && c != U'\n'))
            carries = false;
    });
    return carries;
}

} // namespace

LiteralReading ReadCppLiteral(std::u16string_view text)
{
    return Reader(text).Read();
}

std::u16string RawCppLiteral(std::u16string_view text)
{
    if (!RawCarries(text))
        return OrdinaryCppLiteral(text);
    std::u16string delimiter;
    // A delimiter is needed only when the text holds )". It tries re, then re1, re2, … until one
    // is not in the text: text containing re and re1 gets re2.
    if (text.find(u")\"") != std::u16string_view::npos) {
        delimiter = u"re";
        for (int n = 1; text.find(delimiter) != std::u16string_view::npos; ++n) {
            const std::string digits = std::to_string(n);
            delimiter = u"re" + std::u16string(digits.begin(), digits.end());
        }
    }
    return u"R\"" + delimiter + u"(" + std::u16string(text) + u")" + delimiter + u"\"";
}

std::u16string OrdinaryCppLiteral(std::u16string_view text)
{
    bool wide = false;
    // Any lone surrogate makes the literal u-prefixed, where each one is written as a \x escape of
    // one 16-bit unit.
    ForEachCodePoint(text, [&](char32_t, bool lone) { wide = wide || lone; });
    const std::u16string_view open = wide ? u"u\"" : u"\"";
    std::u16string out(open);
    static constexpr std::u16string_view kSimple = u"\a\b\f\n\r\t\v";
    static constexpr std::u16string_view kLetters = u"abfnrtv";
    bool hexOpen = false; // the last escape was \x: a hex digit after it would join it
    char16_t previous = 0;
    for (char16_t c : text) {
        // A hex digit right after a \x escape would extend it, so the literal is closed and a new
        // one opened with the same prefix, e.g. \xD800" u"A.
        if (hexOpen && HexValue(c) >= 0)
            out += u"\" " + std::u16string(open);
        hexOpen = false;
        // Backslash and quote are always escaped, and a ? that follows another ? is escaped so the
        // pair cannot form a trigraph.
        if (c == u'\\' || c == u'"' || (c == u'?' && previous == u'?')) {
            out += u'\\';
            out += c;
        } else if (const std::size_t k = kSimple.find(c); k != std::u16string_view::npos) {
            out += u'\\';
            out += kLetters[k];
        } else if (c < 0x20 || c == 0x7F) {
            // Other control characters become exactly three octal digits, so a digit after them
            // cannot join the escape: 0x1B gives \033, and NUL gives \000.
            out += u'\\';
            out += static_cast<char16_t>(u'0' + ((c >> 6) & 7));
            out += static_cast<char16_t>(u'0' + ((c >> 3) & 7));
            out += static_cast<char16_t>(u'0' + (c & 7));
        } else if ((c >= 0x80 && c <= 0x9F) || (wide && c >= 0xD800 && c <= 0xDFFF)) {
            static constexpr char16_t kHex[] = u"0123456789ABCDEF";
            out += c <= 0x9F ? u"\\u00" : u"\\x";
            if (c > 0x9F) {
                out += kHex[c >> 12];
                out += kHex[(c >> 8) & 0xF];
            }
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
            hexOpen = c > 0x9F;
        } else {
            out += c;
        }
        previous = c;
    }
    out += u'"';
    return out;
}
