/*
 * Turns a PatternReading into words: one line per node for hover text, an indented tree for the
 * text view, or a JSON document. Meaning picks a phrase for each node kind, adjusted by the
 * grammar flags and by which regex library the reading was made for. ShownNode quotes the node's
 * own characters from the box text through its spans, and TextOf turns any span that does not fit
 * the box into empty text. DescribeNode joins the quote and the phrase, and the two tree writers
 * walk the children recursively from reading.root. ExplainText and ExplainJson report either the
 * error or the tree, then the whitespace spans that were removed.
 */
#include "PatternExplain.h"

#include "ShownText.h"

#include <cstdio>

namespace {

namespace rc = std::regex_constants;
using Kind = PatternNodeKind;

// The characters as a reader sees them: control characters as escapes, lone
// surrogates as U+FFFD.
std::string Shown(std::u16string_view text)
{
    std::string out;
    // UTF-16 units are folded into code points so that each character is shown once, not as two
    // halves.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one makes one code point; for example, 0xD83D
            // then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is
            // skipped.
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        AppendShown(out, u);
    }
    return out;
}

std::string CodePoint(char32_t c)
{
    char buffer[16];
    // %04X pads to at least four upper-case hex digits: 0x41 gives "U+0041" and 0x1F600 gives
    // "U+1F600". The 16-byte buffer holds any 32-bit value.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    std::string out = buffer;
    // The glyph is added only when it would be visible and is valid UTF-8: above the space, not
    // DEL, not a surrogate and below 0x110000. So 0x41 becomes "U+0041 (A)" while 0x0A stays
    // "U+000A".
    if (c >= 0x21 && c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF) && c < 0x110000) {
        out += " (";
        AppendUtf8(out, c);
        out += ")";
    }
    return out;
}

std::string Character(char32_t c)
{
    // Characters that would print as nothing visible get a name; everything else falls to
    // CodePoint.
    switch (c) {
    case U'\n':
        return "a line feed (U+000A)";
    case U'\r':
        return "a carriage return (U+000D)";
    case U'\t':
        return "a tab (U+0009)";
    case U'\v':
        return "a vertical tab (U+000B)";
    case U'\f':
        return "a form feed (U+000C)";
    case U'\b':
        return "a backspace (U+0008)";
    case U'\a':
        return "a bell (U+0007)";
    case U'\0':
        return "the NUL character (U+0000)";
    case U' ':
        return "a space";
    default:
        return "the character " + CodePoint(c);
    }
}

std::string Times(const PatternNode& n)
{
    // The greedy or lazy suffix is left off an exact count below, because both modes repeat the
    // same number of times there.
    const std::string how = n.greedy ? ", as many as possible" : ", as few as possible";
    // A max of -1 means no upper bound. {2,} gives "at least 2 times, as many as possible", and
    // {3,3} gives "exactly 3 times".
    if (n.min == 0 && n.max == -1)
        return "zero or more times" + how;
    if (n.min == 1 && n.max == -1)
        return "one or more times" + how;
    if (n.min == 0 && n.max == 1)
        return "optional: zero or one time" + how;
    if (n.max == -1)
        return "at least " + std::to_string(n.min) + " times" + how;
    if (n.min == n.max)
        return "exactly " + std::to_string(n.min) + " times";
    return "between " + std::to_string(n.min) + " and " + std::to_string(n.max) + " times" + how;
}

std::string ClassEscapeMeaning(const PatternNode& n)
{
    // Any value other than the five listed letters falls through to the non-word-character phrase.
    switch (n.value) {
    case U'd':
        return "a digit: a character of the locale's digit class";
    case U'D':
        return "any character that is not a digit";
    case U's':
        return "a white-space character of the locale's space class";
    case U'S':
        return "any character that is not white space";
    case U'w':
        return "a word character: alphanumeric in the locale, or _";
    default:
        return "any character that is not a word character";
    }
}

