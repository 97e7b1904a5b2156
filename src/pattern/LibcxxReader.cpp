/*
 * Reads a pattern the way libc++'s std::regex would, producing a node tree and a group count, or a
 * PatternError where libc++ would refuse. LibcxxParser walks the pattern by index with one method
 * per libc++ parsing function. Each method returns the index where it stopped, and a caller
 * compares that index with where it began to tell whether anything was read. Nodes go into m_tree,
 * while m_seqs is a stack of open sequences: parse steps push into its top, Repeat rewrites the
 * top's last item, and CloseSeq folds the top into one node. Every refusal throws, and Read
 * catches it, so a reading holds either a tree or an error.
 */
#include "ReaderParts.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>

// libc++'s <regex> parser, followed function for function (its __parse_*
// members), because what it accepts is defined by the order in which it tries
// things: each function returns where it stopped, a caller that sees no
// progress tries something else or stops, and whatever is left when the top
// stops is refused as a whole ("empty" in the POSIX grammars, "not consumed"
// otherwise). There is no scanner and no automaton limit.
//
// Classification goes through the facets of the locale passed in, which must
// be the program's global locale: libc++'s assign() builds a fresh regex
// (default traits, the global locale) and copies it over, so an imbue before
// it is lost, and a lookahead's body is parsed by a fresh regex as well.

namespace reader {
namespace {

namespace rc = std::regex_constants;
using Flags = rc::syntax_option_type;
using Kind = PatternNodeKind;
using It = std::int32_t;

enum class Grammar { Ecma, Basic, Extended, Awk, Grep, Egrep };

// The grammar bits are tested in this order, so flags with several set take the first one found;
// with none of them set, the grammar is ECMAScript.
Grammar GrammarOf(Flags flags)
{
    if (flags & rc::basic)
        return Grammar::Basic;
    if (flags & rc::extended)
        return Grammar::Extended;
    if (flags & rc::awk)
        return Grammar::Awk;
    if (flags & rc::grep)
        return Grammar::Grep;
    if (flags & rc::egrep)
        return Grammar::Egrep;
    return Grammar::Ecma;
}

// libc++'s table of collating element names (its __get_collation_name).
struct CollatingName {
    const char* name;
    char value;
};
// Kept in byte order of the names, but LookupCollateName searches it linearly, so nothing depends
// on that order.
constexpr std::array<CollatingName, 111> kCollatingNames{{
    {"A", 0x41},
    {"B", 0x42},
    {"C", 0x43},
    {"D", 0x44},
    {"E", 0x45},
    {"F", 0x46},
    {"G", 0x47},
    {"H", 0x48},
    {"I", 0x49},
    {"J", 0x4a},
    {"K", 0x4b},
    {"L", 0x4c},
    {"M", 0x4d},
    {"N", 0x4e},
    {"NUL", 0x00},
    {"O", 0x4f},
    {"P", 0x50},
    {"Q", 0x51},
    {"R", 0x52},
    {"S", 0x53},
    {"T", 0x54},
    {"U", 0x55},
    {"V", 0x56},
    {"W", 0x57},
    {"X", 0x58},
    {"Y", 0x59},
    {"Z", 0x5a},
    {"a", 0x61},
    {"alert", 0x07},
    {"ampersand", 0x26},
    {"apostrophe", 0x27},
    {"asterisk", 0x2a},
    {"b", 0x62},
    {"backslash", 0x5c},
    {"backspace", 0x08},
    {"c", 0x63},
    {"carriage-return", 0x0d},
    {"circumflex", 0x5e},
    {"circumflex-accent", 0x5e},
    {"colon", 0x3a},
    {"comma", 0x2c},
    {"commercial-at", 0x40},
    {"d", 0x64},
    {"dollar-sign", 0x24},
    {"e", 0x65},
    {"eight", 0x38},
    {"equals-sign", 0x3d},
    {"exclamation-mark", 0x21},
    {"f", 0x66},
    {"five", 0x35},
    {"form-feed", 0x0c},
    {"four", 0x34},
    {"full-stop", 0x2e},
    {"g", 0x67},
    {"grave-accent", 0x60},
    {"greater-than-sign", 0x3e},
    {"h", 0x68},
    {"hyphen", 0x2d},
    {"hyphen-minus", 0x2d},
    {"i", 0x69},
    {"j", 0x6a},
    {"k", 0x6b},
    {"l", 0x6c},
    {"left-brace", 0x7b},
    {"left-curly-bracket", 0x7b},
    {"left-parenthesis", 0x28},
    {"left-square-bracket", 0x5b},
    {"less-than-sign", 0x3c},
    {"low-line", 0x5f},
    {"m", 0x6d},
    {"n", 0x6e},
    {"newline", 0x0a},
    {"nine", 0x39},
    {"number-sign", 0x23},
    {"o", 0x6f},
    {"one", 0x31},
    {"p", 0x70},
    {"percent-sign", 0x25},
    {"period", 0x2e},
    {"plus-sign", 0x2b},
    {"q", 0x71},
    {"question-mark", 0x3f},
    {"quotation-mark", 0x22},
    {"r", 0x72},
    {"reverse-solidus", 0x5c},
    {"right-brace", 0x7d},
    {"right-curly-bracket", 0x7d},
    {"right-parenthesis", 0x29},
    {"right-square-bracket", 0x5d},
    {"s", 0x73},
    {"semicolon", 0x3b},
    {"seven", 0x37},
    {"six", 0x36},
    {"slash", 0x2f},
    {"solidus", 0x2f},
    {"space", 0x20},
    {"t", 0x74},
    {"tab", 0x09},
    {"three", 0x33},
    {"tilde", 0x7e},
    {"two", 0x32},
    {"u", 0x75},
    {"underscore", 0x5f},
    {"v", 0x76},
    {"vertical-line", 0x7c},
    {"vertical-tab", 0x0b},
    {"w", 0x77},
    {"x", 0x78},
    {"y", 0x79},
    {"z", 0x7a},
    {"zero", 0x30},
}};

// libc++'s class names (its __get_classname): "d", "s" and "w" among them.
constexpr std::array<const char*, 15> kClassNames{
    "alnum", "alpha", "blank", "cntrl", "d",     "digit", "graph",  "lower",
    "print", "punct", "s",     "space", "upper", "w",     "xdigit",
};

// Pointers into the facets of the locale the parser was given; that locale must outlive the
// parser.
struct Facets {
    const std::ctype<wchar_t>* ctype;
    const std::collate<wchar_t>* collate;
};

Facets FacetsOf(const std::locale& locale)
{
    return {&std::use_facet<std::ctype<wchar_t>>(locale), &std::use_facet<std::collate<wchar_t>>(locale)};
}

// Built and read once per pattern by ReadLibcxx. Its counters track groups, open parentheses and
// nesting depth while the recursive descent runs.
class LibcxxParser {
public:
    LibcxxParser(std::wstring_view pattern, Flags flags, const std::locale& locale)
        : m_p(pattern), m_flags(flags), m_grammar(GrammarOf(flags)), m_facets(FacetsOf(locale))
    {}

    PatternReading Read()
    {
        PatternReading reading;
        reading.library = RegexLibrary::LibCxx;
        try {
            std::int32_t root = -1;
            const It end = static_cast<It>(m_p.size());
            // BasicRegExp refuses its own leftover text, so this catches what the other grammars
            // leave unread, for example the `)` of an ECMAScript `a)`.
            const It stop = Parse(0, end, root);
            if (stop != end)
                Refuse(PatternCode::LibcxxParse, EscapeAt(stop, end),
                       Why(stop, end) + "; libc++ stops reading there and refuses the pattern because the rest is "
                                        "left unread (its own code 17)");
            reading.nodes = m_tree.Take();
            reading.root = root;
            reading.markCount = static_cast<std::int32_t>(m_marked);
        } catch (const Refusal& refusal) {
            reading.error = refusal.error;
        }
        return reading;
    }

private:
    wchar_t At(It i) const { return m_p[static_cast<std::size_t>(i)]; }
    std::wstring_view Text(PatternSpan s) const
    {
        return m_p.substr(static_cast<std::size_t>(s.begin), static_cast<std::size_t>(s.end - s.begin));
    }
    std::string Quoted(PatternSpan s) const { return "`" + Shown(Text(s)) + "`"; }
    bool Ecma() const { return m_grammar == Grammar::Ecma; }
    std::string GrammarWord() const { return GrammarName(m_flags); }

