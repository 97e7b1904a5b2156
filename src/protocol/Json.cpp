/*
 * Builds compact JSON as calls arrive: m_hasItems holds one flag per open object or array, set
 * once its first value is written, and BeforeValue puts a comma before each later one. Every Begin
 * needs its End and every Key exactly one value after it.
 */
#include "Json.h"

#include "Escape.h"

#include <charconv>
#include <system_error>

JsonWriter& JsonWriter::Open(char bracket)
{
    BeforeValue();
    m_out.push_back(bracket);
    m_hasItems.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::Close(char bracket)
{
    m_out.push_back(bracket);
    m_hasItems.pop_back();
    return *this;
}

// A key's value follows its colon with no comma, the key having taken the comma.
void JsonWriter::BeforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back())
            m_out.push_back(',');
        m_hasItems.back() = true;
    }
}

JsonWriter& JsonWriter::Key(std::u16string_view key)
{
    BeforeValue();
    AppendJsonString(m_out, key);
    m_out.push_back(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::u16string_view value)
{
    BeforeValue();
    AppendJsonString(m_out, value);
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view ascii)
{
    return String(std::u16string(ascii.begin(), ascii.end()));
}

JsonWriter& JsonWriter::Int(std::int64_t value)
{
    BeforeValue();
    char buffer[24];
    m_out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    BeforeValue();
    char buffer[64];
    // Fixed with three decimals, so 12.3456 becomes 12.346; if to_chars fails, 0 is written
    // instead.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    m_out.append(buffer, ec == std::errc() ? end : buffer);
    if (ec != std::errc())
        m_out += "0";
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    m_out += "null";
    return *this;
}
