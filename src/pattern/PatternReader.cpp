/*
 * Reads a std::regex pattern the way libstdc++ compiles it and returns a tree of PatternNodes with
 * source spans, the count of capturing groups, or the first error that library would throw, mapped
 * to a PatternCode. Scanner turns the wide pattern into one lookahead token at a time, switching
 * between normal, bracket and interval modes. Compiler consumes those tokens by recursive descent
 * (Disjunction, Alternative, Term, then Assertion, Atom and Quantifier), adding nodes to a
 * NodeList while StateCounter rebuilds the library's automaton links, so the state limit trips on
 * the same repeat. Every error is thrown through Refuse and caught once, in Compiler::Read, into
 * reading.error. ReadPatternText optionally drops whitespace from UTF-16 box text, reads the rest
 * and maps every span back to box offsets, and NodeAt picks the node under one such offset.
 */
#include "PatternReader.h"

#include "ReaderParts.h"
#include "eval/RegexTables.h"
#include "eval/WideText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

// The scanner and compiler below follow libstdc++'s own, function for
// function, because what the library accepts is defined by the order in which
// it looks at things: its scanner reads one token ahead and throws as soon as
// that token is malformed, and its automaton has a state limit that is reached
// while quantifiers copy what they repeat. Reading in a different order would
// give a different error for the same pattern.

namespace {

namespace rc = std::regex_constants;
using Flags = rc::syntax_option_type;
using Kind = PatternNodeKind;
using reader::IsEcma;
using reader::kMaxDepth;
using reader::Refusal;
using reader::Refuse;
using reader::Shown;

#ifdef __STRICT_ANSI__
// POSIX leaves a backslash before an ordinary character undefined, and
// libstdc++ refuses it in strict mode, which -std=c++NN (not gnu++NN) selects.
constexpr bool kRefuseOrdinaryEscapes = true;
#else
// Outside strict mode, EatEscapePosix reads a backslash before an ordinary character in a POSIX
// grammar as that character, marked IdentityEscape.
constexpr bool kRefuseOrdinaryEscapes = false;
#endif

// The library's own limit on automaton states.
constexpr std::size_t kStateLimit = 100000;

// Token kinds the scanner can produce: DupCount is a run of digits inside an interval, BracketDash
// is any `-` inside brackets (the compiler decides whether it is literal or a range), and Eof is
// produced whenever the position has reached the end.
enum class Tok {
    AnyChar,
    OrdChar,
    OctNum,
    HexNum,
    Backref,
    SubexprBegin,
    SubexprNoGroupBegin,
    LookaheadBegin,
    SubexprEnd,
    BracketBegin,
    BracketNegBegin,
    BracketEnd,
    IntervalBegin,
    IntervalEnd,
    QuotedClass,
    CharClassName,
    CollSymbol,
    EquivClassName,
    Opt,
    Or,
    Closure0,
    Closure1,
    LineBegin,
    LineEnd,
    WordBound,
    Comma,
    DupCount,
    Eof,
    BracketDash,
};

// The single lookahead token. span is in wide-character offsets of the pattern, and value holds
// the character, the digits, the class letter or the class name, depending on type.
struct Token {
    Tok type = Tok::Eof;
    std::wstring value;
    PatternSpan span;
    Kind charKind = Kind::Literal; // what an OrdChar or HexNum was written as
    bool negated = false;          // lookahead and word boundary
};

// Produces one token per Advance call and holds it as Current until the next call. Any malformed
// input throws a Refusal from inside Advance, so a token fails at the moment the compiler asks for
// it, not when it is used.
class Scanner {
public:
    Scanner(std::wstring_view pattern, Flags flags, const std::ctype<wchar_t>& ctype)
        : m_p(pattern), m_n(static_cast<std::int32_t>(pattern.size())), m_flags(flags), m_ctype(ctype)
    {
        m_ecma = IsEcma(flags);
        m_basic = (flags & (rc::basic | rc::grep)) != 0;
        m_awk = (flags & rc::awk) != 0;
        // ECMAScript is tested first, so it wins over any other grammar flag. In grep and egrep
        // the newline is special and falls into the alternation case of ScanNormal. awk is not
        // listed, so it gets the final set, which matches extended.
        m_spec = m_ecma                   ? "^$\\.*+?()[]{}|"
                 : (flags & rc::basic)    ? ".[\\*^$"
                 : (flags & rc::extended) ? ".[\\()*+?{|^$"
                 : (flags & rc::grep)     ? ".[\\*^$\n"
                 : (flags & rc::egrep)    ? ".[\\()*+?{|^$\n"
                                          : ".[\\()*+?{|^$";
    }

    const Token& Current() const { return m_tok; }
    std::wstring_view Text(PatternSpan s) const { return m_p.substr(s.begin, s.end - s.begin); }

    // Mode changes made while scanning a token, such as entering a bracket, only affect the next
    // call. The span always runs from where this token started to where scanning stopped,
    // including any escape characters consumed.
    void Advance()
    {
        m_tok = Token{};
        const std::int32_t start = m_pos;
        // At the end, Eof is returned with an empty span whatever the mode, so an unclosed bracket
        // or interval is reported by the compiler when it meets this Eof.
        if (m_pos == m_n) {
            m_tok.span = {m_pos, m_pos};
            return;
        }
        if (m_state == State::Normal)
            ScanNormal();
        else if (m_state == State::InBracket)
            ScanInBracket();
        else
            ScanInBrace();
        m_tok.span = {start, m_pos};
    }

private:
    enum class State { Normal, InBrace, InBracket };

    // The character at i, or the string's terminating NUL one past the end,
    // which the library reads there.
    wchar_t At(std::int32_t i) const { return i < m_n ? m_p[static_cast<std::size_t>(i)] : L'\0'; }
    // Uses the locale's ctype, so any character that facet classes as a digit counts here.
    bool IsDigit(wchar_t c) const { return m_ctype.is(std::ctype_base::digit, c); }
    // Characters that cannot be narrowed become a space, which no special set holds, so they are
    // always ordinary. std::strchr also finds the terminating NUL when searching for '\0', so a
    // NUL character counts as special in every grammar and reaches the NUL branch of ScanNormal.
    bool IsSpecial(wchar_t c) const { return std::strchr(m_spec, m_ctype.narrow(c, ' ')) != nullptr; }

    void Set(Tok t, std::wstring value = {}, Kind kind = Kind::Literal)
    {
        m_tok.type = t;
        m_tok.value = std::move(value);
        m_tok.charKind = kind;
    }
    void Ord(wchar_t c, Kind kind) { Set(Tok::OrdChar, std::wstring(1, c), kind); }