    // The characters at i as a reader sees one unit: an escape with what it escapes.
    static PatternSpan TokenAt(It i, It last) { return {i, std::min(last, i + 1)}; }
    // For example, at `\d` the span covers both characters, while a backslash at the very end
    // covers only itself.
    PatternSpan EscapeAt(It i, It last) const
    {
        return {i, i < last && At(i) == L'\\' ? std::min(last, i + 2) : std::min(last, i + 1)};
    }

    // Why the parser cannot read on at i, for the two refusals of a rest.
    std::string Why(It i, It last) const
    {
        // For example, BRE `a\)` is reported as `\)` closing no group, because the escaped
        // parenthesis is judged as the operator it is in that grammar.
        const PatternSpan at = EscapeAt(i, last);
        wchar_t c = At(i);
        // In BRE and grep \( \) \{ \} are the operators.
        const bool basic = m_grammar == Grammar::Basic || m_grammar == Grammar::Grep;
        if (basic && c == L'\\' && at.end - at.begin == 2 &&
            std::wstring_view(L"(){}").find(At(i + 1)) != std::wstring_view::npos)
            c = At(i + 1);
        if (c == L'\\' && at.end - at.begin == 2)
            return Quoted(at) + " is no escape libc++ reads in " + GrammarWord();
        if (c == L'\\')
            return "a backslash ends the pattern";
        // A quantifier is left unread only after a repeat was already read. For example, ERE `a**`
        // stops at the second `*`, since EREDuplSymbol reads one repeat.
        if (c == L'*' || c == L'+' || c == L'?' || c == L'{')
            return Quoted(at) + " has nothing to repeat here (libc++ repeats an expression once at most)";
        if (c == L')')
            return Quoted(at) + " closes no group";
        if (c == L']' || c == L'}')
            return Quoted(at) + " alone is not a character in " + GrammarWord() + " for libc++";
        if (c == L'|')
            return "an alternative is empty";
        return Quoted(at) + " cannot stand here";
    }

    [[noreturn]] void RefuseRest(It i, It last)
    {
        // Used by BRE, whose top reports leftover text with code 15, where Read reports it with
        // code 17.
        Refuse(PatternCode::LibcxxEmpty, EscapeAt(i, last),
               Why(i, last) + "; libc++ stops reading there and reports the unread rest as an empty expression "
                              "(its own code 15)");
    }

    // Value of a digit as regex_traits::value gives it: the narrowed character.
    int Value(wchar_t c, int radix) const
    {
        // Digits are judged after narrowing through the ctype facet. A character that cannot be
        // narrowed becomes '\0', which is no digit, so the result is -1.
        const auto ch = static_cast<unsigned char>(m_facets.ctype->narrow(c, '\0'));
        if (ch >= '0' && ch <= '7')
            return ch - '0';
        if (radix != 8) {
            if (ch == '8' || ch == '9')
                return ch - '0';
            // OR-ing 0x20 folds an uppercase A to F onto its lowercase form, so hexadecimal digits
            // are read in either case.
            const auto lower = static_cast<unsigned char>(ch | 0x20);
            if (radix == 16 && lower >= 'a' && lower <= 'f')
                return lower - 'a' + 10;
        }
        return -1;
    }

    struct Deeper {
        // Counts one level of nesting for the life of this object. Past kMaxDepth it refuses with
        // PatternCode::Space, so deep nesting ends in a refusal before the recursion goes any
        // deeper.
        Deeper(LibcxxParser& parser, It at) : m_parser(parser)
        {
            if (++m_parser.m_depth > kMaxDepth)
                Refuse(PatternCode::Space, parser.EscapeAt(at, static_cast<It>(parser.m_p.size())),
                       "groups nest deeper than the pattern reader follows (" + std::to_string(kMaxDepth) + ")");
        }
        // Unwinding from a refusal also runs this destructor, so the depth count stays balanced.
        ~Deeper() { --m_parser.m_depth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
        LibcxxParser& m_parser;
    };

    // ---- the tree

    void OpenSeq() { m_seqs.emplace_back(); }
    // Pushes into the innermost open sequence; OpenSeq must have been called first.
    void Push(std::int32_t node) { m_seqs.back().push_back(node); }
    std::int32_t CloseSeq(It at)
    {
        // A single item is returned as it is, no items become an Empty leaf at `at`, and more
        // become a Sequence spanning from the first item to the last.
        std::vector<std::int32_t> items = std::move(m_seqs.back());
        m_seqs.pop_back();
        if (items.size() == 1)
            return items.front();
        if (items.empty())
            return m_tree.Leaf(Kind::Empty, {at, at});
        PatternNode node;
        node.kind = Kind::Sequence;
        node.span = {m_tree.Node(items.front()).span.begin, m_tree.Node(items.back()).span.end};
        node.children = std::move(items);
        return m_tree.Add(std::move(node));
    }
    std::int32_t Alternation(std::vector<std::int32_t> alternatives)
    {
        // A single alternative needs no Alternation node of its own.
        if (alternatives.size() == 1)
            return alternatives.front();
        PatternNode node;
        node.kind = Kind::Alternation;
        node.span = {m_tree.Node(alternatives.front()).span.begin, m_tree.Node(alternatives.back()).span.end};
        node.children = std::move(alternatives);
        return m_tree.Add(std::move(node));
    }
    std::int32_t Char(Kind kind, PatternSpan span, wchar_t value)
    {
        const auto node = m_tree.Leaf(kind, span);
        m_tree.Last().value = static_cast<char32_t>(static_cast<std::uint32_t>(value));
        return node;
    }
    void PushChar(Kind kind, PatternSpan span, wchar_t value) { Push(Char(kind, span, value)); }
    // open and close are the group's tokens, such as `\(` and `\)` in BRE, and the span runs from
    // the start of the first to the end of the second.
    void PushGroup(Kind kind, PatternSpan open, PatternSpan close, std::int32_t inner, std::int32_t number)
    {
        PatternNode node;
        node.kind = kind;
        node.number = number;
        node.token = open;
        node.close = close;
        node.span = {open.begin, close.end};
        node.children.push_back(inner);
        Push(m_tree.Add(std::move(node)));
    }
    // What the last expression pushed, repeated.
    void Repeat(PatternSpan op, std::int64_t min, std::int64_t max, bool greedy)
    {
        // Replaces the last item of the top sequence with a Quantifier around it, so a repeat
        // binds only to what was pushed just before: in `ab*` it wraps only `b`. A max of -1 means
        // no upper bound. The caller must have pushed something first.
        std::int32_t& last = m_seqs.back().back();
        PatternNode node;
        node.kind = Kind::Quantifier;
        node.min = min;
        node.max = max;
        node.greedy = greedy;
        node.token = op;
        node.span = {m_tree.Node(last).span.begin, op.end};
        node.children.push_back(last);
        last = m_tree.Add(std::move(node));
    }

    // Counts a group as __push_begin_marked_subexpression does; its number, or 0 under nosubs.
    std::int32_t BeginMarked()
    {
        // Under nosubs no group is counted, so any back-reference is refused, because it names a
        // group that was never opened.
        if (m_flags & rc::nosubs)
            return 0;
        ++m_marked;
        // Numbers run on from m_markBase. For example, after two outer groups, the first group
        // inside a lookahead gets number 3.
        return static_cast<std::int32_t>(m_markBase + m_marked);
    }
    Kind GroupKind() const { return (m_flags & rc::nosubs) ? Kind::NonCapturingGroup : Kind::Group; }

