#pragma once

// A plain C++ program that runs many calls the way a user's program runs one:
// it sets the locale globally (or none, "-") before it builds each
// std::wregex, then std::regex_match and std::wsregex_iterator with the
// case's flags. Built with g++ and with clang++ -stdlib=libc++, both at -O2.
//
// Arguments: LOCALE CASES FIRST. CASES holds five fields a case (grammar,
// syntax options with icase among them, match flags, pattern, subject), each
// as its length in bytes, a line break and the bytes; the lists are
// comma-separated names or "-". It prints one line a case from case FIRST
// on, flushed, so that a case that crashes it is known by the lines before:
//   EXACT TAB SEARCH
// each "none", "error:CODE" or the matches "P+L" with each group "(P+L)" or
// "(-)" after it. Positions count wchar_t (BMP texts only). Each case gets
// ten seconds, after which SIGALRM ends the program.
#include "DirectProgram.h"

inline constexpr const char* kDirectBatchMain = R"cpp(std::string Code(rc::error_type code)
{
    const std::pair<rc::error_type, const char*> names[] = {
        {rc::error_collate, "error_collate"}, {rc::error_ctype, "error_ctype"},
        {rc::error_escape, "error_escape"}, {rc::error_backref, "error_backref"},
        {rc::error_brack, "error_brack"}, {rc::error_paren, "error_paren"},
        {rc::error_brace, "error_brace"}, {rc::error_badbrace, "error_badbrace"},
        {rc::error_range, "error_range"}, {rc::error_space, "error_space"},
        {rc::error_badrepeat, "error_badrepeat"}, {rc::error_complexity, "error_complexity"},
        {rc::error_stack, "error_stack"}};
    for (const auto& n : names)
        if (n.first == code)
            return n.second;
    return "error_type(" + std::to_string(static_cast<int>(code)) + ")";
}

std::string Spans(const std::wsmatch& m, const std::wstring& subject)
{
    std::string out;
    for (std::size_t i = 0; i < m.size(); ++i) {
        std::string span = m[i].matched ? std::to_string(m[i].first - subject.begin()) + "+" +
                                              std::to_string(m[i].length())
                                        : "-";
        out += i == 0 ? span : "(" + span + ")";
    }
    return out;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 3;
    if (std::string(argv[1]) != "-")
        std::locale::global(std::locale(argv[1]));
    std::ifstream in(argv[2], std::ios::binary);
    const long first = std::atol(argv[3]);
    auto field = [&in] {
        std::size_t n = 0;
        in >> n;
        in.get();
        std::string bytes(n, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(n));
        return bytes;
    };
    for (long index = 0;; ++index) {
        const std::string grammar = field(), syntaxList = field(), matchList = field();
        const std::wstring pattern = Widen(field()), subject = Widen(field());
        if (!in)
            break;
        if (index < first)
            continue;
        const rc::syntax_option_type syntax = SyntaxOf(grammar, syntaxList);
        const rc::match_flag_type match = MatchOf(matchList);
        ::alarm(10);
        std::string exact, search;
        try {
            const std::wregex re(pattern, syntax);
            try {
                std::wsmatch m;
                exact = std::regex_match(subject, m, re, match) ? Spans(m, subject) : "none";
            } catch (const std::regex_error& e) {
                exact = "error:" + Code(e.code());
            }
            try {
                for (std::wsregex_iterator it(subject.begin(), subject.end(), re, match), end; it != end; ++it)
                    search += (search.empty() ? "" : " ") + Spans(*it, subject);
                if (search.empty())
                    search = "none";
            } catch (const std::regex_error& e) {
                search = "error:" + Code(e.code());
            }
        } catch (const std::regex_error& e) {
            exact = search = "error:" + Code(e.code());
        }
        std::cout << exact << '\t' << search << std::endl;
    }
}
)cpp";

inline std::string DirectBatchProgram()
{
    return std::string(kDirectProgramCommon) + kDirectBatchMain;
}
