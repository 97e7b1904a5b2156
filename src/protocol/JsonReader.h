#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

// A JSON document as a tree: enough to read the engine program's requests and
// results. Strings are UTF-16, so that a \u escape of a lone surrogate, which
// the tool writes for such a code unit, reads back as that code unit.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::u16string string;
    std::vector<JsonValue> items;    // Array
    std::vector<JsonMember> members; // Object, in their order (a vector may hold a type declared later; a pair may not)

    // The member named key of an object, or nullptr.
    const JsonValue* Find(std::u16string_view key) const;
};

struct JsonMember {
    std::u16string name;
    JsonValue value;
};

struct JsonParse {
    std::optional<JsonValue> value;
    std::string error; // with the byte offset, when value is empty
};

// Strict JSON (RFC 8259) of UTF-8 text, nested at most 64 deep.
JsonParse ParseJson(std::string_view text);

// Reads JSON in order without building a tree, for a large result that only
// a few fields of are wanted. After the first failure every call returns
// false and Error() says what and where.
//   ObjectBegin(); while (NextMember(key)) { read or Skip() the value }
//   ArrayBegin(); while (NextItem()) { read or Skip() the item }
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : m_text(text) {}

    // The first character of the next value, 0 at the end.
    char Peek();
    bool ObjectBegin();
    bool NextMember(std::u16string& key); // false at the closing brace
    // The same, with the key as UTF-8 and, when it holds no escape, a view
    // into the text: no copy for the many keys of a large result.
    bool NextMember(std::string_view& key);
    bool ArrayBegin();
    bool NextItem(); // false at the closing bracket
    bool ReadString(std::u16string& out);
    bool ReadNumber(double& number);
    bool ReadBool(bool& value);
    bool ReadNull();
    bool Skip();
    // Nothing but white space is left.
    bool AtEnd();

    bool Failed() const { return !m_error.empty(); }
    std::string Error() const;

private:
    bool Fail(const char* what);
    void SkipSpace();
    bool Take(char c);
    bool Word(std::string_view word);
    bool Hex4(char16_t& unit);
    bool SkipString();
    bool Open(char bracket);
    bool Next(char close);

    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_error;
    std::vector<bool> m_first; // per open object or array: no member read yet
    std::string m_key;         // a key that had escapes, decoded
};
