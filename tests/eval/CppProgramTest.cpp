/*
 * Checks the C++ source that CppProgram writes to reproduce an evaluation. The checks cover which
 * compiler and library its build line names, and how subject and pattern become wide string
 * literals. ProgramFor fills in only the pattern and subject and passes a null second argument.
 * LineStarting pulls out one line so each check compares a whole line.
 */
#include "eval/CppProgram.h"

#include <gtest/gtest.h>

namespace {

std::string ProgramFor(std::u16string pattern, std::u16string subject, std::string_view library = "libstdc++")
{
    EvaluationRequest request;
    request.pattern = std::move(pattern);
    request.subject = std::move(subject);
    return CppProgram(request, nullptr, library);
}

// The line of the program that starts with start, without its line break.
std::string LineStarting(const std::string& program, std::string_view start)
{
    const std::size_t at = program.find(start);
    // The line runs to the next line feed. When none follows, npos minus at is larger than the
    // remaining text, so substr takes the rest of the program.
    return at == std::string::npos ? std::string() : program.substr(at, program.find('\n', at) - at);
}

TEST(CppProgram, NamesTheBuildOfTheLibraryTheResultCameFrom)
{
    const std::string libcxx = ProgramFor(u"a", u"a", "libc++");
    EXPECT_EQ(LineStarting(libcxx, "// Build:"), "// Build: clang++ -std=c++17 -stdlib=libc++ program.cpp");
    EXPECT_EQ(LineStarting(libcxx, "// (g++"),
              "// (g++ -std=c++17 program.cpp builds it on libstdc++, whose answer can differ)");
    const std::string libstdcxx = ProgramFor(u"a", u"a");
    EXPECT_EQ(LineStarting(libstdcxx, "// Build:"), "// Build: g++ -std=c++17 program.cpp");
    // For libstdc++ the build line still comes before any mention of clang++.
    EXPECT_LT(libstdcxx.find("// Build:"), libstdcxx.find("clang++"));
}

TEST(CppProgram, OrdinaryLiteralsKeepNulsAndQuestionMarks)
{
    // A NUL is written as \x0 and the literal is split right after it, so the next character
    // cannot extend the escape. Every ? is escaped, and the length is passed explicitly so
    // embedded NULs count.
    const std::pair<std::u16string, std::string> table[] = {
        {std::u16string(u"a\0b", 3), "std::wstring(L\"a\\x0\" L\"b\", 3)"},
        {u"?\?/\"x", "std::wstring(L\"\\?\\?/\\\"x\", 5)"},
        {u"what?\?!", "std::wstring(L\"what\\?\\?!\", 7)"},
        {u"", "std::wstring(L\"\", 0)"},
    };
    for (const auto& [subject, literal] : table) {
        SCOPED_TRACE(literal);
        const std::string program = ProgramFor(u"x", subject);
        EXPECT_EQ(LineStarting(program, "    const std::wstring subject = "),
                  "    const std::wstring subject = " + literal + ";");
        // No two question marks in a row anywhere: no trigraph under any standard or flag.
        EXPECT_EQ(program.find("?\?"), std::string::npos);
    }
    // A pattern with a control character takes the same form.
    EXPECT_EQ(LineStarting(ProgramFor(std::u16string(u"\0?", 2), u"x"), "    const std::wstring pattern = "),
              "    const std::wstring pattern = std::wstring(L\"\\x0\\?\", 2);");
}

} // namespace
