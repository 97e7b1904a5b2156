#pragma once

#include <cstdint>
#include <locale>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

// A reader of the six std::regex grammars that follows the library's own
// parser token by token, so that it accepts, refuses (with the same code) and
// counts groups exactly as the library does, and says where and why.

// Whose reading: libc++ parses differently in many places and is not read
// yet; LibCxx gives libstdc++'s reading for now (see docs/pattern-reader.md).
enum class RegexLibrary { LibStdCxx, LibCxx };

// A half-open range [begin, end) of pattern characters.
struct PatternSpan {
    std::int32_t begin = 0;
    std::int32_t end = 0;

    bool Contains(std::int32_t x) const { return begin <= x && x < end; }
    bool operator==(const PatternSpan&) const = default;
};

enum class PatternNodeKind : std::uint8_t {
    Alternation,
    Sequence,
    Empty, // an alternative with nothing in it
    Group, // capturing; number counts from 1
    NonCapturingGroup,
    Lookahead, // negated for (?!
    Quantifier,
    LineBegin,
    LineEnd,
    WordBoundary, // negated for \B
    AnyCharacter,
    Literal,
    CharacterEscape, // \n \t \0 and the like: value is the character
    ControlEscape,   // \cX
    HexEscape,       // \xNN
    UnicodeEscape,   // \uNNNN
    OctalEscape,     // awk's \ddd
    IdentityEscape,  // a backslash before a character that stands for itself
    ClassEscape,     // \d \D \s \S \w \W
    Backreference,
    Bracket, // negated for [^
    BracketRange,
    NamedClass,       // [:alpha:]
    EquivalenceClass, // [=a=]
    CollatingElement, // [.hyphen.]
};

struct PatternNode {
    PatternNodeKind kind = PatternNodeKind::Empty;
    PatternSpan span;  // all of its characters
    PatternSpan token; // its own: a group's opening, a quantifier's operator, a bracket's [ or [^
    PatternSpan close; // a group's or bracket's closing; empty otherwise
    std::vector<std::int32_t> children;
    std::int32_t number = 0; // a group's or back-reference's number
    std::int64_t min = 0;    // quantifier bounds as the library reads them;
    std::int64_t max = -1;   // max -1: no upper bound
    bool negated = false;    // (?! \B [^ \D \S \W
    bool greedy = true;      // quantifiers
    char32_t value = 0;      // the character a literal or escape stands for
    std::string name;        // class, equivalence or collating name
};

struct PatternError {
    std::regex_constants::error_type code = std::regex_constants::error_paren;
    PatternSpan at;             // what is there: the characters the library stopped at
    std::string libraryMessage; // the library's what() where it says more than the code
    std::string description;    // what is wrong there, in a few words
};

struct PatternReading {
    std::vector<PatternNode> nodes; // empty when the pattern is refused
    std::int32_t root = -1;
    std::int32_t markCount = 0; // what mark_count() gives
    std::optional<PatternError> error;
    std::vector<PatternSpan> removedWhitespace; // box spans the evaluation drops

    bool Valid() const { return !error.has_value(); }
};

// Reads the engine's characters exactly as a std::wregex built with flags and
// imbued with locale reads them. Spans count wchar_t characters.
PatternReading ReadPattern(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                           RegexLibrary library, const std::locale& locale);

// Reads a pattern box's text as the evaluation compiles it (surrogate pairs
// one character, Ignore Whitespace's removal done first). Spans are UTF-16
// offsets into boxText.
PatternReading ReadPatternText(std::u16string_view boxText, std::regex_constants::syntax_option_type flags,
                               bool ignoreWhitespace, RegexLibrary library, const std::locale& locale);

// "ECMAScript", "BRE", ... for the grammar among flags.
std::string GrammarName(std::regex_constants::syntax_option_type flags);

// The deepest node whose own characters hold position x, or -1.
std::int32_t NodeAt(const PatternReading& reading, std::int32_t x);
