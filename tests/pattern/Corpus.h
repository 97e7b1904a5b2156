#pragma once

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