    // ---- __parse and the grammars' tops

    It Parse(It first, It last, std::int32_t& node)
    {
        // Awk shares ERE's top level, while grep and egrep first split the pattern into lines.
        switch (m_grammar) {
        case Grammar::Ecma:
            return EcmaExp(first, last, node);
        case Grammar::Basic:
            return BasicRegExp(first, last, node);
        case Grammar::Extended:
        case Grammar::Awk:
            return ExtendedRegExp(first, last, node);
        case Grammar::Grep:
            return GrepOrEgrep(first, last, node, false);
        case Grammar::Egrep:
            return GrepOrEgrep(first, last, node, true);
        }
        return first;
    }

    It BasicRegExp(It first, It last, std::int32_t& node)
    {
        const It start = first;
        OpenSeq();
        if (first != last) {
            // `^` is an anchor only as the first character. In any other place, OrdChar reads it
            // as a literal.
            if (At(first) == L'^') {
                Push(m_tree.Leaf(Kind::LineBegin, {first, first + 1}));
                ++first;
            }
            if (first != last) {
                first = REExpression(first, last);
                // `$` is an anchor only as the last character, because OrdChar declines `$` only
                // there; in `a$b` it is a literal.
                if (first != last && first + 1 == last && At(first) == L'$') {
                    Push(m_tree.Leaf(Kind::LineEnd, {first, first + 1}));
                    ++first;
                }
            }
            if (first != last)
                RefuseRest(first, last);
        }
        // An empty pattern gives an Empty leaf at its start.
        node = CloseSeq(start);
        return first;
    }

    It ExtendedRegExp(It first, It last, std::int32_t& node)
    {
        return Alternatives(first, last, node, &LibcxxParser::EREBranch);
    }

    // Branches separated by |, as __parse_extended_reg_exp and
    // __parse_ecma_exp read them: an ECMAScript branch may be empty, an ERE one
    // refuses to be.
    It Alternatives(It first, It last, std::int32_t& node, It (LibcxxParser::*branch)(It, It))
    {
        // Nested ERE and ECMAScript groups recurse through here, so each group adds one level of
        // depth.
        const Deeper deeper(*this, first);
        std::vector<std::int32_t> alternatives;
        OpenSeq();
        It temp = (this->*branch)(first, last);
        // Each branch gets its own sequence, and an empty branch closes into an Empty leaf at its
        // start, just after the `|`.
        alternatives.push_back(CloseSeq(first));
        first = temp;
        while (first != last && At(first) == L'|') {
            OpenSeq();
            temp = (this->*branch)(++first, last);
            alternatives.push_back(CloseSeq(first));
            first = temp;
        }
        node = Alternation(std::move(alternatives));
        return first;
    }

    It EREBranch(It first, It last)
    {
        // Reads expressions until one makes no progress. A branch that reads nothing at all is
        // refused before the loop starts.
        It temp = EREExpression(first, last);
        if (temp == first)
            RefuseEmptyBranch(first, last);
        do {
            first = temp;
            temp = EREExpression(first, last);
        } while (temp != first);
        return first;
    }

    [[noreturn]] void RefuseEmptyBranch(It first, It last)
    {
        const bool atBar = first != last && At(first) == L'|';
        const bool afterBar = first > 0 && At(first - 1) == L'|';
        // At the end, at `|`, or at `)` inside a group, the branch is empty. For example, `a||b`
        // is blamed on the second `|`, and `a|` on the `|` before the end. Any other stop is
        // unreadable text, which is reported as a rest.
        if (first == last || atBar || (At(first) == L')' && m_open > 0)) {
            const PatternSpan at = first != last ? PatternSpan{first, first + 1}
                                   : afterBar    ? PatternSpan{first - 1, first}
                                                 : PatternSpan{first, first};
            Refuse(PatternCode::LibcxxEmpty, at,
                   std::string(atBar || afterBar ? "an empty alternative" : "an empty expression") +
                       ": libc++ refuses it in " + GrammarWord() + " (its own code 15)");
        }
        RefuseRest(first, last);
    }

    It EREExpression(It first, It last)
    {
        // Tries one character first, and looks for `^`, `$` or a group only if nothing was read. A
        // repeat is read only after something else was, so ERE `*a` makes no progress and its
        // branch is refused.
        It temp = OneCharOrCollElem(first, last, true);
        if (temp == first && temp != last) {
            const wchar_t c = At(temp);
            if (c == L'^') {
                Push(m_tree.Leaf(Kind::LineBegin, {temp, temp + 1}));
                ++temp;
            } else if (c == L'$') {
                Push(m_tree.Leaf(Kind::LineEnd, {temp, temp + 1}));
                ++temp;
            } else if (c == L'(') {
                const It open = temp;
                const std::int32_t number = BeginMarked();
                // While m_open is nonzero, OrdCharERE leaves `)` to close the group. Outside any
                // group, `)` is read as an ordinary character.
                ++m_open;
                std::int32_t inner = -1;
                temp = ExtendedRegExp(++temp, last, inner);
                if (temp == last || At(temp) != L')')
                    RefuseUnclosed(open, 1, temp, last);
                --m_open;
                PushGroup(GroupKind(), {open, open + 1}, {temp, temp + 1}, inner, number);
                ++temp;
            }
        }
        if (temp != first)
            temp = EREDuplSymbol(temp, last);
        return temp;
    }

    [[noreturn]] void RefuseUnclosed(It open, It openLength, It at, It last)
    {
        const PatternSpan opening{open, open + openLength};
        // At the end, the opening token is blamed. Otherwise the blame goes to whatever stands
        // where the closing parenthesis should be, with the reason it cannot be read.
        if (at == last)
            Refuse(PatternCode::Paren, opening, Quoted(opening) + " is never closed");
        Refuse(PatternCode::Paren, EscapeAt(at, last),
               Why(at, last) + ", so the group opened at " + std::to_string(open) + " is not closed there");
    }

    // As often as step reads something: libc++'s loops until no progress.
    It WhileProgress(It first, It last, It (LibcxxParser::*step)(It, It))
    {
        while (true) {
            // Loops until a step leaves the index where it was, as libc++ does; a step that always
            // advances is required for the loop to end.
            const It temp = (this->*step)(first, last);
            if (temp == first)
                return first;
            first = temp;
        }
    }

    It REExpression(It first, It last) { return WhileProgress(first, last, &LibcxxParser::SimpleRE); }

    It SimpleRE(It first, It last)
    {
        if (first != last) {
            // A repeat is looked for only after something was read, so a BRE pattern's first `*`
            // becomes a literal through OrdChar instead.
            const It temp = NondupRE(first, last);
            if (temp != first)
                first = REDuplSymbol(temp, last);
        }
        return first;
    }

    It NondupRE(It first, It last)
    {
        It temp = first;
        // One character first, then a `\(` group, then a back-reference. If none of them reads
        // anything, first is returned unchanged.
        first = OneCharOrCollElem(first, last, false);
        if (temp == first) {
            temp = BackOpenParen(first, last);
            if (temp != first) {
                // BRE groups do not pass through Alternatives, so the depth is counted here
                // instead.
                const Deeper deeper(*this, first);
                const It open = first;
                const std::int32_t number = BeginMarked();
                OpenSeq();
                first = REExpression(temp, last);
                // An empty group `\(\)` closes into an Empty leaf just after `\(`.
                const std::int32_t inner = CloseSeq(temp);
                temp = BackCloseParen(first, last);
                if (temp == first)
                    RefuseUnclosed(open, 2, first, last);
                PushGroup(GroupKind(), {open, open + 2}, {first, temp}, inner, number);
                first = temp;
            } else {
                first = BackRef(first, last);
            }
        }
        return first;
    }