    // Scans one token in normal mode. Any character outside the grammar's special set is a
    // literal. Specials are sorted by the exact character, and the escape branch may first replace
    // c with the character after the backslash.
    void ScanNormal()
    {
        const std::int32_t start = m_pos;
        wchar_t c = m_p[static_cast<std::size_t>(m_pos++)];
        if (!IsSpecial(c)) {
            Ord(c, Kind::Literal);
            return;
        }
        if (c == L'\\') {
            if (m_pos == m_n)
                Refuse(PatternCode::Escape, {start, m_pos}, "a backslash ends the pattern; it escapes nothing",
                       "Invalid escape at end of regular expression");
            const wchar_t next = At(m_pos);
            // In basic and grep, `\(`, `\)` and `\{` are the group and interval delimiters, so c
            // becomes the bracketing character and the code below handles it like a bare one. Any
            // other escape, in any grammar, goes to EatEscape.
            if (!m_basic || (next != L'(' && next != L')' && next != L'{')) {
                EatEscape(start);
                return;
            }
            c = m_p[static_cast<std::size_t>(m_pos++)];
        }
        if (c == L'(') {
            // Only ECMAScript reads `(?`. In the other grammars, a `?` after `(` is an ordinary
            // following token.
            if (m_ecma && At(m_pos) == L'?') {
                if (++m_pos == m_n)
                    Refuse(PatternCode::Paren, {start, m_pos},
                           "`(?` ends the pattern; `(?:`, `(?=` or `(?!` must follow");
                const wchar_t kind = At(m_pos);
                if (kind == L':') {
                    ++m_pos;
                    Set(Tok::SubexprNoGroupBegin);
                } else if (kind == L'=' || kind == L'!') {
                    ++m_pos;
                    Set(Tok::LookaheadBegin);
                    m_tok.negated = kind == L'!';
                } else {
                    RefuseGroupKind(start);
                }
            } else if (m_flags & rc::nosubs) {
                Set(Tok::SubexprNoGroupBegin);
            } else {
                Set(Tok::SubexprBegin);
            }
        } else if (c == L')') {
            Set(Tok::SubexprEnd);
        } else if (c == L'[') {
            // m_atBracketStart lets a `]` immediately after `[` or `[^` be a literal in POSIX
            // grammars, while ECMAScript treats it as the close, so `[]` is an empty bracket
            // there.
            m_state = State::InBracket;
            m_atBracketStart = true;
            m_bracketOpen = start;
            if (m_pos != m_n && At(m_pos) == L'^') {
                ++m_pos;
                Set(Tok::BracketNegBegin);
            } else {
                Set(Tok::BracketBegin);
            }
        } else if (c == L'{') {
            // In basic and grep, a bare `{` is not special, so only `\{` arrives here.
            m_state = State::InBrace;
            m_braceOpen = {start, m_pos};
            Set(Tok::IntervalBegin);
        } else if (c == L'\0') {
            // A NUL is accepted as a literal only in ECMAScript, and refused with the
            // library-specific PatternCode in every POSIX grammar.
            if (!m_ecma)
                Refuse(PatternCode::LibstdcxxNul, {start, m_pos},
                       "a NUL character cannot stand in a " + GrammarName(m_flags) + " pattern");
            Ord(c, Kind::Literal);
        } else if (c != L']' && c != L'}') {
            switch (m_ctype.narrow(c, '\0')) {
            case '^':
                Set(Tok::LineBegin);
                break;
            case '$':
                Set(Tok::LineEnd);
                break;
            case '.':
                Set(Tok::AnyChar);
                break;
            case '*':
                Set(Tok::Closure0);
                break;
            case '+':
                Set(Tok::Closure1);
                break;
            case '?':
                Set(Tok::Opt);
                break;
            default: // '|' and, in grep and egrep, a line break
                Set(Tok::Or);
                break;
            }
        } else {
            Ord(c, Kind::Literal);
        }
    }

    // Picks the most specific description for a `(?` that is followed by an unknown character. All
    // three refusals carry the same library message. For lookbehind, the span covers four
    // characters, such as `(?<=`. Otherwise it covers `(?` and the offending character.
    [[noreturn]] void RefuseGroupKind(std::int32_t start)
    {
        const char* message = "Invalid '(?...)' zero-width assertion in regular expression";
        const wchar_t kind = At(m_pos);
        const PatternSpan at{start, m_pos + 1};
        const std::string shown = "`" + Shown(Text(at)) + "`";
        if (kind == L'<' && (At(m_pos + 1) == L'=' || At(m_pos + 1) == L'!'))
            Refuse(PatternCode::Paren, {start, m_pos + 2}, "lookbehind is not part of ECMAScript in std::regex",
                   message);
        if (kind == L'<' || kind == L'P' || kind == L'\'')
            Refuse(PatternCode::Paren, at, shown + ": named groups are not part of ECMAScript in std::regex", message);
        Refuse(PatternCode::Paren, at, shown + " is no group std::regex knows; only `(?:`, `(?=` and `(?!` are",
               message);
    }

    void ScanInBracket()
    {
        if (m_pos == m_n)
            Refuse(PatternCode::Brack, {m_bracketOpen, m_bracketOpen + 1}, "this `[` is never closed by `]`");
        const std::int32_t start = m_pos;
        const wchar_t c = m_p[static_cast<std::size_t>(m_pos++)];
        // Every dash inside brackets is passed on as its own token. Only the compiler knows
        // whether a character came before it, which decides between a literal and a range.
        if (c == L'-') {
            Set(Tok::BracketDash);
        } else if (c == L'[') {
            if (m_pos == m_n)
                Refuse(PatternCode::Brack, {start, m_pos}, "`[` ends the pattern inside a bracket expression",
                       "Incomplete '[[' character class in regular expression");
            const wchar_t kind = At(m_pos);
            // `[.`, `[:` and `[=` open a collating symbol, a character class and an equivalence
            // class. EatClass then consumes everything up to the matching `.]`, `:]` or `=]`. A
            // `[` followed by anything else is a literal.
            if (kind == L'.' || kind == L':' || kind == L'=') {
                ++m_pos;
                Set(kind == L'.' ? Tok::CollSymbol : kind == L':' ? Tok::CharClassName : Tok::EquivClassName);
                EatClass(static_cast<char>(kind), start);
            } else {
                Ord(c, Kind::Literal);
            }
        } else if (c == L']' && (m_ecma || !m_atBracketStart)) {
            Set(Tok::BracketEnd);
            m_state = State::Normal;
        } else if (c == L'\\' && (m_ecma || m_awk)) {
            EatEscape(start);
        } else {
            Ord(c, Kind::Literal);
        }
        // Cleared after every token, so only the very first item after `[` or `[^` gets the
        // literal-`]` treatment.
        m_atBracketStart = false;
    }

    void ScanInBrace()
    {
        if (m_pos == m_n)
            Refuse(PatternCode::Brace, m_braceOpen, "this interval is never closed");
        const std::int32_t start = m_pos;
        const wchar_t c = m_p[static_cast<std::size_t>(m_pos++)];
        // Digits are read greedily into one DupCount, so `{12,3}` yields DupCount "12", Comma,
        // DupCount "3". Size limits are not checked here.
        if (IsDigit(c)) {
            std::wstring digits(1, c);
            while (m_pos != m_n && IsDigit(At(m_pos)))
                digits += m_p[static_cast<std::size_t>(m_pos++)];
            Set(Tok::DupCount, std::move(digits));
        } else if (c == L',') {
            Set(Tok::Comma);
        } else if (m_basic) {
            // In basic and grep, the interval closes only with `\}`. A bare `}` or any other
            // character inside is refused with BadBrace.
            if (c == L'\\' && m_pos != m_n && At(m_pos) == L'}') {
                ++m_pos;
                m_state = State::Normal;
                Set(Tok::IntervalEnd);
            } else {
                Refuse(PatternCode::BadBrace, {start, m_pos},
                       "`" + Shown(Text({start, m_pos})) +
                           "` cannot stand in an interval; only digits, one comma and `\\}` can");
            }
        } else if (c == L'}') {
            m_state = State::Normal;
            Set(Tok::IntervalEnd);
        } else {
            Refuse(PatternCode::BadBrace, {start, m_pos},
                   "`" + Shown(Text({start, m_pos})) +
                       "` cannot stand in an interval; only digits, one comma and `}` can");
        }
    }

    void EatEscape(std::int32_t start)
    {
        if (m_ecma)
            EatEscapeEcma(start);
        else
            EatEscapePosix(start);
    }

    [[noreturn]] void RefuseTrailingBackslash(std::int32_t start)
    {
        Refuse(PatternCode::Escape, {start, m_pos}, "a backslash ends the pattern; it escapes nothing");
    }

