#pragma once

// A plain C++ program that makes the call the tool models: it sets the
// locale globally (or none), builds a std::wregex with the syntax options and
// runs std::regex_match, std::wsregex_iterator or std::wsregex_token_iterator
// with the match flags, printing one line per match, group or token. Built
// with g++ and with clang++ -stdlib=libc++, both at -O2, as a user builds.
//
// Arguments: GRAMMAR SYNTAX MATCH LOCALE MODE PATTERN-FILE SUBJECT-FILE, the
// lists comma-separated names as the tool takes them ("-" for none; "icase"
// among the syntax options), LOCALE "-" for a program that sets none, MODE
// exact, search or tokens:LIST. Positions count wchar_t (BMP texts only).
#include <string>

// What every direct program starts with: the headers, Widen (UTF-8 to
// wchar_t), Read (a file, widened) and Split (a comma-separated list, "-"
// for none).
inline constexpr const char* kDirectProgramCommon = R"cpp(#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <locale>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace rc = std::regex_constants;

std::wstring Widen(const std::string& b)
{
    std::wstring w;
    for (std::size_t i = 0; i < b.size();) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned long v = n == 1 ? c : (c & (0xFFu >> (n + 1)));
        for (int k = 1; k < n; ++k)
            v = (v << 6) | (static_cast<unsigned char>(b[i + k]) & 0x3Fu);
        w += static_cast<wchar_t>(v);
        i += static_cast<std::size_t>(n);
    }
    return w;
}

std::wstring Read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return Widen(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> items;
    if (list == "-")
        return items;
    std::size_t from = 0;
    for (std::size_t comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1)
        items.push_back(list.substr(from, comma - from));
    items.push_back(list.substr(from));
    return items;
}

// A grammar's name and a list of syntax options ("icase" among them) as the
// tool takes them.
rc::syntax_option_type SyntaxOf(const std::string& grammar, const std::string& list)
{
    const std::pair<const char*, rc::syntax_option_type> grammars[] = {
        {"ECMAScript", rc::ECMAScript}, {"BRE", rc::basic}, {"ERE", rc::extended},
        {"awk", rc::awk}, {"grep", rc::grep}, {"egrep", rc::egrep}};
    const std::pair<const char*, rc::syntax_option_type> options[] = {
        {"icase", rc::icase}, {"nosubs", rc::nosubs}, {"optimize", rc::optimize},
        {"collate", rc::collate}, {"multiline", rc::multiline}};
    rc::syntax_option_type syntax{};
    for (const auto& g : grammars)
        if (grammar == g.first)
            syntax = g.second;
    for (const std::string& name : Split(list))
        for (const auto& o : options)
            if (name == o.first)
                syntax |= o.second;
    return syntax;
}

// A list of match flags, each with or without its "match_".
rc::match_flag_type MatchOf(const std::string& list)
{
    const std::pair<const char*, rc::match_flag_type> flags[] = {
        {"not_bol", rc::match_not_bol}, {"not_eol", rc::match_not_eol}, {"not_bow", rc::match_not_bow},
        {"not_eow", rc::match_not_eow}, {"any", rc::match_any}, {"not_null", rc::match_not_null},
        {"continuous", rc::match_continuous}, {"prev_avail", rc::match_prev_avail}};
    rc::match_flag_type match = rc::match_default;
    for (std::string name : Split(list)) {
        if (name.rfind("match_", 0) == 0)
            name.erase(0, 6);
        for (const auto& f : flags)
            if (name == f.first)
                match |= f.second;
    }
    return match;
}

)cpp";

inline constexpr const char* kDirectProgramMain =
    R"cpp(void Span(const char* what, const std::wssub_match& s, const std::wstring& subject)
{
    if (s.matched)
        std::cout << what << ' ' << (s.first - subject.begin()) << ' ' << s.length() << '\n';
    else
        std::cout << what << " -\n";
}

int main(int argc, char** argv)
{
    if (argc != 8)
        return 3;
    const rc::syntax_option_type syntax = SyntaxOf(argv[1], argv[2]);
    const rc::match_flag_type match = MatchOf(argv[3]);
    if (std::string(argv[4]) != "-")
        std::locale::global(std::locale(argv[4]));
    const std::string mode = argv[5];
    const std::wstring pattern = Read(argv[6]), subject = Read(argv[7]);
    try {
        const std::wregex re(pattern, syntax);
        if (mode == "exact") {
            std::wsmatch m;
            if (std::regex_match(subject, m, re, match))
                for (std::size_t i = 0; i < m.size(); ++i)
                    Span(i == 0 ? "match" : "group", m[i], subject);
        } else if (mode == "search") {
            for (std::wsregex_iterator it(subject.begin(), subject.end(), re, match), end; it != end; ++it)
                for (std::size_t i = 0; i < it->size(); ++i)
                    Span(i == 0 ? "match" : "group", (*it)[i], subject);
        } else {
            std::vector<int> submatches;
            for (const std::string& n : Split(mode.substr(7)))
                submatches.push_back(std::atoi(n.c_str()));
            for (std::wsregex_token_iterator it(subject.begin(), subject.end(), re, submatches, match), end;
                 it != end; ++it)
                Span("token", *it, subject);
        }
    } catch (const std::regex_error&) {
        std::cout << "error\n";
    }
}
)cpp";

inline std::string DirectProgram()
{
    return std::string(kDirectProgramCommon) + kDirectProgramMain;
}