    // libc++'s __parse_one_char_or_coll_elem_RE and _ERE, which differ only in
    // what is an ordinary or a quoted character.
    It OneCharOrCollElem(It first, It last, bool extended)
    {
        // The order is: an ordinary character, then a quoted character, then `.`, then a bracket
        // expression.
        It temp = extended ? OrdCharERE(first, last) : OrdChar(first, last);
        if (temp == first) {
            temp = QuotedChar(first, last, extended);
            if (temp == first) {
                if (temp != last && At(temp) == L'.') {
                    Push(m_tree.Leaf(Kind::AnyCharacter, {temp, temp + 1}));
                    ++temp;
                } else {
                    temp = BracketExpression(first, last);
                }
            }
        }
        return temp;
    }

    // A backslash and then c: \( \) \{ \}.
    It BackPair(It first, It last, wchar_t c) const
    {
        // For example, BackOpenParen at `\(a` returns first + 2, and at `(a` it returns first
        // unchanged.
        if (first != last && first + 1 != last && At(first) == L'\\' && At(first + 1) == c)
            return first + 2;
        return first;
    }
    It BackOpenParen(It first, It last) const { return BackPair(first, last, L'('); }
    It BackCloseParen(It first, It last) const { return BackPair(first, last, L')'); }
    It BackOpenBrace(It first, It last) const { return BackPair(first, last, L'{'); }
    It BackCloseBrace(It first, It last) const { return BackPair(first, last, L'}'); }

    It BackRef(It first, It last)
    {
        // Only `\1` to `\9` are read here, so `\0` and a backslash before a non-digit leave first
        // unchanged.
        if (first != last && first + 1 != last && At(first) == L'\\' && TestBackRef(At(first + 1), first))
            return first + 2;
        return first;
    }

    bool TestBackRef(wchar_t c, It backslash)
    {
        // A non-digit gives -1, which as unsigned is far above 9, so it is rejected along with 0.
        const auto value = static_cast<unsigned>(Value(c, 10));
        if (value < 1 || value > 9)
            return false;
        const PatternSpan at{backslash, backslash + 2};
        // A group counts from its opening, so `\(a\1\)` refers to the group it stands in and is
        // accepted, while `\(a\)\2` is refused.
        if (value > m_marked)
            Refuse(PatternCode::Backref, at,
                   Quoted(at) + " refers to group " + std::to_string(value) + ", but only " + std::to_string(m_marked) +
                       " opened before it");
        const auto node = m_tree.Leaf(Kind::Backreference, at);
        m_tree.Last().number = static_cast<std::int32_t>(m_markBase + value);
        Push(node);
        return true;
    }

    It OrdChar(It first, It last)
    {
        if (first != last) {
            const wchar_t c = At(first);
            // In BRE everything except `.`, `\`, `[` and a final `$` is ordinary, including `*`.
            if (first + 1 == last && c == L'$')
                return first;
            if (c == L'.' || c == L'\\' || c == L'[')
                return first;
            PushChar(Kind::Literal, {first, first + 1}, c);
            ++first;
        }
        return first;
    }

    It OrdCharERE(It first, It last)
    {
        if (first != last) {
            const wchar_t c = At(first);
            // While a group is open, `)` is left for the group to close. Outside any group, it is
            // a literal.
            if (c == L')' && m_open != 0)
                return first;
            if (c != L')' && std::wstring_view(L"^.[$(|*+?{\\").find(c) != std::wstring_view::npos)
                return first;
            PushChar(Kind::Literal, {first, first + 1}, c);
            ++first;
        }
        return first;
    }

    // libc++'s __parse_QUOTED_CHAR and _ERE: a backslash before a special
    // character; ERE also reads awk's escapes and back-references here.
    It QuotedChar(It first, It last, bool extended)
    {
        if (first != last && first + 1 != last && At(first) == L'\\') {
            const wchar_t c = At(first + 1);
            // A backslash before one of these characters is an identity escape. ERE's list adds
            // `(`, `)`, `|`, `+`, `?`, `{` and `}`.
            const std::wstring_view special = extended ? L"^.*[$\\()|+?{}" : L"^.*[$\\";
            if (special.find(c) != std::wstring_view::npos) {
                PushChar(Kind::IdentityEscape, {first, first + 2}, c);
                first += 2;
            } else if (!extended) {
                // In BRE any other escape is left to the caller, which reads it as a group, a
                // brace or a back-reference.
                return first;
            } else if (m_grammar == Grammar::Awk) {
                std::int32_t node = -1;
                first = AwkEscape(first + 1, last, nullptr, node, first);
                Push(node);
            } else if (TestBackRef(c, first)) {
                first += 2;
            }
        }
        return first;
    }

    // ---- repeats

    bool Lazy(It& first, It last) const
    {
        // Only ECMAScript reads a `?` after a repeat as lazy. In ERE a `?` there is left unread,
        // so `a*?` is refused as a rest.
        if (Ecma() && first != last && At(first) == L'?') {
            ++first;
            return true;
        }
        return false;
    }

    It REDuplSymbol(It first, It last)
    {
        if (first == last)
            return first;
        // BRE has only `*` and the `\{m\}`, `\{m,\}` and `\{m,n\}` intervals. For example,
        // `a\{2,\}` is min 2 and max -1, meaning no upper bound.
        if (At(first) == L'*') {
            Repeat({first, first + 1}, 0, -1, true);
            return first + 1;
        }
        It temp = BackOpenBrace(first, last);
        if (temp == first)
            return first;
        const It open = first;
        int min = 0;
        first = temp;
        temp = DupCount(first, last, min);
        if (temp == first)
            RefuseNoCount(open, 2, first, last);
        first = temp;
        if (first == last)
            RefuseUnclosedInterval(open, 2);
        if (At(first) != L',') {
            temp = BackCloseBrace(first, last);
            if (temp == first)
                RefuseIntervalEnd(first, last, "`\\}`");
            Repeat({open, temp}, min, min, true);
            return temp;
        }
        ++first;
        // max stays -1 when no digits follow the comma, which gives an open-ended interval.
        int max = -1;
        first = DupCount(first, last, max);
        temp = BackCloseBrace(first, last);
        if (temp == first) {
            if (first == last)
                RefuseUnclosedInterval(open, 2);
            RefuseIntervalEnd(first, last, "`\\}`");
        }
        // An unbounded max skips the order check; `\{3,2\}` is refused.
        if (max != -1 && max < min)
            RefuseBackwards({open, temp}, min, max);
        Repeat({open, temp}, min, max, true);
        return temp;
    }

    It EREDuplSymbol(It first, It last)
    {
        if (first == last)
            return first;
        const It op = first;
        const wchar_t c = At(first);
        // `+` gives 1 to unbounded, `?` gives 0 to 1, and `*` gives 0 to unbounded.
        if (c == L'*' || c == L'+' || c == L'?') {
            ++first;
            const bool lazy = Lazy(first, last);
            Repeat({op, first}, c == L'+' ? 1 : 0, c == L'?' ? 1 : -1, !lazy);
            return first;
        }
        if (c != L'{')
            return first;
        int min = 0;
        It temp = DupCount(++first, last, min);
        if (temp == first)
            RefuseNoCount(op, 1, first, last);
        first = temp;
        if (first == last)
            RefuseUnclosedInterval(op, 1);
        if (At(first) == L'}') {
            ++first;
            const bool lazy = Lazy(first, last);
            Repeat({op, first}, min, min, !lazy);
            return first;
        }
        // After the first count, only `}` or `,` may follow.
        if (At(first) != L',')
            Refuse(PatternCode::BadBrace, TokenAt(first, last),
                   Quoted(TokenAt(first, last)) + " cannot stand in an interval; only digits, one comma and `}` can");
        ++first;
        // `a{2,` at the end is error_badbrace, while `a{2` at the end is error_brace.
        if (first == last)
            Refuse(PatternCode::BadBrace, {op, first},
                   Quoted({op, first}) + " ends the pattern; libc++ reports an interval left open after its comma "
                                         "as error_badbrace");
        if (At(first) == L'}') {
            ++first;
            const bool lazy = Lazy(first, last);
            Repeat({op, first}, min, -1, !lazy);
            return first;
        }
        int max = -1;
        temp = DupCount(first, last, max);
        if (temp == first)
            RefuseIntervalEnd(first, last, "a number or `}`");
        first = temp;
        if (first == last)
            RefuseUnclosedInterval(op, 1);
        if (At(first) != L'}')
            RefuseIntervalEnd(first, last, "`}`");
        ++first;
        // For example, `a{3,2}` is refused here, after the `}` has been read.
        if (max < min)
            RefuseBackwards({op, first}, min, max);
        const bool lazy = Lazy(first, last);
        Repeat({op, first}, min, max, !lazy);
        return first;
    }