    // Reads the character after an ECMAScript backslash, which must exist. The table gives
    // single-letter control escapes. `\b` is backspace only inside brackets; elsewhere it is a
    // word boundary. The lookup ignores characters that cannot be narrowed.
    void EatEscapeEcma(std::int32_t start)
    {
        if (m_pos == m_n)
            RefuseTrailingBackslash(start);
        const wchar_t c = m_p[static_cast<std::size_t>(m_pos++)];
        static constexpr std::pair<char, char> kTable[] = {{'0', '\0'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                                           {'r', '\r'}, {'t', '\t'}, {'v', '\v'}};
        const char narrow = m_ctype.narrow(c, '\0');
        const std::pair<char, char>* found = nullptr;
        for (const auto& e : kTable)
            if (narrow != '\0' && e.first == narrow)
                found = &e;
        if (found && (c != L'b' || m_state == State::InBracket)) {
            Ord(m_ctype.widen(found->second), Kind::CharacterEscape);
        } else if (c == L'b' || c == L'B') {
            Set(Tok::WordBound);
            m_tok.negated = c == L'B';
        } else if (c == L'd' || c == L'D' || c == L's' || c == L'S' || c == L'w' || c == L'W') {
            Set(Tok::QuotedClass, std::wstring(1, c));
        } else if (c == L'c') {
            if (m_pos == m_n)
                Refuse(PatternCode::Escape, {start, m_pos}, "`\\c` ends the pattern; a character must follow it",
                       "invalid '\\cX' control character in regular expression");
            Ord(m_p[static_cast<std::size_t>(m_pos++)], Kind::ControlEscape);
        } else if (c == L'x' || c == L'u') {
            const int count = c == L'x' ? 2 : 4;
            std::wstring digits;
            for (int i = 0; i < count; i++) {
                if (m_pos == m_n || !m_ctype.is(std::ctype_base::xdigit, At(m_pos))) {
                    const PatternSpan at{start, m_pos == m_n ? m_pos : m_pos + 1};
                    Refuse(PatternCode::Escape, at,
                           "`\\" + std::string(1, static_cast<char>(c)) + "` needs exactly " + std::to_string(count) +
                               " hexadecimal digits",
                           count == 2 ? "Invalid '\\xNN' control character in regular expression"
                                      : "Invalid '\\uNNNN' control character in regular expression");
                }
                digits += m_p[static_cast<std::size_t>(m_pos++)];
            }
            Set(Tok::HexNum, std::move(digits), count == 2 ? Kind::HexEscape : Kind::UnicodeEscape);
        } else if (IsDigit(c)) {
            std::wstring digits(1, c);
            while (m_pos != m_n && IsDigit(At(m_pos)))
                digits += m_p[static_cast<std::size_t>(m_pos++)];
            Set(Tok::Backref, std::move(digits));
        } else {
            Ord(c, Kind::IdentityEscape);
        }
    }

    // Peeks at the escaped character and consumes it only at the end, except on the awk path,
    // which consumes it itself. The grammar's own special characters are checked first, so in awk
    // a `\.` or `\\` is an identity escape before the awk table is consulted.
    void EatEscapePosix(std::int32_t start)
    {
        if (m_pos == m_n)
            RefuseTrailingBackslash(start);
        const wchar_t c = At(m_pos);
        const char narrow = m_ctype.narrow(c, '\0');
        if (narrow != '\0' && std::strchr(m_spec, narrow) != nullptr) {
            Ord(c, Kind::IdentityEscape);
        } else if (m_awk) {
            EatEscapeAwk(start);
            return;
        } else if (m_basic && IsDigit(c) && c != L'0') {
            Set(Tok::Backref, std::wstring(1, c));
        } else {
            if (kRefuseOrdinaryEscapes)
                Refuse(PatternCode::Escape, {start, m_pos + 1},
                       "`\\" + Shown(std::wstring(1, c)) + "` is no escape in " + GrammarName(m_flags) +
                           "; a backslash before an ordinary character is refused");
            Ord(c, Kind::IdentityEscape);
        }
        ++m_pos;
    }

    // awk escapes: the table's characters, or an octal number of up to three digits from 0 to 7.
    // `\1234` yields OctNum "123" followed by a literal `4`. `\8`, `\9` and any other character
    // are refused.
    void EatEscapeAwk(std::int32_t start)
    {
        const wchar_t c = m_p[static_cast<std::size_t>(m_pos++)];
        static constexpr std::pair<char, char> kTable[] = {{'"', '"'},  {'/', '/'},  {'\\', '\\'}, {'a', '\a'},
                                                           {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'},
                                                           {'t', '\t'}, {'v', '\v'}};
        const char narrow = m_ctype.narrow(c, '\0');
        for (const auto& e : kTable) {
            if (narrow != '\0' && e.first == narrow) {
                Ord(m_ctype.widen(e.second), Kind::CharacterEscape);
                return;
            }
        }
        if (IsDigit(c) && c != L'8' && c != L'9') {
            std::wstring digits(1, c);
            for (int i = 0; i < 2 && m_pos != m_n && IsDigit(At(m_pos)) && At(m_pos) != L'8' && At(m_pos) != L'9'; i++)
                digits += m_p[static_cast<std::size_t>(m_pos++)];
            Set(Tok::OctNum, std::move(digits), Kind::OctalEscape);
            return;
        }
        Refuse(PatternCode::Escape, {start, m_pos}, "`\\" + Shown(std::wstring(1, c)) + "` is no escape in awk");
    }

    // Collects the name up to the first occurrence of the kind character and then requires `]`
    // right after it. `[[:alpha]]` never finds a closing `:`, so it runs to the end and is
    // refused. The span runs from `[` to wherever scanning stopped, with Ctype for `[:` and
    // Collate for the others.
    void EatClass(char kind, std::int32_t start)
    {
        std::wstring name;
        while (m_pos != m_n && At(m_pos) != static_cast<wchar_t>(kind))
            name += m_p[static_cast<std::size_t>(m_pos++)];
        bool closed = m_pos != m_n;
        if (closed)
            ++m_pos; // the kind character itself
        closed = closed && m_pos != m_n && m_p[static_cast<std::size_t>(m_pos++)] == L']';
        if (!closed) {
            const std::string k(1, kind);
            Refuse(kind == ':' ? PatternCode::Ctype : PatternCode::Collate, {start, m_pos},
                   "`[" + k + "` is not closed by `" + k + "]`");
        }
        m_tok.value = std::move(name);
    }

    std::wstring_view m_p;
    std::int32_t m_n;
    // Index of the next unread wide character. It only moves forward, from 0 to m_n.
    std::int32_t m_pos = 0;
    Flags m_flags;
    const std::ctype<wchar_t>& m_ctype;
    const char* m_spec;
    bool m_ecma = false;
    bool m_basic = false;
    bool m_awk = false;
    State m_state = State::Normal;
    bool m_atBracketStart = false;
    // Position of the current bracket's `[`, used for the span of a never-closed bracket.
    std::int32_t m_bracketOpen = 0;
    // Span of the current interval's `{` or `\{`.
    PatternSpan m_braceOpen;
    Token m_tok;
};

// The library's automaton, reduced to what decides its size: which states
// there are and how they link, so that copies made for bounded repeats cover
// exactly the states the library copies.
class StateCounter {
public:
    // A fragment of the automaton, given as the ids of its first and last state. Fragments are
    // joined by pointing the last state's next at another fragment's first.
    struct Seq {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    // Keeps a reference to the compiler's blame span, so a state-limit refusal points at whatever
    // token or interval was last matched when the limit is crossed.
    explicit StateCounter(const PatternSpan& blame) : m_blame(blame) {}

    // Each state's id is its index. The check runs after every insertion, so the throw happens at
    // the exact state that goes past kStateLimit, in the middle of a copy if need be.
    std::int64_t Insert(bool hasAlt = false, std::int64_t next = -1, std::int64_t alt = -1)
    {
        m_states.push_back({next, alt, hasAlt});
        if (m_states.size() > kStateLimit)
            Refuse(PatternCode::Space, m_blame,
                   "the library's automaton would need more than 100000 states here; each repetition copies what "
                   "it repeats",
                   "Number of NFA states exceeds limit. Please use shorter regex string, or use smaller brace "
                   "expression, or make _GLIBCXX_REGEX_STATE_LIMIT larger.");
        return static_cast<std::int64_t>(m_states.size()) - 1;
    }
    Seq Single(bool hasAlt = false, std::int64_t next = -1, std::int64_t alt = -1)
    {
        const auto id = Insert(hasAlt, next, alt);
        return {id, id};
    }
    void Append(Seq& s, std::int64_t id)
    {
        m_states[static_cast<std::size_t>(s.end)].next = id;
        s.end = id;
    }
    void Append(Seq& s, const Seq& t)
    {
        m_states[static_cast<std::size_t>(s.end)].next = t.start;
        s.end = t.end;
    }
    // Used on the branch states of a bounded repeat after all of its copies exist. They are built
    // with next at the copy and alt at the shared end, and end up with next at the end and alt at
    // the copy.
    void SwapLinks(std::int64_t id)
    {
        auto& st = m_states[static_cast<std::size_t>(id)];
        std::swap(st.next, st.alt);
    }

    // The library's copy: a depth-first walk from the start that does not go
    // past the end, then every link redirected to the copies.
    Seq Clone(const Seq& s)
    {
        // m_copyOf grows to cover every state present before this copy starts. Copies inserted
        // during the walk lie beyond that size, and Copied treats them as not copied.
        if (m_copyOf.size() < m_states.size())
            m_copyOf.resize(m_states.size(), -1);
        m_todo.clear();
        m_copied.clear();
        m_todo.push_back(s.start);
        while (!m_todo.empty()) {
            const auto u = m_todo.back();
            m_todo.pop_back();
            const State dup = m_states[static_cast<std::size_t>(u)];
            m_copyOf[static_cast<std::size_t>(u)] = Insert(dup.hasAlt, dup.next, dup.alt);
            m_copied.push_back(u);
            // alt is pushed before next, so the stack pops the next link first. The end state's
            // alt is still followed, but its next is not, which keeps the copy inside the
            // fragment.
            if (dup.hasAlt && dup.alt != -1 && !Copied(dup.alt))
                m_todo.push_back(dup.alt);
            if (u == s.end)
                continue;
            if (dup.next != -1 && !Copied(dup.next))
                m_todo.push_back(dup.next);
        }
        // A state reached twice before its turn is copied twice, as the
        // library does; only the last copy is linked in.
        std::sort(m_copied.begin(), m_copied.end());
        m_copied.erase(std::unique(m_copied.begin(), m_copied.end()), m_copied.end());
        for (auto from : m_copied) {
            auto& st = m_states[static_cast<std::size_t>(m_copyOf[static_cast<std::size_t>(from)])];
            if (st.next != -1)
                st.next = m_copyOf[static_cast<std::size_t>(st.next)];
            if (st.hasAlt && st.alt != -1)
                st.alt = m_copyOf[static_cast<std::size_t>(st.alt)];
        }
        const Seq copy{m_copyOf[static_cast<std::size_t>(s.start)], m_copyOf[static_cast<std::size_t>(s.end)]};
        // Resets the table so that the next Clone starts with every entry at -1.
        for (auto from : m_copied)
            m_copyOf[static_cast<std::size_t>(from)] = -1;
        return copy;
    }

private:
    struct State {
        std::int64_t next;
        std::int64_t alt;
        bool hasAlt;
    };
    // True once a state has a copy in the walk under way. The mark is checked only when a state is
    // pushed, not when it is popped.
    bool Copied(std::int64_t id) const
    {
        return static_cast<std::size_t>(id) < m_copyOf.size() && m_copyOf[static_cast<std::size_t>(id)] != -1;
    }

    std::vector<State> m_states;
    const PatternSpan& m_blame;
    // Clone's working space, kept between calls: the copy of each state being
    // copied (-1 otherwise), the walk's stack and the states copied.
    std::vector<std::int64_t> m_copyOf;
    std::vector<std::int64_t> m_todo;
    std::vector<std::int64_t> m_copied;
};

// Names accepted in `[.name.]` and `[=name=]`. A name's position is the code of the character it
// stands for, so `[.tab.]` is found at index 9 and becomes the character widen(9). Names are
// matched case-sensitively.
const char* const kCollatingNames[] = {
    "NUL",
    "SOH",
    "STX",
    "ETX",
    "EOT",
    "ENQ",
    "ACK",
    "alert",
    "backspace",
    "tab",
    "newline",
    "vertical-tab",
    "form-feed",
    "carriage-return",
    "SO",
    "SI",
    "DLE",
    "DC1",
    "DC2",
    "DC3",
    "DC4",
    "NAK",
    "SYN",
    "ETB",
    "CAN",
    "EM",
    "SUB",
    "ESC",
    "IS4",
    "IS3",
    "IS2",
    "IS1",
    "space",
    "exclamation-mark",
    "quotation-mark",
    "number-sign",
    "dollar-sign",
    "percent-sign",
    "ampersand",
    "apostrophe",
    "left-parenthesis",
    "right-parenthesis",
    "asterisk",
    "plus-sign",
    "comma",
    "hyphen",
    "period",
    "slash",
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "colon",
    "semicolon",
    "less-than-sign",
    "equals-sign",
    "greater-than-sign",
    "question-mark",
    "commercial-at",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "left-square-bracket",
    "backslash",
    "right-square-bracket",
    "circumflex",
    "underscore",
    "grave-accent",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "left-curly-bracket",
    "vertical-line",
    "right-curly-bracket",
    "tilde",
    "DEL",
};

// Names accepted in `[:name:]`, compared after lowercasing, so `[:ALPHA:]` is accepted. The single
// letters d, w and s also count as names.
const char* const kClassNames[] = {"d",     "w",     "s",     "alnum", "alpha", "blank", "cntrl", "digit",
                                   "graph", "lower", "print", "punct", "space", "upper", "xdigit"};

class Compiler {
public:
    // m_ctype must be initialised before m_scanner, and m_blame before m_states, because both are
    // handed over by reference. The member declaration order at the end of the class provides
    // this.
    Compiler(std::wstring_view pattern, Flags flags, const std::locale& locale)
        : m_flags(flags), m_ctype(std::use_facet<std::ctype<wchar_t>>(locale)), m_scanner(pattern, flags, m_ctype),
          m_states(m_blame)
    {}

    // Builds the tree and the state count together in one pass, or returns only an error. On
    // refusal, nodes and root stay at their defaults, and markCount is left unset.
    PatternReading Read()
    {
        PatternReading reading;
        try {
            // Primes the lookahead. A pattern whose first token is malformed fails here, before
            // any parsing.
            m_scanner.Advance();
            StateCounter::Seq r{0, 0};
            // SubexprBegin runs before Append's body, so state 0 exists when r's end is linked.
            // Its temporary self-link is overwritten by the next Append. The whole pattern is
            // group 0, which is why markCount subtracts one.
            m_states.Append(r, SubexprBegin());
            const Frag all = Disjunction();
            // Tokens left over, such as a stray `)` or a quantifier with nothing before it, are
            // reported here. open can be null because the Eof case that dereferences it cannot
            // occur.
            if (!Match(Tok::Eof))
                RefuseUnexpected(nullptr);
            m_states.Append(r, all.seq);
            m_states.Append(r, SubexprEnd());
            // The final accepting state.
            m_states.Append(r, m_states.Insert());
            reading.nodes = m_tree.Take();
            reading.root = all.node;
            reading.markCount = static_cast<std::int32_t>(m_subexprCount - 1);
        } catch (const Refusal& refusal) {
            reading.error = refusal.error;
        }
        return reading;
    }

private:
    using Seq = StateCounter::Seq;
    // The automaton fragment and the tree node for the same piece of pattern.
    struct Frag {
        Seq seq;
        std::int32_t node = -1;
    };

    const PatternNode& Node(std::int32_t i) const { return m_tree.Node(i); }
    std::int32_t Add(PatternNode node) { return m_tree.Add(std::move(node)); }
    std::int32_t Leaf(Kind kind, PatternSpan span) { return m_tree.Leaf(kind, span); }

    bool Is(Tok t) const { return m_scanner.Current().type == t; }
    // Consumes the current token and then scans the next one at once, as the library's one-token
    // lookahead does, so a malformed token right after a valid one throws during this call.
    // m_blame moves to each matched token.
    bool Match(Tok t)
    {
        if (!Is(t))
            return false;
        m_last = m_scanner.Current();
        m_value = m_last.value;
        m_blame = m_last.span;
        m_scanner.Advance();
        return true;
    }

    std::string ShownSpan(PatternSpan s) const { return "`" + Shown(m_scanner.Text(s)) + "`"; }
    std::string ShownToken(const Token& t) const { return ShownSpan(t.span); }

    // An interval that ends with the pattern is reported at its opening.
    [[noreturn]] void RefuseInInterval(PatternCode code, const Token& open, const std::string& description)
    {
        const Token& t = m_scanner.Current();
        if (t.type == Tok::Eof)
            Refuse(code, open.span, ShownToken(open) + " opens an interval that is never closed");
        Refuse(code, t.span, description);
    }

    // What stands where an expression, or the end of a group, was due.
    [[noreturn]] void RefuseUnexpected(const Token* open)
    {
        const Token& t = m_scanner.Current();
        switch (t.type) {
        case Tok::Eof:
            Refuse(PatternCode::Paren, open->span, ShownToken(*open) + " is never closed by `)`");
        case Tok::SubexprEnd:
            Refuse(PatternCode::Paren, t.span, ShownToken(t) + " closes no group");
        case Tok::Closure0:
        case Tok::Closure1:
        case Tok::Opt:
        case Tok::IntervalBegin:
            Refuse(PatternCode::Paren, t.span,
                   ShownToken(t) + " has nothing to repeat here; libstdc++ reports it as a parenthesis error");
        default:
            Refuse(PatternCode::Paren, t.span, ShownToken(t) + " cannot stand here");
        }
    }

    // Numbers groups in the order they open and keeps them on m_parenStack until they close, so
    // Backreference can refuse a reference to a group that is still open.
    std::int64_t SubexprBegin()
    {
        const auto id = m_subexprCount++;
        m_parenStack.push_back(id);
        return m_states.Insert();
    }
    std::int64_t SubexprEnd()
    {
        m_parenStack.pop_back();
        return m_states.Insert();
    }

    // The library reads digits through regex_traits::value, into a long that
    // is then narrowed to int.
    std::int32_t CurIntValue(int radix) const
    {
        std::uint64_t v = 0;
        for (wchar_t c : m_value) {
            std::int64_t digit = -1;
            if (c >= L'0' && c <= L'9')
                digit = c - L'0';
            else if (radix == 16 && c >= L'a' && c <= L'f')
                digit = c - L'a' + 10;
            else if (radix == 16 && c >= L'A' && c <= L'F')
                digit = c - L'A' + 10;
            if (radix == 8 && digit >= 8)
                digit = -1;
            v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }

    // Reads alternatives separated by `|`. The tree gets one flat Alternation node however many
    // branches there are, while the states nest to the left: for `a|b|c`, the second branch state
    // has next at c and alt at the branch state that chose between b and a.
    Frag Disjunction()
    {
        // Recursion depth is bounded here, and Disjunction is the only recursive entry, through
        // groups and lookaheads. A refusal unwinds the whole read, so the counter needs no
        // restoring on that path.
        if (++m_depth > kMaxDepth)
            Refuse(PatternCode::Space, m_blame,
                   "groups nest deeper than the pattern reader follows (" + std::to_string(kMaxDepth) + ")");
        Frag first = Alternative();
        if (!Is(Tok::Or)) {
            --m_depth;
            return first;
        }
        PatternNode alternation;
        alternation.kind = Kind::Alternation;
        alternation.children.push_back(first.node);
        Frag acc = first;
        while (Match(Tok::Or)) {
            Seq alt1 = acc.seq;
            Frag second = Alternative();
            Seq alt2 = second.seq;
            const auto end = m_states.Insert();
            m_states.Append(alt1, end);
            m_states.Append(alt2, end);
            acc.seq = Seq{m_states.Insert(true, alt2.start, alt1.start), end};
            alternation.children.push_back(second.node);
        }
        alternation.span = {Node(first.node).span.begin, Node(alternation.children.back()).span.end};
        acc.node = Add(std::move(alternation));
        --m_depth;
        return acc;
    }

    // Collects terms until one fails to start, then links them back to front behind a trailing
    // dummy state. A single term returns its own node unwrapped. No terms gives an Empty node with
    // an empty span at the current token.
    Frag Alternative()
    {
        const std::int32_t at = m_scanner.Current().span.begin;
        std::vector<Frag> terms;
        while (auto term = Term())
            terms.push_back(*term);
        Seq rest = m_states.Single();
        for (auto t = terms.rbegin(); t != terms.rend(); ++t) {
            Seq s = t->seq;
            m_states.Append(s, rest);
            rest = s;
        }
        if (terms.size() == 1)
            return {rest, terms.front().node};
        PatternNode node;
        node.kind = terms.empty() ? Kind::Empty : Kind::Sequence;
        node.span = terms.empty() ? PatternSpan{at, at}
                                  : PatternSpan{Node(terms.front().node).span.begin, Node(terms.back().node).span.end};
        for (const Frag& t : terms)
            node.children.push_back(t.node);
        return {rest, Add(std::move(node))};
    }

    // Assertions are returned before quantifiers are tried. In `^*`, the `*` then starts no term,
    // so the alternative ends and Read refuses the `*` as having nothing to repeat.
    std::optional<Frag> Term()
    {
        if (auto a = Assertion())
            return a;
        if (auto a = Atom()) {
            // Several quantifiers stack, each wrapping the node before it, so `a**` is a
            // quantifier of a quantifier. In ECMAScript, a `?` right after a quantifier makes it
            // lazy instead of stacking.
            while (Quantifier(*a))
                ;
            return a;
        }
        return std::nullopt;
    }

    std::optional<Frag> Assertion()
    {
        if (Match(Tok::LineBegin))
            return Frag{m_states.Single(), Leaf(Kind::LineBegin, m_last.span)};
        if (Match(Tok::LineEnd))
            return Frag{m_states.Single(), Leaf(Kind::LineEnd, m_last.span)};
        if (Match(Tok::WordBound)) {
            const auto node = Leaf(Kind::WordBoundary, m_last.span);
            m_tree.Last().negated = m_last.negated;
            return Frag{m_states.Single(), node};
        }
        // A lookahead is a branch state whose alt enters the inner disjunction, which is closed by
        // its own end state. The branch has no next link yet, so the following term supplies it.
        if (Match(Tok::LookaheadBegin)) {
            const Token open = m_last;
            Frag inner = Disjunction();
            if (!Match(Tok::SubexprEnd))
                RefuseUnexpected(&open);
            m_states.Append(inner.seq, m_states.Insert());
            PatternNode node;
            node.kind = Kind::Lookahead;
            node.negated = open.negated;
            node.token = open.span;
            node.close = m_last.span;
            node.span = {open.span.begin, m_last.span.end};
            node.children.push_back(inner.node);
            return Frag{m_states.Single(true, -1, inner.seq.start), Add(std::move(node))};
        }
        return std::nullopt;
    }

    // Applies one quantifier, if present, to f, replacing its fragment and wrapping its node.
    // Laziness is possible only in ECMAScript, and only when a `?` follows at once; in POSIX,
    // `a*?` is `?` applied to `a*`.
    bool Quantifier(Frag& f)
    {
        bool lazy = IsEcma(m_flags);
        PatternNode node;
        node.kind = Kind::Quantifier;
        node.children.push_back(f.node);
        const std::int32_t begin = m_scanner.Current().span.begin;
        auto finish = [&](std::int64_t min, std::int64_t max) {
            node.min = min;
            node.max = max;
            node.greedy = !lazy;
            node.token = {begin, m_last.span.end};
            node.span = {Node(f.node).span.begin, m_last.span.end};
            f.node = Add(std::move(node));
        };
        if (Match(Tok::Closure0) || Match(Tok::Closure1) || Match(Tok::Opt)) {
            const Tok op = m_last.type;
            lazy = lazy && Match(Tok::Opt);
            Seq e = f.seq;
            // `*` is a branch whose alt enters e, with e's end leading back to the branch, so the
            // fragment is that single branch state. `+` runs e first and then branches back. `?`
            // is a branch that skips to a shared end.
            if (op == Tok::Closure0) {
                Seq r = m_states.Single(true, -1, e.start);
                m_states.Append(e, r);
                f.seq = r;
            } else if (op == Tok::Closure1) {
                m_states.Append(e, m_states.Insert(true, -1, e.start));
                f.seq = e;
            } else {
                const auto end = m_states.Insert();
                Seq r = m_states.Single(true, -1, e.start);
                m_states.Append(e, end);
                m_states.Append(r, end);
                f.seq = r;
            }
            // A max of -1 means no upper bound.
            finish(op == Tok::Closure1 ? 1 : 0, op == Tok::Opt ? 1 : -1);
            return true;
        }
        if (!Match(Tok::IntervalBegin))
            return false;
        const Token open = m_last;
        // The lower bound must come first, so `{,3}` is refused. With no comma, `{3}` gives maxRep
        // equal to minRep and n equal to 0.
        if (!Match(Tok::DupCount))
            RefuseInInterval(PatternCode::BadBrace, open,
                             Is(Tok::Comma) ? "an interval must begin with its lower bound, not `,`"
                                            : "an interval must begin with a number");
        const std::int64_t minRep = CurIntValue(10);
        bool infinite = false;
        std::int64_t n = 0;
        std::int64_t maxRep = minRep;
        if (Match(Tok::Comma)) {
            if (Match(Tok::DupCount)) {
                maxRep = CurIntValue(10);
                n = maxRep - minRep;
            } else {
                infinite = true;
            }
        }
        if (!Match(Tok::IntervalEnd))
            RefuseInInterval(PatternCode::Brace, open,
                             ShownToken(m_scanner.Current()) + " cannot stand here; the interval must close");
        lazy = lazy && Match(Tok::Opt);
        // From here on, any state-limit refusal spans the whole interval.
        m_blame = {open.span.begin, m_last.span.end};
        // The repeated fragment is used only as a source of copies. For `a{2,4}`, on top of a's
        // own state this adds a dummy, two copies, the shared end and two copy-plus-branch pairs:
        // eight states.
        Seq r = f.seq;
        Seq e = m_states.Single();
        for (std::int64_t i = 0; i < minRep; ++i)
            m_states.Append(e, m_states.Clone(r));
        if (infinite) {
            Seq tmp = m_states.Clone(r);
            Seq s = m_states.Single(true, -1, tmp.start);
            m_states.Append(tmp, s);
            m_states.Append(e, s);
        } else {
            // Checked only after the minimum copies exist, so in `a{99999,1}` the state limit is
            // reached first and a Space error is reported instead of BadBrace.
            if (n < 0)
                Refuse(PatternCode::BadBrace, m_blame,
                       "the upper bound " + std::to_string(maxRep) + " is below the lower bound " +
                           std::to_string(minRep));
            const auto end = m_states.Insert();
            std::vector<std::int64_t> swapped;
            for (std::int64_t i = 0; i < n; ++i) {
                Seq tmp = m_states.Clone(r);
                const auto alt = m_states.Insert(true, tmp.start, end);
                swapped.push_back(alt);
                m_states.Append(e, Seq{alt, tmp.end});
            }
            m_states.Append(e, end);
            for (auto id : swapped)
                m_states.SwapLinks(id);
        }
        f.seq = e;
        finish(minRep, infinite ? -1 : maxRep);
        return true;
    }

    // Tries each atom kind in a fixed order and falls through to Bracket, which returns nullopt
    // when no atom starts here. A group's number is taken before SubexprBegin increments the
    // count. A non-capturing group gets a plain state and no number.
    std::optional<Frag> Atom()
    {
        if (Match(Tok::AnyChar))
            return Frag{m_states.Single(), Leaf(Kind::AnyCharacter, m_last.span)};
        if (auto c = TryChar())
            return Frag{m_states.Single(), *c};
        if (Match(Tok::Backref))
            return Backreference();
        if (Match(Tok::QuotedClass))
            return Frag{m_states.Single(), ClassEscape()};
        if (Match(Tok::SubexprNoGroupBegin) || Match(Tok::SubexprBegin)) {
            const Token open = m_last;
            const bool capturing = open.type == Tok::SubexprBegin;
            const auto number = static_cast<std::int32_t>(m_subexprCount);
            const auto first = capturing ? SubexprBegin() : m_states.Insert();
            Seq r{first, first};
            Frag inner = Disjunction();
            if (!Match(Tok::SubexprEnd))
                RefuseUnexpected(&open);
            m_states.Append(r, inner.seq);
            if (capturing)
                m_states.Append(r, SubexprEnd());
            PatternNode node;
            node.kind = capturing ? Kind::Group : Kind::NonCapturingGroup;
            node.number = capturing ? number : 0;
            node.token = open.span;
            node.close = m_last.span;
            node.span = {open.span.begin, m_last.span.end};
            node.children.push_back(inner.node);
            return Frag{r, Add(std::move(node))};
        }
        return Bracket();
    }

    // The first check also catches negative numbers from CurIntValue, which wrap to huge indexes.
    // For `(a)\2`, the count is 2 (group 0 and group 1), so index 2 is refused. Group 0 stays on
    // the paren stack throughout, so referring to it is always refused.
    Frag Backreference()
    {
        const std::int32_t number = CurIntValue(10);
        const auto index = static_cast<std::size_t>(static_cast<std::int64_t>(number));
        const auto shown = ShownToken(m_last);
        if (index >= m_subexprCount)
            Refuse(PatternCode::Backref, m_last.span,
                   shown + " refers to group " + std::to_string(number) + ", but only " +
                       std::to_string(m_subexprCount - 1) + " opened before it",
                   "Back-reference index exceeds current sub-expression count.");
        for (auto open : m_parenStack)
            if (open == index)
                Refuse(PatternCode::Backref, m_last.span,
                       shown + " refers to group " + std::to_string(number) + ", which is still open there",
                       "Back-reference referred to an opened sub-expression.");
        const auto node = Leaf(Kind::Backreference, m_last.span);
        m_tree.Last().number = number;
        return Frag{m_states.Single(), node};
    }

    // The value is the class letter, and an uppercase letter such as `\D`, `\S` or `\W` marks the
    // class as negated.
    std::int32_t ClassEscape()
    {
        const auto node = Leaf(Kind::ClassEscape, m_last.span);
        m_tree.Last().value = static_cast<char32_t>(m_value[0]);
        m_tree.Last().negated = m_ctype.is(std::ctype_base::upper, m_value[0]);
        return node;
    }

    // Resolves an octal, hexadecimal or ordinary character token to one character. m_value is then
    // overwritten with that character, so callers read m_value[0] as the resolved character, not
    // as the digits.
    std::optional<std::int32_t> TryChar()
    {
        wchar_t value;
        if (Match(Tok::OctNum))
            value = static_cast<wchar_t>(CurIntValue(8));
        else if (Match(Tok::HexNum))
            value = static_cast<wchar_t>(CurIntValue(16));
        else if (Match(Tok::OrdChar))
            value = m_value[0];
        else
            return std::nullopt;
        m_value.assign(1, value);
        const auto node = Leaf(m_last.charKind, m_last.span);
        m_tree.Last().value = static_cast<char32_t>(static_cast<std::uint32_t>(value));
        return node;
    }

    // What the bracket expression has read so far: the character that may
    // still begin a range, or a class, which may not.
    struct BracketState {
        enum class Last { None, Char, Class } last = Last::None;
        wchar_t ch = 0;
        std::int32_t pending = -1; // the node of ch
        std::vector<std::int32_t> items;
        PatternSpan open; // the [ or [^

        void Flush()
        {
            if (last == Last::Char)
                items.push_back(pending);
        }
        void PushChar(wchar_t c, std::int32_t node)
        {
            Flush();
            last = Last::Char;
            ch = c;
            pending = node;
        }
        void PushClass(std::int32_t node)
        {
            Flush();
            last = Last::Class;
            pending = -1;
            items.push_back(node);
        }
    };

    // Only the first item may be a bare `-`, which is then a literal, as in `[-a]`. The loop ends
    // once ExpressionTerm has consumed `]`, so m_last is the closing bracket when the node's close
    // span is set. A whole bracket costs one state.
    std::optional<Frag> Bracket()
    {
        const bool negated = Match(Tok::BracketNegBegin);
        if (!negated && !Match(Tok::BracketBegin))
            return std::nullopt;
        const PatternSpan open = m_last.span;
        BracketState state;
        state.open = open;
        if (auto c = TryChar())
            state.PushChar(m_value[0], *c);
        else if (Match(Tok::BracketDash))
            state.PushChar(L'-', DashLiteral(m_last.span));
        while (ExpressionTerm(state))
            ;
        state.Flush();
        PatternNode node;
        node.kind = Kind::Bracket;
        node.negated = negated;
        node.token = open;
        node.close = m_last.span;
        node.span = {open.begin, m_last.span.end};
        node.children = std::move(state.items);
        return Frag{m_states.Single(), Add(std::move(node))};
    }

    // Compares the raw character codes: `[z-a]` is refused, with a span from the start character
    // to the end character. Afterwards last is None, so a further `-`, as in `[a-c-e]`, cannot
    // extend the range.
    std::int32_t MakeRange(BracketState& state, wchar_t to, std::int32_t toNode)
    {
        const PatternSpan span{Node(state.pending).span.begin, Node(toNode).span.end};
        if (state.ch > to)
            Refuse(PatternCode::Range, span,
                   "`" + Shown(m_scanner.Text(span)) + "` runs backwards: its start comes after its end",
                   "Invalid range in bracket expression.");
        PatternNode node;
        node.kind = Kind::BracketRange;
        node.span = node.token = span;
        node.children = {state.pending, toNode};
        const auto range = Add(std::move(node));
        state.items.push_back(range);
        state.last = BracketState::Last::None;
        state.pending = -1;
        return range;
    }

    // Narrows the current name to plain chars, lowercasing first when asked. Characters that do
    // not narrow become NUL, so such names match no table entry.
    std::string Narrowed(bool lower) const
    {
        std::string s;
        for (wchar_t c : m_value)
            s += m_ctype.narrow(lower ? m_ctype.tolower(c) : c, '\0');
        return s;
    }

    std::int32_t NamedItem(Kind kind)
    {
        const auto node = Leaf(kind, m_last.span);
        m_tree.Last().name = Shown(m_value);
        return node;
    }

    // Reads one bracket item and returns false once the bracket has closed. A collating symbol
    // becomes a character that can start or end a range. An equivalence class uses the same names
    // but acts as a class.
    bool ExpressionTerm(BracketState& state)
    {
        if (Match(Tok::BracketEnd))
            return false;
        if (Match(Tok::CollSymbol)) {
            const std::string name = Narrowed(false);
            std::int32_t index = -1;
            for (std::size_t i = 0; i < std::size(kCollatingNames); ++i)
                if (name == kCollatingNames[i])
                    index = static_cast<std::int32_t>(i);
            if (index < 0)
                Refuse(PatternCode::Collate, m_last.span, ShownToken(m_last) + " names no collating element",
                       "Invalid collate element.");
            const auto node = NamedItem(Kind::CollatingElement);
            const wchar_t c = m_ctype.widen(static_cast<char>(index));
            m_tree.Last().value = static_cast<char32_t>(c);
            state.PushChar(c, node);
        } else if (Match(Tok::EquivClassName)) {
            const std::string name = Narrowed(false);
            bool known = false;
            for (const char* n : kCollatingNames)
                known = known || name == n;
            if (!known)
                Refuse(PatternCode::Collate, m_last.span,
                       ShownToken(m_last) + " names no collating element, so no equivalence class",
                       "Invalid equivalence class.");
            state.PushClass(NamedItem(Kind::EquivalenceClass));
        } else if (Match(Tok::CharClassName)) {
            const std::string name = Narrowed(true);
            bool known = false;
            for (const char* n : kClassNames)
                known = known || name == n;
            if (!known)
                Refuse(PatternCode::Collate, m_last.span,
                       ShownToken(m_last) + " names no character class; libstdc++ reports it as error_collate",
                       "Invalid character class.");
            state.PushClass(NamedItem(Kind::NamedClass));
        } else if (auto c = TryChar()) {
            state.PushChar(m_value[0], *c);
        } else if (Match(Tok::BracketDash)) {
            const PatternSpan dash = m_last.span;
            if (Match(Tok::BracketEnd)) {
                state.PushChar(L'-', DashLiteral(dash));
                return false;
            }
            if (state.last == BracketState::Last::Class)
                Refuse(PatternCode::Range, {Node(state.items.back()).span.begin, dash.end},
                       "a range cannot begin with a class", "Invalid start of '[x-x]' range in regular expression");
            if (state.last == BracketState::Last::Char) {
                if (auto to = TryChar()) {
                    MakeRange(state, m_value[0], *to);
                } else if (Match(Tok::BracketDash)) {
                    MakeRange(state, L'-', DashLiteral(m_last.span));
                } else {
                    const Token& t = m_scanner.Current();
                    Refuse(PatternCode::Range, {Node(state.pending).span.begin, t.span.end},
                           ShownToken(t) + " cannot end a range", "Invalid end of '[x-x]' range in regular expression");
                }
            } else if (IsEcma(m_flags)) {
                state.PushChar(L'-', DashLiteral(dash));
            } else {
                Refuse(PatternCode::Range, dash,
                       "in " + GrammarName(m_flags) + " a `-` inside brackets must come first, last, or end a range",
                       "Invalid location of '-' within '[...]' in POSIX regular expression");
            }
        } else if (Match(Tok::QuotedClass)) {
            state.PushClass(ClassEscape());
        } else {
            const Token& t = m_scanner.Current();
            const char* message = "Unexpected character within '[...]' in regular expression";
            if (t.type == Tok::Eof)
                Refuse(PatternCode::Brack, state.open, ShownSpan(state.open) + " is never closed by `]`", message);
            Refuse(PatternCode::Brack, t.span, ShownToken(t) + " cannot stand inside a bracket expression", message);
        }
        return true;
    }

    std::int32_t DashLiteral(PatternSpan span)
    {
        const auto node = Leaf(Kind::Literal, span);
        m_tree.Last().value = U'-';
        return node;
    }

    Flags m_flags;
    const std::ctype<wchar_t>& m_ctype;
    PatternSpan m_blame;
    Scanner m_scanner;
    StateCounter m_states;
    Token m_last;
    // The last matched token's value, replaced by TryChar with the resolved character.
    std::wstring m_value;
    // Counts group 0 as well, so user groups are numbered from 1 and markCount is this value minus
    // one.
    std::size_t m_subexprCount = 0;
    std::vector<std::size_t> m_parenStack;
    reader::NodeList m_tree;
    int m_depth = 0;
};

// With no grammar flag set, ECMAScript is added, matching std::regex's default. Other flags are
// kept.
Flags ValidGrammar(Flags flags)
{
    const Flags grammars = rc::ECMAScript | rc::basic | rc::extended | rc::awk | rc::grep | rc::egrep;
    if ((flags & grammars) == Flags{})
        return flags | rc::ECMAScript;
    return flags;
}

} // namespace

namespace {

// The standard's codes in PatternCode's order.
constexpr std::array<rc::error_type, 13> kStandardCodes = {
    rc::error_collate,   rc::error_ctype,      rc::error_escape,   rc::error_backref, rc::error_brack,
    rc::error_paren,     rc::error_brace,      rc::error_badbrace, rc::error_range,   rc::error_space,
    rc::error_badrepeat, rc::error_complexity, rc::error_stack,
};

} // namespace

// Relies on the standard codes coming first in PatternCode, in the order of kStandardCodes.
bool IsStandardCode(PatternCode code)
{
    return static_cast<std::size_t>(code) < kStandardCodes.size();
}

// Library-specific codes return a raw error_type only when building against the library that
// defines them. Under the other library, they have no equivalent and give nullopt.
std::optional<rc::error_type> LibraryCode(PatternCode code)
{
    if (IsStandardCode(code))
        return kStandardCodes[static_cast<std::size_t>(code)];
#ifdef _LIBCPP_VERSION
    if (code == PatternCode::LibcxxEmpty)
        return static_cast<rc::error_type>(15);
    if (code == PatternCode::LibcxxParse)
        return static_cast<rc::error_type>(17);
#else
    if (code == PatternCode::LibstdcxxNul)
        return static_cast<rc::error_type>(13);
#endif
    return std::nullopt;
}

// Reverse lookup over every PatternCode from Collate to LibcxxParse. The first code whose library
// value equals the given one is returned.
std::optional<PatternCode> ToPatternCode(rc::error_type code)
{
    for (auto c = static_cast<int>(PatternCode::Collate); c <= static_cast<int>(PatternCode::LibcxxParse); ++c)
        if (LibraryCode(static_cast<PatternCode>(c)) == code)
            return static_cast<PatternCode>(c);
    return std::nullopt;
}

std::string PatternCodeName(PatternCode code)
{
    if (IsStandardCode(code))
        return RegexErrorCodeName(kStandardCodes[static_cast<std::size_t>(code)]);
    // Any code that is neither standard nor LibstdcxxNul nor LibcxxEmpty is named with 17.
    const int number = code == PatternCode::LibstdcxxNul ? 13 : code == PatternCode::LibcxxEmpty ? 15 : 17;
    return "error_type(" + std::to_string(number) + ")";
}

// The first entry in kGrammars order whose flag is set, skipping ECMAScript, gives the name. Flags
// with no other grammar, including empty flags, give "ECMAScript".
std::string GrammarName(std::regex_constants::syntax_option_type flags)
{
    for (const GrammarEntry& g : kGrammars)
        if (g.option != rc::ECMAScript && (flags & g.option))
            return std::string(g.name);
    return "ECMAScript";
}

// The libc++ reader receives the flags unchanged. The libstdc++ compiler receives them after
// ValidGrammar.
PatternReading ReadPattern(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                           RegexLibrary library, const std::locale& locale)
{
    if (library == RegexLibrary::LibCxx)
        return reader::ReadLibcxx(pattern, flags, locale);
    return Compiler(pattern, ValidGrammar(flags), locale).Read();
}

namespace {

bool IsRemovedWhitespace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Maps engine offsets of the kept text back to offsets in the box.
class BoxMap {
public:
    // kept[u] is the box offset of the u-th UTF-16 unit that survived whitespace removal. boxSize
    // stands for every position past the kept text.
    BoxMap(const WideText& wide, std::vector<std::int32_t> kept, std::int32_t boxSize)
        : m_wide(wide), m_kept(std::move(kept)), m_boxSize(boxSize)
    {}

    // An empty span collapses onto its mapped begin, so it is never stretched over removed
    // whitespace.
    PatternSpan operator()(PatternSpan s) const
    {
        const std::int32_t begin = Begin(s.begin);
        return {begin, s.end == s.begin ? begin : End(s.end)};
    }

private:
    // A position past the last kept unit maps to the end of the box.
    std::int32_t Begin(std::int32_t i) const
    {
        const auto u = static_cast<std::size_t>(m_wide.ToUtf16(static_cast<std::size_t>(i)));
        return u < m_kept.size() ? m_kept[u] : m_boxSize;
    }
    // An exclusive end maps to one past the box offset of the last unit it covers, so trailing
    // removed whitespace stays outside. For box "a b", kept is {0,2}, and engine span {0,2} over
    // "ab" becomes {0,3}.
    std::int32_t End(std::int32_t i) const
    {
        const auto u = static_cast<std::size_t>(m_wide.ToUtf16(static_cast<std::size_t>(i)));
        return u == 0 ? 0 : m_kept[u - 1] + 1;
    }

    const WideText& m_wide;
    std::vector<std::int32_t> m_kept;
    std::int32_t m_boxSize;
};

} // namespace

// Each run of adjacent removed whitespace is recorded as one span in box offsets. The engine reads
// only the kept text, widened through WideText. Every node span, token span, close span and the
// error position are mapped back through BoxMap before the reading is returned.
PatternReading ReadPatternText(std::u16string_view boxText, std::regex_constants::syntax_option_type flags,
                               bool ignoreWhitespace, RegexLibrary library, const std::locale& locale)
{
    std::u16string kept;
    std::vector<std::int32_t> offsets;
    std::vector<PatternSpan> removed;
    for (std::size_t i = 0; i < boxText.size(); ++i) {
        const auto at = static_cast<std::int32_t>(i);
        // Without ignoreWhitespace, every unit is kept and offsets is the identity.
        if (ignoreWhitespace && IsRemovedWhitespace(boxText[i])) {
            if (!removed.empty() && removed.back().end == at)
                removed.back().end = at + 1;
            else
                removed.push_back({at, at + 1});
            continue;
        }
        kept += boxText[i];
        offsets.push_back(at);
    }
    const WideText wide(kept);
    PatternReading reading = ReadPattern(wide.Wide(), flags, library, locale);
    const BoxMap map(wide, std::move(offsets), static_cast<std::int32_t>(boxText.size()));
    for (PatternNode& node : reading.nodes) {
        node.span = map(node.span);
        node.token = map(node.token);
        node.close = map(node.close);
    }
    if (reading.error)
        reading.error->at = map(reading.error->at);
    reading.removedWhitespace = std::move(removed);
    return reading;
}

// Returns the index of the node whose span contains x, or -1 when none does. A node whose own
// token or closing token contains x beats one that only encloses x, so a group wins at its
// parentheses. Among equals, the shortest span wins, and ties keep the earliest index.
std::int32_t NodeAt(const PatternReading& reading, std::int32_t x)
{
    std::int32_t best = -1;
    bool bestOwn = false;
    std::int32_t bestLength = 0;
    for (std::size_t i = 0; i < reading.nodes.size(); ++i) {
        const PatternNode& n = reading.nodes[i];
        if (!n.span.Contains(x))
            continue;
        const bool own = n.token.Contains(x) || n.close.Contains(x);
        const std::int32_t length = n.span.end - n.span.begin;
        if (best < 0 || (own && !bestOwn) || (own == bestOwn && length < bestLength)) {
            best = static_cast<std::int32_t>(i);
            bestOwn = own;
            bestLength = length;
        }
    }
    return best;
}