std::string Meaning(const PatternReading& reading, const PatternNode& n, rc::syntax_option_type flags)
{
    // A pattern counts as ECMAScript when that flag is set, or when none of the other grammar
    // flags is set, since std::regex then uses ECMAScript.
    const bool ecma =
        (flags & rc::ECMAScript) || !(flags & (rc::basic | rc::extended | rc::awk | rc::grep | rc::egrep));
    const bool icase = (flags & rc::icase) != 0;
    const bool libcxx = reading.library == RegexLibrary::LibCxx;
    switch (n.kind) {
    case Kind::Alternation:
        // ECMAScript tries alternatives in order, while the POSIX grammars take the
        // leftmost-longest match. grep and egrep also treat a newline in the pattern as |.
        return "either of " + std::to_string(n.children.size()) +
               (ecma ? " alternatives, tried from the left" : " alternatives; the longest overall match wins") +
               ((flags & (rc::grep | rc::egrep)) ? " (a line break separates alternatives too)" : "");
    case Kind::Sequence:
        return "a sequence of " + std::to_string(n.children.size()) + " parts, one after the other";
    case Kind::Empty:
        return "nothing: an empty alternative, which matches the empty string";
    case Kind::Group:
        return "capture group " + std::to_string(n.number);
    case Kind::NonCapturingGroup:
        // By precedence this reads (nosubs and not ECMAScript) ? first phrase : second phrase.
        return (flags & rc::nosubs) && !ecma ? "a group that captures nothing (nosubs)"
                                             : "a group that captures nothing";
    case Kind::Lookahead:
        return n.negated ? "negative lookahead: what follows must not match here; nothing is consumed"
                         : "lookahead: what follows must match here; nothing is consumed";
    case Kind::Quantifier:
        return "repeats what comes before " + Times(n);
    case Kind::LineBegin:
        return "the start of the subject";
    case Kind::LineEnd:
        return "the end of the subject";
    case Kind::WordBoundary:
        return n.negated ? "not a word boundary" : "a word boundary: between a word character and a non-word one";
    case Kind::AnyCharacter:
        // What "." matches depends on the grammar and, outside ECMAScript, on the library.
        if (ecma)
            return "any character but a line terminator (LF, CR, U+2028, U+2029)";
        return libcxx ? "any character" : "any character but NUL";
    case Kind::Literal:
        return Character(n.value) + (icase ? ", in either case" : "");
    case Kind::CharacterEscape:
        return Character(n.value);
    case Kind::ControlEscape:
        // The same \c escape is read differently by the two libraries, so the phrase follows
        // reading.library.
        if (libcxx)
            return "the control character " + CodePoint(n.value) + ": the letter's code modulo 32";
        return "in libstdc++ " + Character(n.value) + " itself, not a control character";
    case Kind::HexEscape:
    case Kind::UnicodeEscape:
        return Character(n.value) + ", by its hexadecimal code";
    case Kind::OctalEscape:
        return Character(n.value) + ", by its octal code";
    case Kind::IdentityEscape:
        return Character(n.value) + ", escaped to stand for itself";
    case Kind::ClassEscape:
        return ClassEscapeMeaning(n);
    case Kind::Backreference:
        return "back-reference to group " + std::to_string(n.number) + ", which must have matched first";
    case Kind::Bracket:
        return n.negated ? "one character not in the set" : "one character from the set";
    case Kind::BracketRange: {
        // A range node is expected to hold exactly two children, the start endpoint and the end
        // endpoint, and their values give the bounds.
        const auto& from = reading.nodes[static_cast<std::size_t>(n.children[0])];
        const auto& to = reading.nodes[static_cast<std::size_t>(n.children[1])];
        return "a character from " + CodePoint(from.value) + " to " + CodePoint(to.value) +
               ((flags & rc::collate) ? ", by collation order" : ", by code");
    }
    case Kind::NamedClass:
        return "a character of the locale's " + n.name + " class" +
               (icase && (n.name == "lower" || n.name == "upper") ? " (with icase: any letter)" : "");
    case Kind::EquivalenceClass:
        return "the characters that sort like " + n.name + " at the primary level";
    case Kind::CollatingElement:
        return "the collating element " + n.name + ": " + Character(n.value);
    case Kind::Ignored:
        return "ignored: libc++ stops reading this line of the egrep pattern here and drops the rest without an "
               "error";
    }
    return {};
}

