#pragma once

// The corpus of patterns from public test material (tests/pattern/corpus.txt),
// read for the agreement test, the long-run tool and the literal round trip.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The corpus file's patterns as UTF-8, one an entry: see its header for the format.
inline std::vector<std::string> CorpusLines(const char* path)
{
    std::ifstream file(path);
    std::vector<std::string> patterns;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '~') {
            line.erase(0, 1);
            for (auto [from, to] : {std::pair{"^J", '\n'}, std::pair{"^@", '\0'}})
                for (auto at = line.find(from); at != std::string::npos; at = line.find(from, at + 1))
                    line.replace(at, 2, 1, to);
        }
        patterns.push_back(line);
    }
    return patterns;
}

inline std::wstring Widened(const std::string& utf8)
{
    std::wstring out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t u = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += static_cast<wchar_t>(u);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The corpus file's patterns, widened.
inline std::vector<std::wstring> CorpusPatterns(const char* path)
{
    std::vector<std::wstring> patterns;
    for (const std::string& line : CorpusLines(path))
        patterns.push_back(Widened(line));
    return patterns;
}

inline std::string Narrow(const std::wstring& pattern)
{
    std::string out;
    for (wchar_t c : pattern)
        out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                     : "\\u{" + std::to_string(static_cast<unsigned>(c)) + "}";
    return out;
}
