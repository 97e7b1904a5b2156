/*
 * Looks up regex error codes in a fixed table of identifier and display message, and grammar names
 * in kGrammars by position. A code in the table gets its table text. Any other code's message
 * falls back to the library's what() text, narrowed to ASCII, and its name falls back to the
 * code's number.
 */
#include "RegexTables.h"

#include <algorithm>
#include <cctype>

namespace {

// One table row: a code, its identifier as the standard spells it, and the text shown to the user.
struct ErrorEntry {
    std::regex_constants::error_type code;
    std::string_view name;
    std::u16string_view message;
};

namespace rc = std::regex_constants;

// Thirteen entries, searched linearly by code, so their order does not affect any lookup.
constexpr std::array<ErrorEntry, 13> kErrors{{
    {rc::error_collate, "error_collate", u"The expression contained an invalid collating element name"},
    {rc::error_ctype, "error_ctype", u"The expression contained an invalid character class name"},
    {rc::error_escape, "error_escape", u"The expression contained an invalid escape sequence"},
    {rc::error_backref, "error_backref", u"The expression contained an invalid back reference"},
    {rc::error_brack, "error_brack", u"The expression contained an unmatched '[' or ']'"},
    {rc::error_paren, "error_paren", u"The expression contained an unmatched '(' or ')'"},
    {rc::error_brace, "error_brace", u"The expression contained an unmatched '{' or '}'"},
    {rc::error_badbrace, "error_badbrace", u"The expression contained an invalid count in a { } expression"},
    {rc::error_range, "error_range", u"The expression contained an invalid character range specifier"},
    {rc::error_space, "error_space",
     u"Parsing a regular expression failed because there were not enough resources available"},
    {rc::error_badrepeat, "error_badrepeat",
     u"A repeat expression (one of '*', '?', '+', '{' in most contexts) was not preceded by an expression"},
    {rc::error_complexity, "error_complexity", u"An attempted match failed because it was too complex."},
    {rc::error_stack, "error_stack", u"An attempted match failed because there was not enough memory available"},
}};

const ErrorEntry* FindError(rc::error_type code)
{
    // Returns the first entry whose code is equal, or null for a code outside the table.
    auto it = std::find_if(kErrors.begin(), kErrors.end(), [code](const ErrorEntry& e) { return e.code == code; });
    return it == kErrors.end() ? nullptr : &*it;
}

} // namespace

std::optional<int> FindGrammar(std::string_view name)
{
    // Both sides are lowered before comparing, so "ere" and "ERE" both give index 2. The cast to
    // unsigned char keeps std::tolower from seeing negative values.
    auto lower = [](std::string_view s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    for (std::size_t i = 0; i < kGrammars.size(); ++i)
        if (lower(kGrammars[i].name) == lower(name))
            return static_cast<int>(i);
    // A name that fits no entry, the empty name included, gives nothing.
    return std::nullopt;
}

std::u16string GetRegexErrorMessage(rc::error_type code)
{
    if (const ErrorEntry* e = FindError(code))
        return std::u16string(e->message);
    // The library describes its own codes when it builds the exception.
    const std::regex_error described(code);
    std::u16string text;
    // Bytes below 0x80 are copied as they are, and every other byte becomes U+FFFD, so a two-byte
    // UTF-8 character turns into two replacement characters.
    for (char c : std::string_view(described.what()))
        text.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'\uFFFD');
    return text;
}

std::string RegexErrorCodeName(rc::error_type code)
{
    if (const ErrorEntry* e = FindError(code))
        return std::string(e->name);
    // A code outside the table, with value 13 for example, is named "error_type(13)".
    return "error_type(" + std::to_string(static_cast<int>(code)) + ")";
}

bool IsStandardErrorCode(rc::error_type code)
{
    return FindError(code) != nullptr;
}