    [[noreturn]] void RefuseNoCount(It open, It openLength, It at, It last)
    {
        // A `{` or `\{` at the very end is reported as badbrace rather than as an unclosed
        // interval.
        if (at == last)
            RefuseUnclosedIntervalBadBrace(open, openLength);
        Refuse(PatternCode::BadBrace, EscapeAt(at, last),
               "an interval must begin with a number, not " + Quoted(EscapeAt(at, last)));
    }
    [[noreturn]] void RefuseUnclosedIntervalBadBrace(It open, It openLength)
    {
        const PatternSpan at{open, open + openLength};
        Refuse(PatternCode::BadBrace, at, Quoted(at) + " ends the pattern before the interval's first number");
    }
    [[noreturn]] void RefuseUnclosedInterval(It open, It openLength)
    {
        const PatternSpan at{open, open + openLength};
        Refuse(PatternCode::Brace, at, Quoted(at) + " opens an interval that is never closed");
    }
    [[noreturn]] void RefuseIntervalEnd(It at, It last, const char* expected)
    {
        const PatternSpan there = EscapeAt(at, last);
        Refuse(PatternCode::Brace, there,
               Quoted(there) + " cannot stand here; " + expected + " must close the interval");
    }
    [[noreturn]] void RefuseBackwards(PatternSpan at, int min, int max)
    {
        Refuse(PatternCode::BadBrace, at,
               "the upper bound " + std::to_string(max) + " is below the lower bound " + std::to_string(min));
    }

    // Digits into an int, refused before they could pass INT_MAX.
    It DupCount(It first, It last, int& count)
    {
        // Leaves count untouched when no digit is read. Once count reaches 214748364 (INT_MAX /
        // 10), any further digit is refused before it could push the count past INT_MAX.
        const It start = first;
        if (first != last) {
            int value = Value(At(first), 10);
            if (value != -1) {
                count = value;
                for (++first; first != last && (value = Value(At(first), 10)) != -1; ++first) {
                    if (count >= INT_MAX / 10)
                        Refuse(PatternCode::BadBrace, {start, first + 1},
                               "`" + Shown(Text({start, first + 1})) +
                                   "…` is too large a count: libc++ refuses a count beyond 2147483647 (int)");
                    count = count * 10 + value;
                }
            }
        }
        return first;
    }

    // ---- brackets

    struct Bracket {
        // Node indices of the terms, in pattern order; they become the Bracket node's children.
        std::vector<std::int32_t> items;
    };

    It BracketExpression(It first, It last)
    {
        // `[`, then an optional `^`, then (outside ECMAScript) a leading `]` taken as a literal,
        // then the terms, then `]`. For example, BRE `[]a]` holds `]` and `a`, while ECMAScript
        // `[]` is an empty class.
        if (first == last || At(first) != L'[')
            return first;
        const It open = first;
        const PatternSpan opening{open, open + 1};
        const std::string never = Quoted(opening) + " is never closed by `]`";
        ++first;
        if (first == last)
            Refuse(PatternCode::Brack, opening, never);
        bool negate = false;
        if (At(first) == L'^') {
            ++first;
            negate = true;
        }
        const It token = first;
        Bracket bracket;
        if (first == last)
            Refuse(PatternCode::Brack, opening, never);
        if (!Ecma() && At(first) == L']') {
            bracket.items.push_back(Char(Kind::Literal, {first, first + 1}, L']'));
            ++first;
        }
        first = FollowList(first, last, bracket);
        if (first == last)
            Refuse(PatternCode::Brack, opening, never);
        if (At(first) == L'-') {
            bracket.items.push_back(Char(Kind::Literal, {first, first + 1}, L'-'));
            ++first;
        }
        if (first == last)
            Refuse(PatternCode::Brack, opening, never);
        if (At(first) != L']')
            Refuse(PatternCode::Brack, TokenAt(first, last),
                   Quoted(TokenAt(first, last)) + " cannot stand here; `]` must close the bracket expression");
        ++first;
        PatternNode node;
        node.kind = Kind::Bracket;
        node.negated = negate;
        // The token covers `[` and any `^`; close covers only the final `]`.
        node.token = {open, token};
        node.close = {first - 1, first};
        node.span = {open, first};
        node.children = std::move(bracket.items);
        Push(m_tree.Add(std::move(node)));
        return first;
    }

    It FollowList(It first, It last, Bracket& bracket)
    {
        // Reads terms until one makes no progress, which happens at `]` or at the end of the
        // pattern.
        if (first != last) {
            while (true) {
                const It temp = ExpressionTerm(first, last, bracket);
                if (temp == first)
                    break;
                first = temp;
            }
        }
        return first;
    }

    // One end of a range: its characters (none for a class escape, two for a
    // digraph) and its node.
    struct RangeEnd {
        std::wstring chars;
        std::int32_t node = -1;
    };

    It RangeEndAt(It first, It last, RangeEnd& end)
    {
        // ECMAScript reads a class escape here and awk reads its own escapes; every other grammar
        // takes a backslash inside brackets as itself.
        const bool escapes = Ecma() || m_grammar == Grammar::Awk;
        if (escapes && At(first) == L'\\') {
            if (Ecma())
                return ClassEscape(first + 1, last, end, first);
            return AwkEscape(first + 1, last, &end.chars, end.node, first);
        }
        end.chars.assign(1, At(first));
        end.node = Char(Kind::Literal, {first, first + 1}, At(first));
        return first + 1;
    }

    It ExpressionTerm(It first, It last, Bracket& bracket)
    {
        // A `[=` or `[:` class ends the term at once, so it can never begin a range, whereas a
        // `[.` symbol can. A `-` begins a range only when something other than `]` follows it, so
        // in `[a-]` the `-` stays a character.
        if (first == last || At(first) == L']')
            return first;
        const It begin = first;
        It temp = first + 1;
        RangeEnd start;
        if (temp != last && At(first) == L'[') {
            if (At(temp) == L'=')
                return EquivalenceClass(temp + 1, last, bracket, first);
            if (At(temp) == L':')
                return CharacterClass(temp + 1, last, bracket, first);
            if (At(temp) == L'.')
                first = CollatingSymbol(temp + 1, last, start, first);
        }
        if (start.chars.empty() && start.node < 0)
            first = RangeEndAt(first, last, start);
        if (first != last && At(first) != L']') {
            temp = first + 1;
            if (temp != last && At(first) == L'-' && At(temp) != L']') {
                RangeEnd end;
                first = temp;
                ++temp;
                if (temp != last && At(first) == L'[' && At(temp) == L'.')
                    first = CollatingSymbol(temp + 1, last, end, first);
                else
                    first = RangeEndAt(first, last, end);
                AddRange(start, end, {begin, first}, bracket);
                return first;
            }
        }
        // An ECMAScript class escape such as `\d` leaves a node with no characters, and that node
        // is added here like any other term.
        if (start.node >= 0)
            bracket.items.push_back(start.node);
        return first;
    }

