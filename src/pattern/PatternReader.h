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

// Whose reading: each library has a parser of its own, and the reader
// follows the one chosen, whichever library it is compiled against.
enum class RegexLibrary { LibStdCxx, LibCxx };

// An error code by name, the same whichever library the reader is compiled
// against (their numbers differ): the thirteen the standard names and the
// codes each library has of its own.
enum class PatternCode : std::uint8_t {
    Collate,
    Ctype,
    Escape,
    Backref,
    Brack,
    Paren,
    Brace,
    BadBrace,
    Range,
    Space,
    BadRepeat,
    Complexity,
    Stack,
    LibstdcxxNul, // libstdc++'s 13: a NUL character outside ECMAScript
    LibcxxEmpty,  // libc++'s 15 (__re_err_empty): an empty expression, or a rest it could not read
    LibcxxParse,  // libc++'s 17 (__re_err_parse): the parser stopped before the end
};

// The code as the library the core is compiled against numbers it; nullopt
// for a code of the other library's own.
std::optional<std::regex_constants::error_type> LibraryCode(PatternCode code);
// A code the core's library raised, by name; nullopt for one the reader never gives.
std::optional<PatternCode> ToPatternCode(std::regex_constants::error_type code);
// "error_paren"; a library's own code by its number there: "error_type(15)".
std::string PatternCodeName(PatternCode code);
bool IsStandardCode(PatternCode code);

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
    Ignored,          // what the library skips without reading it (libc++'s egrep)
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
    PatternCode code = PatternCode::Paren;
    PatternSpan at;             // what is there: the characters the library stopped at
    std::string libraryMessage; // the library's what() where it says more than the code
    std::string description;    // what is wrong there, in a few words
};

struct PatternReading {
    std::vector<PatternNode> nodes; // empty when the pattern is refused
    std::int32_t root = -1;
    std::int32_t markCount = 0; // what mark_count() gives
    std::optional<PatternError> error;
    std::vector<PatternSpan> removedWhitespace;     // box spans the evaluation drops
    RegexLibrary library = RegexLibrary::LibStdCxx; // whose reading it is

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