std::u16string_view TextOf(std::u16string_view box, PatternSpan s)
{
    // A negative, inverted or out-of-box span gives an empty view instead of letting substr throw.
    if (s.begin < 0 || s.end > static_cast<std::int32_t>(box.size()) || s.begin > s.end)
        return {};
    return box.substr(static_cast<std::size_t>(s.begin), static_cast<std::size_t>(s.end - s.begin));
}

// A group or bracket is shown by its opening and closing, not its whole text.
std::string ShownNode(const PatternNode& n, std::u16string_view box)
{
    // A non-empty close span marks a node with separate opening and closing tokens; for example,
    // "(ab)" is shown as "`(` … `)`".
    if (n.close.end > n.close.begin)
        return "`" + Shown(TextOf(box, n.token)) + "` … `" + Shown(TextOf(box, n.close)) + "`";
    // A quantifier is quoted by its own token rather than by its span.
    const PatternSpan own = n.kind == Kind::Quantifier ? n.token : n.span;
    return "`" + Shown(TextOf(box, own)) + "`";
}

const char* KindName(Kind k)
{
    // The array is indexed by the enum's value, so its entries must stay in the same order as
    // PatternNodeKind's enumerators, one name for each.
    static constexpr const char* kNames[] = {
        "alternation",      "sequence",      "empty",     "group",         "nonCapturingGroup", "lookahead",
        "quantifier",       "lineBegin",     "lineEnd",   "wordBoundary",  "anyCharacter",      "literal",
        "characterEscape",  "controlEscape", "hexEscape", "unicodeEscape", "octalEscape",       "identityEscape",
        "classEscape",      "backreference", "bracket",   "bracketRange",  "namedClass",        "equivalenceClass",
        "collatingElement", "ignored",
    };
    return kNames[static_cast<std::size_t>(k)];
}