    void AddRange(const RangeEnd& start, const RangeEnd& end, PatternSpan span, Bracket& bracket)
    {
        // Without collate, each end of a range must be one character. A class escape has none and
        // a digraph has two, so `[\d-z]` is refused. Under collate the check is skipped.
        if (!(m_flags & rc::collate) && (start.chars.size() != 1 || end.chars.size() != 1))
            Refuse(PatternCode::Range, span,
                   Quoted(span) + ": a range must begin and end with one character" +
                       (start.chars.empty() || end.chars.empty() ? ", not a class" : ""));
        PatternNode node;
        node.kind = Kind::BracketRange;
        node.span = node.token = span;
        node.children = {start.node, end.node};
        bracket.items.push_back(m_tree.Add(std::move(node)));
    }

    // Where [= [: or [. is closed by =] :] or .]; refused when it is not.
    It NameEnd(It first, It last, It open, char kind) const
    {
        const auto k = static_cast<wchar_t>(kind);
        // Finds the first `=]`, `:]` or `.]` after the name; for `[[:alpha:]]` it returns the
        // index of the `:` just before `]`. Not finding one refuses the pattern as an unclosed
        // bracket.
        for (It i = first; i + 1 < last; ++i)
            if (At(i) == k && At(i + 1) == L']')
                return i;
        const std::string s(1, kind);
        Refuse(PatternCode::Brack, {open, open + 2},
               "`[" + s + "` is not closed by `" + s + "]`; libc++ reports it as an unclosed bracket");
    }

    It EquivalenceClass(It first, It last, Bracket& bracket, It open)
    {
        const It close = NameEnd(first, last, open, '=');
        const PatternSpan span{open, close + 2};
        // An equivalence class must name a collating element, so `[[=x=]]` is accepted only when
        // LookupCollateName finds characters for x.
        if (LookupCollateName(first, close).empty())
            Refuse(PatternCode::Collate, span, Quoted(span) + " names no collating element, so no equivalence class");
        bracket.items.push_back(m_tree.Leaf(Kind::EquivalenceClass, span));
        m_tree.Last().name = Shown(Text({first, close}));
        return close + 2;
    }

    It CharacterClass(It first, It last, Bracket& bracket, It open)
    {
        const It close = NameEnd(first, last, open, ':');
        const PatternSpan span{open, close + 2};
        // The name is lowercased first, so `[[:ALPHA:]]` is known just as `[[:alpha:]]` is.
        if (!KnownClass(first, close))
            Refuse(PatternCode::Ctype, span, Quoted(span) + " names no character class libc++ knows");
        bracket.items.push_back(m_tree.Leaf(Kind::NamedClass, span));
        std::string name;
        for (It i = first; i < close; ++i)
            name += m_facets.ctype->narrow(m_facets.ctype->tolower(At(i)), '?');
        m_tree.Last().name = name;
        return close + 2;
    }

    It CollatingSymbol(It first, It last, RangeEnd& symbol, It open)
    {
        const It close = NameEnd(first, last, open, '.');
        const PatternSpan span{open, close + 2};
        symbol.chars = LookupCollateName(first, close);
        // One character, for a name from the table, or two, for a digraph the collate facet
        // accepts. The node's value is the first of them.
        if (symbol.chars.size() != 1 && symbol.chars.size() != 2)
            Refuse(PatternCode::Collate, span, Quoted(span) + " names no collating element");
        symbol.node = m_tree.Leaf(Kind::CollatingElement, span);
        m_tree.Last().name = Shown(Text({first, close}));
        m_tree.Last().value = static_cast<char32_t>(static_cast<std::uint32_t>(symbol.chars[0]));
        return close + 2;
    }

    // The characters a collating name stands for, or none (lookup_collatename).
    std::wstring LookupCollateName(It first, It close) const
    {
        // A name with any unit of 127 or above gives nothing. Otherwise the table is tried first;
        // failing that, a name of one or two characters stands for itself when the collate facet's
        // transform of it is 1 or 3 units long.
        const std::wstring_view s = Text({first, close});
        std::string narrow;
        for (wchar_t c : s) {
            if (static_cast<std::uint32_t>(c) >= 127)
                return {};
            narrow += static_cast<char>(c);
        }
        if (s.empty())
            return {};
        // The table is searched with the name as a C string: a NUL ends it.
        const std::string name = narrow.substr(0, narrow.find('\0'));
        for (const CollatingName& n : kCollatingNames)
            if (name == n.name)
                return std::wstring(1, static_cast<wchar_t>(n.value));
        if (s.size() <= 2) {
            std::wstring key(s);
            const std::size_t size = m_facets.collate->transform(key.data(), key.data() + key.size()).size();
            if (size == 1 || size == 3)
                return key;
        }
        return {};
    }

    bool KnownClass(It first, It close) const
    {
        std::string name;
        for (It i = first; i < close; ++i) {
            // Lowercased through the locale's facet, and cut at any NUL just as LookupCollateName
            // does.
            const wchar_t c = m_facets.ctype->tolower(At(i));
            if (static_cast<std::uint32_t>(c) >= 127)
                return false;
            name += static_cast<char>(c);
        }
        name = name.substr(0, name.find('\0'));
        return std::any_of(kClassNames.begin(), kClassNames.end(), [&](const char* n) { return name == n; });
    }

    // ---- escapes

    // \d and the like inside brackets become a class (no characters); the
    // rest of the ECMAScript escapes a character.
    It ClassEscape(It first, It last, RangeEnd& end, It backslash)
    {
        if (first == last)
            Refuse(PatternCode::Escape, {backslash, first}, "a backslash ends the pattern; it escapes nothing");
        const wchar_t c = At(first);
        // Inside brackets `\b` is a backspace, and a backslash before a NUL character stands for
        // NUL. The digit `\0` is handled later by CharacterEscape.
        if (c == L'\0' || c == L'b') {
            end.chars.assign(1, c == L'b' ? L'\b' : L'\0');
            end.node = Char(Kind::CharacterEscape, {backslash, first + 1}, end.chars[0]);
            return first + 1;
        }
        if (std::wstring_view(L"dDsSwW").find(c) != std::wstring_view::npos) {
            end.node = ClassNode({backslash, first + 1}, c);
            return first + 1;
        }
        return CharacterEscape(first, last, &end, backslash);
    }

    // A ClassEscape node whose value is the letter itself; the uppercase letters D, S and W are
    // the negated forms.
    std::int32_t ClassNode(PatternSpan span, wchar_t c)
    {
        const auto node = Char(Kind::ClassEscape, span, c);
        m_tree.Last().negated = c == L'D' || c == L'S' || c == L'W';
        return node;
    }

    It AwkEscape(It first, It last, std::wstring* chars, std::int32_t& node, It backslash)
    {
        if (first == last)
            Refuse(PatternCode::Escape, {backslash, first}, "a backslash ends the pattern; it escapes nothing");
        // Awk's escapes are the ten in kTable, or one to three octal digits. For example, `\101`
        // reads three digits, and `\18` reads only the `1`, leaving `8` for what follows.
        const wchar_t c = At(first);
        static constexpr std::array<std::pair<wchar_t, wchar_t>, 10> kTable{{{L'\\', L'\\'},
                                                                             {L'"', L'"'},
                                                                             {L'/', L'/'},
                                                                             {L'a', L'\a'},
                                                                             {L'b', L'\b'},
                                                                             {L'f', L'\f'},
                                                                             {L'n', L'\n'},
                                                                             {L'r', L'\r'},
                                                                             {L't', L'\t'},
                                                                             {L'v', L'\v'}}};
        for (const auto& e : kTable) {
            if (e.first == c) {
                // `\\`, `\"` and `\/` stand for themselves, so they are identity escapes; the
                // others are character escapes.
                const Kind kind = c == L'\\' || c == L'"' || c == L'/' ? Kind::IdentityEscape : Kind::CharacterEscape;
                node = Char(kind, {backslash, first + 1}, e.second);
                if (chars)
                    chars->assign(1, e.second);
                return first + 1;
            }
        }
        // Any other character, `8` and `9` included, is refused.
        if (c < L'0' || c > L'7')
            Refuse(PatternCode::Escape, {backslash, first + 1},
                   "`\\" + Shown(std::wstring_view(&m_p[static_cast<std::size_t>(first)], 1)) +
                       "` is no escape in awk");
        unsigned value = static_cast<unsigned>(c - L'0');
        ++first;
        for (int i = 0; i < 2 && first != last && At(first) >= L'0' && At(first) <= L'7'; ++i, ++first)
            value = 8 * value + static_cast<unsigned>(At(first) - L'0');
        node = Char(Kind::OctalEscape, {backslash, first}, static_cast<wchar_t>(value));
        if (chars)
            chars->assign(1, static_cast<wchar_t>(value));
        return first;
    }

