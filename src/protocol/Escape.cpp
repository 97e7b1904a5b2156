/*
 * Writes UTF-16 text as a quoted UTF-8 string in one of two escape styles, JSON's or the
 * listing's. AppendQuoted copies runs of printable ASCII straight across and hands each run of
 * other characters to AppendSpecial, which walks it by code point and writes a short escape, a
 * numeric one, or the character's UTF-8.
 */
#include "Escape.h"

#include "text/Utf8.h"

namespace {

enum class Style { Json, Listing };

constexpr char kHex[] = "0123456789abcdef";

// Writes exactly digits hex digits, highest first, zero-padded: 0x1B with 2 digits gives "1b".
void AppendHex(std::string& out, char32_t c, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(kHex[(c >> shift) & 0xF]);
}

// The escape of a character with no short one.
void AppendCodeEscape(std::string& out, char32_t c, Style style)
{
    if (style == Style::Json) {
        out += "\\u";
        AppendHex(out, c, 4);
    } else if (c < 0x80) {
        out += "\\x";
        AppendHex(out, c, 2);
    } else {
        out += "\\u{";
        int digits = 2;
        while (digits < 8 && (c >> (4 * digits)) != 0)
            ++digits;
        AppendHex(out, c, digits);
        out += '}';
    }
}

std::string_view ShortEscape(char32_t c, Style style)
{
    switch (c) {
    case U'"':
        return "\\\"";
    case U'\\':
        return "\\\\";
    case U'\n':
        return "\\n";
    case U'\r':
        return "\\r";
    case U'\t':
        return "\\t";
    case U'\b':
        // The listing has no short form for \b or \f, so they fall through to \x08 and \x0c.
        return style == Style::Json ? "\\b" : "";
    case U'\f':
        return style == Style::Json ? "\\f" : "";
    default:
        return "";
    }
}

bool NeedsEscape(char32_t c, bool loneSurrogate, Style style)
{
    // U+2028 and U+2029 end lines in JavaScript source and in some terminals' eyes.
    if (c < 0x20 || c == 0x7F || loneSurrogate || c == 0x2028 || c == 0x2029)
        return true;
    // The listing also escapes the C1 controls U+0080 to U+009F, which JSON style writes as UTF-8.
    return style == Style::Listing && c >= 0x80 && c < 0xA0;
}

void AppendSpecial(std::string& out, std::u16string_view text, Style style)
{
    ForEachCodePoint(text, [&](char32_t c, bool loneSurrogate) {
        if (std::string_view escape = ShortEscape(c, style); !escape.empty())
            out += escape;
        else if (NeedsEscape(c, loneSurrogate, style))
            AppendCodeEscape(out, c, style);
        else
            AppendUtf8(out, c);
    });
}

void AppendQuoted(std::string& out, std::u16string_view text, Style style)
{
    out.push_back('"');
    // Printable ASCII, nearly all of most texts, is copied a run at a time.
    auto plain = [](char16_t c) { return c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\'; };
    while (!text.empty()) {
        std::size_t run = 0;
        while (run < text.size() && plain(text[run]))
            ++run;
        std::size_t at = out.size();
        out.resize(at + run);
        for (std::size_t i = 0; i < run; ++i)
            out[at + i] = static_cast<char>(text[i]);
        text.remove_prefix(run);
        // Surrogates are never plain, so a pair stays within one such run.
        std::size_t special = 0;
        while (special < text.size() && !plain(text[special]))
            ++special;
        AppendSpecial(out, text.substr(0, special), style);
        text.remove_prefix(special);
    }
    out.push_back('"');
}

} // namespace

void AppendJsonString(std::string& out, std::u16string_view text)
{
    AppendQuoted(out, text, Style::Json);
}

void AppendVisibleText(std::string& out, std::u16string_view text)
{
    AppendQuoted(out, text, Style::Listing);
}

std::string VisibleText(std::u16string_view text)
{
    std::string out;
    AppendVisibleText(out, text);
    return out;
}
