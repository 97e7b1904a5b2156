/*
 * Reads JSON text in place: JsonCursor walks the bytes by offset and callers drive it value by
 * value, opening with ObjectBegin or ArrayBegin and looping on NextMember or NextItem until the
 * closing bracket returns false. m_first holds one flag per open container saying its first item
 * is still to come. The first failure's message is kept and the reading calls then return false,
 * so a caller can check once at the end. ParseJson builds a JsonValue tree on the same cursor.
 */
#include "JsonReader.h"

#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Open refuses to nest deeper, which also bounds the recursion of ReadValue and Skip.
constexpr std::size_t kMaxDepth = 64;

// The kind comes from the first byte; anything else, including the '\0' Peek gives at the end or
// after a failure, goes to ReadNumber, which then returns false.
bool ReadValue(JsonCursor& c, JsonValue& v)
{
    switch (c.Peek()) {
    case '{': {
        v.kind = JsonValue::Kind::Object;
        std::u16string key;
        if (!c.ObjectBegin())
            return false;
        while (c.NextMember(key)) {
            v.members.push_back({std::move(key), JsonValue()});
            if (!ReadValue(c, v.members.back().value))
                return false;
        }
        return !c.Failed();
    }
    case '[':
        v.kind = JsonValue::Kind::Array;
        if (!c.ArrayBegin())
            return false;
        while (c.NextItem())
            if (!ReadValue(c, v.items.emplace_back()))
                return false;
        return !c.Failed();
    case '"':
        v.kind = JsonValue::Kind::String;
        return c.ReadString(v.string);
    case 't':
    case 'f':
        v.kind = JsonValue::Kind::Bool;
        return c.ReadBool(v.boolean);
    case 'n':
        return c.ReadNull();
    default:
        v.kind = JsonValue::Kind::Number;
        return c.ReadNumber(v.number);
    }
}

} // namespace

// Linear in the members; with a repeated key the first one wins.
const JsonValue* JsonValue::Find(std::u16string_view key) const
{
    for (const auto& [name, value] : members)
        if (name == key)
            return &value;
    return nullptr;
}

// A value counts only if nothing but white space follows it.
JsonParse ParseJson(std::string_view text)
{
    JsonParse result;
    JsonCursor cursor(text);
    JsonValue value;
    if (ReadValue(cursor, value) && cursor.AtEnd())
        result.value = std::move(value);
    else
        result.error = cursor.Error();
    return result;
}

// Only the first message is kept, so Error names where reading first went wrong; returning false
// lets callers write return Fail(...).
bool JsonCursor::Fail(const char* what)
{
    if (m_error.empty())
        m_error = what;
    return false;
}

std::string JsonCursor::Error() const
{
    return m_error + " at byte offset " + std::to_string(m_at);
}

