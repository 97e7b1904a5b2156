#pragma once

// What the two readers (libstdc++'s and libc++'s) share: how a refusal leaves
// the parser, how nodes are kept, and how pattern characters are quoted.
#include "PatternReader.h"
#include "ShownText.h"

#include <cstdint>
#include <locale>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reader {

// Nesting a reader follows before it gives up: its recursion must fit the
// stack of whatever thread asks.
constexpr int kMaxDepth = 4000;

struct Refusal {
    PatternError error;
};

[[noreturn]] inline void Refuse(PatternCode code, PatternSpan at, std::string description,
                                std::string libraryMessage = {})
{
    throw Refusal{PatternError{code, at, std::move(libraryMessage), std::move(description)}};
}

inline std::string Shown(std::wstring_view text)
{
    std::string out;
    for (wchar_t c : text)
        AppendShown(out, static_cast<char32_t>(static_cast<std::uint32_t>(c)));
    return out;
}

// libc++ gives ECMAScript no bit of its own (it is 0, the grammar of no other
// grammar's bit), libstdc++ does: ask both ways.
inline bool IsEcma(std::regex_constants::syntax_option_type flags)
{
    namespace rc = std::regex_constants;
    return (flags & rc::ECMAScript) != rc::syntax_option_type{} ||
           (flags & (rc::basic | rc::extended | rc::awk | rc::grep | rc::egrep)) == rc::syntax_option_type{};
}

// The tree as it is read: nodes refer to their children by index.
class NodeList {
public:
    const PatternNode& Node(std::int32_t i) const { return m_nodes[static_cast<std::size_t>(i)]; }
    PatternNode& Node(std::int32_t i) { return m_nodes[static_cast<std::size_t>(i)]; }
    std::int32_t Add(PatternNode node)
    {
        m_nodes.push_back(std::move(node));
        return static_cast<std::int32_t>(m_nodes.size()) - 1;
    }
    std::int32_t Leaf(PatternNodeKind kind, PatternSpan span)
    {
        PatternNode node;
        node.kind = kind;
        node.span = node.token = span;
        return Add(std::move(node));
    }
    PatternNode& Last() { return m_nodes.back(); }
    std::vector<PatternNode> Take() { return std::move(m_nodes); }

private:
    std::vector<PatternNode> m_nodes;
};

// libc++'s parser, in LibcxxReader.cpp.
PatternReading ReadLibcxx(std::wstring_view pattern, std::regex_constants::syntax_option_type flags,
                          const std::locale& locale);

} // namespace reader
