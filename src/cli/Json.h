#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CliOptions;
struct EvaluationResult;
struct MatchResultStore;

// Appends text as a quoted JSON string. Control characters and lone
// surrogates become \u escapes, so the output is valid UTF-8 and valid JSON.
void AppendJsonString(std::string& out, std::u16string_view text);

// A compact JSON writer that keeps keys in the order they are written.
class JsonWriter {
public:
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

    std::string m_out;
    std::vector<bool> m_hasItems; // one per open object or array
    bool m_afterKey = false;
};

std::string FormatJson(const CliOptions& options, const EvaluationResult& result, const MatchResultStore& store,
                       double elapsedMs);
