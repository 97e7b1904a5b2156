#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A compact JSON writer that keeps keys in the order they are written. It
// appends to a string of its own, or to the caller's (such as an
// OutputStream's buffer, to write as it goes).
class JsonWriter {
public:
    JsonWriter() : m_out(m_own) {}
    explicit JsonWriter(std::string& target) : m_out(target) {}
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }
    JsonWriter& Key(std::u16string_view key);
    JsonWriter& String(std::u16string_view value);
    JsonWriter& String(std::string_view ascii);
    JsonWriter& Int(std::int64_t value);
    JsonWriter& Number(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& Text() const { return m_out; }

private:
    JsonWriter& Open(char bracket);
    JsonWriter& Close(char bracket);
    void BeforeValue();

    std::string m_own;
    std::string& m_out;
    std::vector<bool> m_hasItems; // one per open object or array
    bool m_afterKey = false;
};