    It AtomEscape(It first, It last)
    {
        // Order: a decimal escape (a back-reference or `\0`), then `\d` and the like, then a
        // character escape. `\b` and `\B` never reach here, because Assertion reads them first.
        if (first == last || At(first) != L'\\')
            return first;
        const It t1 = first + 1;
        if (t1 == last)
            Refuse(PatternCode::Escape, {first, t1}, "a backslash ends the pattern; it escapes nothing");
        It t2 = DecimalEscape(t1, last, first);
        if (t2 != t1)
            return t2;
        t2 = CharacterClassEscape(t1, last, first);
        if (t2 != t1)
            return t2;
        t2 = CharacterEscape(t1, last, nullptr, first);
        return t2 != t1 ? t2 : first;
    }

    It DecimalEscape(It first, It last, It backslash)
    {
        if (first == last)
            return first;
        // `\0` is NUL even when digits follow it, so `\01` is NUL followed by a literal `1`.
        if (At(first) == L'0') {
            PushChar(Kind::CharacterEscape, {backslash, first + 1}, L'\0');
            return first + 1;
        }
        if (At(first) < L'1' || At(first) > L'9')
            return first;
        auto value = static_cast<unsigned>(At(first) - L'0');
        for (++first; first != last && At(first) >= L'0' && At(first) <= L'9'; ++first) {
            // Every further digit is refused once value reaches UINT_MAX / 10, so an unsigned
            // count cannot wrap.
            if (value >= UINT_MAX / 10)
                Refuse(PatternCode::Backref, {backslash, first + 1},
                       "`" + Shown(Text({backslash, first + 1})) + "…` is too large a group number");
            value = 10 * value + static_cast<unsigned>(At(first) - L'0');
        }
        const PatternSpan at{backslash, first};
        // A number above the groups opened so far is refused, so `(a)\2` fails. Inside a
        // lookahead, m_marked counts only the lookahead's own groups, and the message says so
        // whenever outer groups exist.
        if (value > m_marked)
            Refuse(PatternCode::Backref, at,
                   Quoted(at) + " refers to group " + std::to_string(value) + ", but only " + std::to_string(m_marked) +
                       " opened before it" +
                       (m_markBase + m_marked > m_marked ? " inside this lookahead, which libc++ numbers on its own"
                                                         : ""));
        const auto node = m_tree.Leaf(Kind::Backreference, at);
        // The node keeps the overall group number, counted from m_markBase.
        m_tree.Last().number = static_cast<std::int32_t>(m_markBase + value);
        Push(node);
        return first;
    }

    It CharacterClassEscape(It first, It last, It backslash)
    {
        // For example, `\W` pushes a negated class node, and `\q` leaves first unchanged.
        if (first != last && std::wstring_view(L"dDsSwW").find(At(first)) != std::wstring_view::npos) {
            Push(ClassNode({backslash, first + 1}, At(first)));
            return first + 1;
        }
        return first;
    }

    // One escaped character: pushed, or (in brackets) kept as a range end.
    void Escaped(RangeEnd* end, Kind kind, PatternSpan span, wchar_t value)
    {
        // With end, the character becomes a range end inside brackets; without it, the character
        // is pushed into the current sequence.
        const auto node = Char(kind, span, value);
        if (end) {
            end->chars.assign(1, value);
            end->node = node;
        } else {
            Push(node);
        }
    }

    It HexDigits(It first, It last, int count, unsigned& sum, It backslash, wchar_t kind)
    {
        // Exactly count digits are read, and a missing or non-hexadecimal one refuses the pattern.
        // Each digit adds to the value as sum = 16 × sum + digit.
        for (int i = 0; i < count; ++i) {
            const int digit = first == last ? -1 : Value(At(first), 16);
            if (digit == -1)
                Refuse(PatternCode::Escape, {backslash, std::min(last, first + 1)},
                       "`\\" + std::string(1, static_cast<char>(kind)) + "` needs exactly " +
                           std::to_string(kind == L'x' ? 2 : 4) + " hexadecimal digits");
            sum = 16 * sum + static_cast<unsigned>(digit);
            ++first;
        }
        return first;
    }

    It CharacterEscape(It first, It last, RangeEnd* end, It backslash)
    {
        if (first == last)
            return first;
        const wchar_t c = At(first);
        static constexpr std::array<std::pair<wchar_t, wchar_t>, 6> kTable{
            {{L'f', L'\f'}, {L'n', L'\n'}, {L'r', L'\r'}, {L't', L'\t'}, {L'v', L'\v'}, {L'0', L'\0'}}};
        for (const auto& e : kTable) {
            if (e.first == c) {
                Escaped(end, Kind::CharacterEscape, {backslash, first + 1}, e.second);
                return first + 1;
            }
        }
        if (c == L'c') {
            const It t = first + 1;
            if (t == last)
                Refuse(PatternCode::Escape, {backslash, t}, "`\\c` ends the pattern; a letter must follow it");
            const wchar_t letter = At(t);
            if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z')))
                Refuse(PatternCode::Escape, {backslash, t + 1},
                       "`\\c` must be followed by a letter A to Z or a to z in libc++");
            // letter % 32 gives an uppercase letter and its lowercase the same value, because they
            // differ by 32; `\cJ` and `\cj` are equal.
            Escaped(end, Kind::ControlEscape, {backslash, t + 1}, static_cast<wchar_t>(letter % 32));
            return t + 1;
        }
        if (c == L'u' || c == L'x') {
            unsigned sum = 0;
            const It after = HexDigits(first + 1, last, c == L'u' ? 4 : 2, sum, backslash, c);
            Escaped(end, c == L'u' ? Kind::UnicodeEscape : Kind::HexEscape, {backslash, after},
                    static_cast<wchar_t>(sum));
            return after;
        }
        // Alphanumeric is judged by the locale's ctype facet, so letters of that locale are
        // refused too.
        if (c == L'_' || m_facets.ctype->is(std::ctype_base::alnum, c))
            Refuse(PatternCode::Escape, {backslash, first + 1},
                   "`\\" + Shown(Text({first, first + 1})) +
                       "` is no escape libc++ knows; it refuses a backslash before a letter, digit or `_` that "
                       "has no meaning");
        Escaped(end, Kind::IdentityEscape, {backslash, first + 1}, c);
        return first + 1;
    }

    // ---- ECMAScript

    It EcmaExp(It first, It last, std::int32_t& node)
    {
        return Alternatives(first, last, node, &LibcxxParser::Alternative);
    }

    It Alternative(It first, It last) { return WhileProgress(first, last, &LibcxxParser::Term); }

    It Term(It first, It last)
    {
        // An assertion is tried first and is never given a repeat, so `^*` leaves the `*` for
        // Atom, which refuses it.
        const It temp = Assertion(first, last);
        if (temp != first)
            return temp;
        const It atom = Atom(first, last);
        return atom != first ? EREDuplSymbol(atom, last) : first;
    }