void JsonCursor::SkipSpace()
{
    while (m_at < m_text.size() &&
           (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
        ++m_at;
}

bool JsonCursor::Take(char c)
{
    SkipSpace();
    if (m_at < m_text.size() && m_text[m_at] == c) {
        ++m_at;
        return true;
    }
    return false;
}

// '\0' stands for both the end of the text and a failed cursor.
char JsonCursor::Peek()
{
    SkipSpace();
    return m_at < m_text.size() && !Failed() ? m_text[m_at] : '\0';
}

bool JsonCursor::AtEnd()
{
    if (Failed())
        return false;
    SkipSpace();
    return m_at == m_text.size() || Fail("text after the value");
}

bool JsonCursor::Word(std::string_view word)
{
    SkipSpace();
    if (Failed() || m_text.substr(m_at, word.size()) != word)
        return Fail(m_at == m_text.size() ? "unexpected end" : "unknown word");
    m_at += word.size();
    return true;
}

bool JsonCursor::Open(char bracket)
{
    if (Failed())
        return false;
    if (!Take(bracket))
        return Fail(m_at == m_text.size() ? "unexpected end" : bracket == '{' ? "'{' expected" : "'[' expected");
    if (m_first.size() >= kMaxDepth)
        return Fail("nested too deep");
    m_first.push_back(true);
    return true;
}

bool JsonCursor::ObjectBegin()
{
    return Open('{');
}

bool JsonCursor::ArrayBegin()
{
    return Open('[');
}

// Past the separator before the next member or item, or past the closing bracket.
bool JsonCursor::Next(char close)
{
    // The container is marked past its first item before the close is looked for, so "[1,2]" needs
    // a comma before 2 but not before 1. On the closing bracket the level is popped and false ends
    // the caller's loop.
    if (Failed() || m_first.empty())
        return false;
    bool first = m_first.back();
    m_first.back() = false;
    if (Take(close)) {
        m_first.pop_back();
        return false;
    }
    if (!first && !Take(','))
        return Fail(close == '}' ? "'}' expected" : "']' expected");
    return true;
}

bool JsonCursor::NextMember(std::u16string& key)
{
    if (!Next('}'))
        return false;
    key.clear();
    if (Peek() != '"')
        return Fail(m_at == m_text.size() ? "unexpected end" : "a key expected");
    if (!ReadString(key))
        return false;
    return Take(':') || Fail("':' expected");
}

// A key with no escape or control byte is viewed straight in the text; any other is decoded and
// re-encoded into m_key, so that view lasts only until the next such key.
bool JsonCursor::NextMember(std::string_view& key)
{
    if (!Next('}'))
        return false;
    if (Peek() != '"')
        return Fail(m_at == m_text.size() ? "unexpected end" : "a key expected");
    std::size_t end = m_at + 1;
    while (end < m_text.size() && m_text[end] != '"' && m_text[end] != '\\' &&
           static_cast<unsigned char>(m_text[end]) >= 0x20)
        ++end;
    if (end < m_text.size() && m_text[end] == '"') {
        key = m_text.substr(m_at + 1, end - m_at - 1);
        m_at = end + 1;
    } else {
        std::u16string decoded;
        if (!ReadString(decoded))
            return false;
        m_key = EncodeUtf8(decoded);
        key = m_key;
    }
    return Take(':') || Fail("':' expected");
}

bool JsonCursor::NextItem()
{
    if (!Next(']'))
        return false;
    // After '[' or ',' something must follow; the end of the text here fails.
    return Peek() != '\0' || Fail("unexpected end");
}

bool JsonCursor::ReadBool(bool& value)
{
    // Any byte but 't' is read as "false", so a wrong word fails inside Word.
    value = Peek() == 't';
    return Word(value ? "true" : "false");
}

bool JsonCursor::ReadNull()
{
    return Word("null");
}

bool JsonCursor::ReadNumber(double& number)
{
    SkipSpace();
    if (Failed())
        return false;
    std::size_t start = m_at;
    // Plain integers, all the positions and lengths of a result, without strtod.
    {
        // Up to 15 digits cannot overflow the int64. This path applies only with no leading zero
        // and no '.', 'e', 'E' or 16th digit after the digits: "-42," gives -42 here, while "0.25"
        // and "1e3" go on to strtod.
        bool negative = m_at < m_text.size() && m_text[m_at] == '-';
        std::size_t first = m_at + (negative ? 1 : 0), stop = first;
        std::int64_t value = 0;
        while (stop < m_text.size() && stop - first < 15 && m_text[stop] >= '0' && m_text[stop] <= '9')
            value = value * 10 + (m_text[stop++] - '0');
        bool plain =
            stop > first && (m_text[first] != '0' || stop == first + 1) &&
            (stop == m_text.size() || std::string_view(".eE0123456789").find(m_text[stop]) == std::string_view::npos);
        if (plain) {
            m_at = stop;
            number = static_cast<double>(negative ? -value : value);
            return true;
        }
    }
    // Takes the longest run of number bytes and needs strtod to use all of it, refusing a leading
    // '+' or '.'. On failure the offset goes back to the number's start, so the error points
    // there.
    while (m_at < m_text.size() && std::string_view("0123456789.eE+-").find(m_text[m_at]) != std::string_view::npos)
        ++m_at;
    std::string digits(m_text.substr(start, m_at - start));
    char* end = nullptr;
    number = std::strtod(digits.c_str(), &end);
    if (digits.empty() || end != digits.c_str() + digits.size() || digits.front() == '+' || digits.front() == '.') {
        m_at = start;
        return Fail(m_at == m_text.size() ? "unexpected end" : "not a number");
    }
    return true;
}

bool JsonCursor::Hex4(char16_t& unit)
{
    if (m_text.size() - m_at < 4)
        return Fail("short \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        char c = m_text[m_at++];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return Fail("bad \\u escape");
        unit = static_cast<char16_t>(unit * 16 + digit);
    }
    return true;
}

bool JsonCursor::ReadString(std::u16string& out)
{
    if (Peek() != '"')
        return Fail(m_at == m_text.size() ? "unexpected end" : "a string expected");
    ++m_at;
    for (;;) {
        // Each pass takes the run up to the next quote, backslash or control byte: ASCII is
        // widened byte by byte, other bytes go through the UTF-8 decoder.
        std::size_t run = m_at;
        while (run < m_text.size() && m_text[run] != '"' && m_text[run] != '\\' &&
               static_cast<unsigned char>(m_text[run]) >= 0x20)
            ++run;
        auto begin = m_text.begin() + static_cast<std::ptrdiff_t>(m_at);
        auto end = m_text.begin() + static_cast<std::ptrdiff_t>(run);
        if (std::all_of(begin, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            out.append(begin, end); // ASCII, the usual case, a run at a time
        } else if (AppendDecodedUtf8(out, m_text.substr(m_at, run - m_at))) {
            return Fail("invalid UTF-8 in a string");
        }
        m_at = run;
        if (m_at == m_text.size())
            return Fail("unterminated string");
        char c = m_text[m_at++];
        if (c == '"')
            return true;
        if (c != '\\')
            return Fail("control character in a string");
        if (m_at == m_text.size())
            return Fail("unterminated string");
        char e = m_text[m_at++];
        char16_t unit = 0;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            unit = static_cast<char16_t>(e);
            break;
        case 'b':
            unit = u'\b';
            break;
        case 'f':
            unit = u'\f';
            break;
        case 'n':
            unit = u'\n';
            break;
        case 'r':
            unit = u'\r';
            break;
        case 't':
            unit = u'\t';
            break;
        case 'u':
            if (!Hex4(unit))
                return false;
            break;
        default:
            return Fail("unknown escape");
        }
        out.push_back(unit);
    }
}

// Reads past one value of any kind, checking its syntax; keys go into a scratch string.
bool JsonCursor::Skip()
{
    std::u16string ignored;
    switch (Peek()) {
    case '{':
        if (!ObjectBegin())
            return false;
        while (NextMember(ignored))
            if (!Skip())
                return false;
        return !Failed();
    case '[':
        if (!ArrayBegin())
            return false;
        while (NextItem())
            if (!Skip())
                return false;
        return !Failed();
    case '"':
        return SkipString();
    case 't':
    case 'f': {
        bool value = false;
        return ReadBool(value);
    }
    case 'n':
        return ReadNull();
    default: {
        double number = 0;
        return ReadNumber(number);
    }
    }
}

// As ReadString, without keeping the text: a skipped value need not be valid
// UTF-8 to show where the next one begins.
bool JsonCursor::SkipString()
{
    ++m_at; // the opening quote, seen by Peek
    while (m_at < m_text.size()) {
        char c = m_text[m_at++];
        if (c == '"')
            return true;
        if (static_cast<unsigned char>(c) < 0x20)
            return Fail("control character in a string");
        if (c == '\\')
            ++m_at;
    }
    return Fail("unterminated string");
}