void AppendJsonString(std::string& out, std::string_view utf8)
{
    out += '"';
    // Only the quote, the backslash and bytes below 0x20 are escaped. Bytes of multi-byte UTF-8
    // are 0x80 or above as unsigned char, so they pass through unchanged.
    for (char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendTreeText(std::string& out, const PatternReading& r, std::int32_t i, int depth, std::u16string_view box,
                    rc::syntax_option_type flags)
{
    const PatternNode& n = r.nodes[static_cast<std::size_t>(i)];
    // Each level indents by two spaces, and the half-open span follows; a depth-2 node reads "
    // [3,5) …".
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out += "[" + std::to_string(n.span.begin) + "," + std::to_string(n.span.end) + ") ";
    out += DescribeNode(r, i, box, flags);
    out += '\n';
    for (auto child : n.children)
        AppendTreeText(out, r, child, depth + 1, box, flags);
}

void AppendTreeJson(std::string& out, const PatternReading& r, std::int32_t i, std::u16string_view box,
                    rc::syntax_option_type flags)
{
    const PatternNode& n = r.nodes[static_cast<std::size_t>(i)];
    out += "{\"kind\":\"";
    out += KindName(n.kind);
    out += "\",\"start\":" + std::to_string(n.span.begin) + ",\"end\":" + std::to_string(n.span.end);
    out += ",\"meaning\":";
    AppendJsonString(out, Meaning(r, n, flags));
    // Only groups and back-references carry a number that means something, so other kinds leave
    // the field out.
    if (n.kind == Kind::Group || n.kind == Kind::Backreference)
        out += ",\"number\":" + std::to_string(n.number);
    out += ",\"children\":[";
    for (std::size_t c = 0; c < n.children.size(); ++c) {
        if (c > 0)
            out += ',';
        AppendTreeJson(out, r, n.children[c], box, flags);
    }
    out += "]}";
}

} // namespace

std::string DescribeNode(const PatternReading& reading, std::int32_t node, std::u16string_view boxText,
                         std::regex_constants::syntax_option_type flags)
{
    const PatternNode& n = reading.nodes[static_cast<std::size_t>(node)];
    // An empty alternative has no characters to quote, so only its meaning is returned.
    if (n.kind == Kind::Empty)
        return Meaning(reading, n, flags);
    return ShownNode(n, boxText) + " — " + Meaning(reading, n, flags);
}

std::string ErrorPositionLine(const PatternError& error, std::u16string_view boxText)
{
    const std::u16string_view there = TextOf(boxText, error.at);
    std::string line = "At " + std::to_string(error.at.begin) + ": ";
    // Empty text means the span is at the end of the box or does not fit the box.
    if (there.empty())
        line += "the end of the pattern — ";
    else if (error.description.rfind('`', 0) != 0)
        line += "`" + Shown(there) + "` — ";
    return line + error.description;
}

std::string LibraryMessageLine(const PatternError& error)
{
    // An empty library message gives an empty string, which ExplainText uses to skip the line.
    return error.libraryMessage.empty() ? std::string() : "libstdc++: " + error.libraryMessage;
}

std::string ExplainText(const PatternReading& reading, std::u16string_view boxText,
                        std::regex_constants::syntax_option_type flags)
{
    std::string out;
    // A refused pattern gets only the error line and the optional library line; no tree is
    // written.
    if (reading.error) {
        out += "invalid (" + GrammarName(flags) + "): " + ErrorPositionLine(*reading.error, boxText) + "\n";
        const std::string library = LibraryMessageLine(*reading.error);
        if (!library.empty())
            out += library + "\n";
        return out;
    }
    // Any count other than 1 takes the plural, so zero gives "0 capture groups".
    out += GrammarName(flags) + ", " + std::to_string(reading.markCount) + " capture group" +
           (reading.markCount == 1 ? "" : "s") + "\n";
    AppendTreeText(out, reading, reading.root, 0, boxText, flags);
    // Removed whitespace is listed after the whole tree, each span half-open in box offsets.
    for (const PatternSpan& s : reading.removedWhitespace)
        out += "[" + std::to_string(s.begin) + "," + std::to_string(s.end) + ") removed by Ignore Whitespace\n";
    return out;
}

std::string ExplainJson(const PatternReading& reading, std::u16string_view boxText,
                        std::regex_constants::syntax_option_type flags)
{
    std::string out = "{\"valid\":";
    // valid comes from Valid(), while the error and tree fields below depend on whether
    // reading.error is set.
    out += reading.Valid() ? "true" : "false";
    out += ",\"markCount\":" + std::to_string(reading.markCount);
    out += ",\"errorPosition\":";
    // With an error, errorPosition holds the error's start, the error object carries its end,
    // description and library message (null when empty), and tree is null.
    if (reading.error) {
        out += std::to_string(reading.error->at.begin);
        out += ",\"error\":{\"end\":" + std::to_string(reading.error->at.end) + ",\"description\":";
        AppendJsonString(out, reading.error->description);
        out += ",\"libraryMessage\":";
        if (reading.error->libraryMessage.empty())
            out += "null";
        else
            AppendJsonString(out, reading.error->libraryMessage);
        out += "},\"tree\":null";
    } else {
        // Without an error, errorPosition and error are both null and the tree is written from the
        // root.
        out += "null,\"error\":null,\"tree\":";
        AppendTreeJson(out, reading, reading.root, boxText, flags);
    }
    out += ",\"removedWhitespace\":[";
    for (std::size_t i = 0; i < reading.removedWhitespace.size(); ++i) {
        const PatternSpan& s = reading.removedWhitespace[i];
        // Each removed-whitespace span becomes a two-element [begin,end] array.
        out += (i > 0 ? ",[" : "[") + std::to_string(s.begin) + "," + std::to_string(s.end) + "]";
    }
    out += "]}";
    return out;
}