    It Assertion(It first, It last)
    {
        if (first == last)
            return first;
        const wchar_t c = At(first);
        if (c == L'^' || c == L'$') {
            Push(m_tree.Leaf(c == L'^' ? Kind::LineBegin : Kind::LineEnd, {first, first + 1}));
            return first + 1;
        }
        // Reading `\b` and `\B` here is what keeps them away from AtomEscape.
        if (c == L'\\' && first + 1 != last && (At(first + 1) == L'b' || At(first + 1) == L'B')) {
            const auto node = m_tree.Leaf(Kind::WordBoundary, {first, first + 2});
            m_tree.Last().negated = At(first + 1) == L'B';
            Push(node);
            return first + 2;
        }
        if (c == L'(' && first + 2 < last && At(first + 1) == L'?' && (At(first + 2) == L'=' || At(first + 2) == L'!'))
            return Lookahead(first, last);
        return first;
    }

    // libc++ parses a lookahead's body with a regex of its own: its groups
    // count from 1 for the back-references inside.
    It Lookahead(It open, It last)
    {
        // Saves the outer counters and restarts them for the body, whose groups then number from
        // m_markBase + 1. When the body is done, the outer count adds the inner groups, so a group
        // after `(?=(a))` is numbered 2. m_open starts at zero inside, as in the separate regex
        // libc++ builds for the body.
        const bool negated = At(open + 2) == L'!';
        const unsigned outerBase = m_markBase;
        const unsigned outerMarked = m_marked;
        const unsigned outerOpen = m_open;
        m_markBase = outerBase + outerMarked;
        m_marked = 0;
        m_open = 0;
        std::int32_t inner = -1;
        It temp = Parse(open + 3, last, inner);
        const unsigned innerMarked = m_marked;
        m_markBase = outerBase;
        m_marked = outerMarked + innerMarked;
        m_open = outerOpen;
        // For example, `(?=a` with no closing parenthesis is refused, and its three-character
        // opening is blamed.
        if (temp == last || At(temp) != L')')
            RefuseUnclosed(open, 3, temp, last);
        PatternNode node;
        node.kind = Kind::Lookahead;
        node.negated = negated;
        node.token = {open, open + 3};
        node.close = {temp, temp + 1};
        node.span = {open, temp + 1};
        node.children.push_back(inner);
        Push(m_tree.Add(std::move(node)));
        return temp + 1;
    }

    It Atom(It first, It last)
    {
        if (first == last)
            return first;
        const wchar_t c = At(first);
        switch (c) {
        case L'.':
            Push(m_tree.Leaf(Kind::AnyCharacter, {first, first + 1}));
            return first + 1;
        case L'\\':
            return AtomEscape(first, last);
        case L'[':
            return BracketExpression(first, last);
        case L'(':
            return Group(first, last);
        case L'*':
        case L'+':
        case L'?':
        case L'{':
            // Refusing throws, so control never falls through into the default case.
            RefuseRepeatOfNothing(first, last);
        default:
            return PatternCharacter(first, last);
        }
    }

    [[noreturn]] void RefuseRepeatOfNothing(It at, It last)
    {
        // A `(?` followed by anything other than `:`, `=` or `!` reaches here, with the `?` just
        // after `(`. For example, `(?<=a)` is reported as lookbehind, and `(?i)` as a group
        // std::regex does not know.
        if (At(at) == L'?' && at > 0 && At(at - 1) == L'(') {
            const PatternSpan group{at - 1, std::min(last, at + 2)};
            const bool behind = at + 2 < last && At(at + 1) == L'<' && (At(at + 2) == L'=' || At(at + 2) == L'!');
            Refuse(PatternCode::BadRepeat, behind ? PatternSpan{at - 1, at + 3} : group,
                   std::string(behind ? "lookbehind is not part of ECMAScript in std::regex"
                                      : Quoted(group) + " is no group std::regex knows; only `(?:`, `(?=` and `(?!` "
                                                        "are") +
                       "; libc++ reads `(` as a group and `?` as a repeat of nothing");
        }
        Refuse(PatternCode::BadRepeat, {at, at + 1}, Quoted({at, at + 1}) + " has nothing to repeat here");
    }

    It Group(It first, It last)
    {
        const It open = first;
        ++first;
        // A `(` that ends the pattern is refused here, before any group is counted.
        if (first == last)
            Refuse(PatternCode::Paren, {open, first}, "`(` ends the pattern; it opens a group that is never closed");
        std::int32_t inner = -1;
        // `(?:` is neither counted nor numbered, so a later capture keeps the number it would have
        // had without it.
        if (first + 1 != last && At(first) == L'?' && At(first + 1) == L':') {
            ++m_open;
            first = EcmaExp(first + 2, last, inner);
            if (first == last || At(first) != L')')
                RefuseUnclosed(open, 3, first, last);
            --m_open;
            PushGroup(Kind::NonCapturingGroup, {open, open + 3}, {first, first + 1}, inner, 0);
            return first + 1;
        }
        const std::int32_t number = BeginMarked();
        ++m_open;
        first = EcmaExp(first, last, inner);
        if (first == last || At(first) != L')')
            RefuseUnclosed(open, 1, first, last);
        --m_open;
        PushGroup(GroupKind(), {open, open + 1}, {first, first + 1}, inner, number);
        return first + 1;
    }

    It PatternCharacter(It first, It last)
    {
        // Syntax characters, `]` and `}` included, are not literals here, so a stray one stops the
        // read and Read refuses the rest; `a]` is refused this way.
        if (first == last || std::wstring_view(L"^$\\.*+?()[]{}|").find(At(first)) != std::wstring_view::npos)
            return first;
        PushChar(Kind::Literal, {first, first + 1}, At(first));
        return first + 1;
    }

    // ---- grep and egrep: one pattern a line, each an alternative

    It GrepOrEgrep(It first, It last, std::int32_t& node, bool extended)
    {
        std::vector<std::int32_t> lines;
        do {
            // Each LF-separated line is one alternative, and an empty line is an Empty one. A
            // trailing LF adds no extra line, and an empty pattern gives a single Empty
            // alternative.
            const It t1 = static_cast<It>(std::find(m_p.begin() + first, m_p.begin() + last, L'\n') - m_p.begin());
            if (t1 == first) {
                lines.push_back(m_tree.Leaf(Kind::Empty, {first, first}));
            } else {
                std::int32_t line = -1;
                if (!extended) {
                    // BasicRegExp refuses its own leftover text, so its return value is not needed
                    // here.
                    BasicRegExp(first, t1, line);
                } else {
                    const It stop = ExtendedRegExp(first, t1, line);
                    // egrep keeps what the line could read and marks the rest Ignored instead of
                    // refusing it.
                    if (stop != t1)
                        line = WithIgnoredRest(line, {stop, t1});
                }
                lines.push_back(line);
            }
            first = t1;
            if (first != last)
                ++first;
        } while (first != last);
        node = Alternation(std::move(lines));
        return first;
    }

    // egrep reads a line as far as it can and drops the rest without a word.
    std::int32_t WithIgnoredRest(std::int32_t read, PatternSpan rest)
    {
        // A Sequence of the part that was read and an Ignored leaf covering the dropped rest.
        const auto ignored = m_tree.Leaf(Kind::Ignored, rest);
        PatternNode node;
        node.kind = Kind::Sequence;
        node.span = {m_tree.Node(read).span.begin, rest.end};
        node.children = {read, ignored};
        return m_tree.Add(std::move(node));
    }

    std::wstring_view m_p;
    Flags m_flags;
    Grammar m_grammar;
    Facets m_facets;
    NodeList m_tree;
    // One open sequence for each branch or group being read; Push and Repeat act on the top one.
    std::vector<std::vector<std::int32_t>> m_seqs;
    unsigned m_marked = 0;   // __marked_count_ of the regex being parsed
    unsigned m_markBase = 0; // groups before a lookahead's own regex
    unsigned m_open = 0;     // __open_count_
    // The current nesting level, as Deeper counts it against kMaxDepth.
    int m_depth = 0;
};

} // namespace

PatternReading ReadLibcxx(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                          const std::locale& locale)
{
    // Each call builds a fresh parser, so no state carries over from one pattern to the next.
    return LibcxxParser(pattern, flags, locale).Read();
}

} // namespace reader
