/*
 * Builds random test patterns by joining between one and ten tokens, each drawn uniformly and with
 * repetition from a fixed token table. A 64-bit Mersenne Twister seeded at construction drives the
 * draws. Every call to Next advances that one engine, so each pattern depends on the seed and on
 * how many patterns were drawn before it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

// Random patterns over the tokens the six grammars treat specially, and the
// malformed near-misses of them, so that most of each grammar's branches and
// refusals are reached. The same seed gives the same patterns.
class PatternGenerator {
public:
    explicit PatternGenerator(std::uint64_t seed) : m_random(seed) {}

    // Draws a length n from 1 to 10 and then appends n independent picks, so a pattern can repeat
    // a token, for example L"((" from two draws of L"(".
    std::wstring Next()
    {
        std::uniform_int_distribution<int> length(1, 10);
        // The upper bound is the last index because uniform_int_distribution includes both ends.
        std::uniform_int_distribution<std::size_t> pick(0, kTokens.size() - 1);
        std::wstring pattern;
        for (int n = length(m_random); n > 0; --n)
            pattern += kTokens[pick(m_random)];
        return pattern;
    }

private:
    // Entries are whole units a grammar reads together, such as intervals and escapes, so random
    // joins form them often. The NUL entry gets an explicit length because a wide_string_view
    // built from L"\0" alone would stop at the NUL and be empty.
    static constexpr std::array<std::wstring_view, 96> kTokens{
        L"a",
        L"b",
        L"x",
        L"Z",
        L"0",
        L"1",
        L"9",
        L"é",
        L" ",
        L"\n",
        std::wstring_view(L"\0", 1),
        L"(",
        L")",
        L"(?:",
        L"(?=",
        L"(?!",
        L"(?<",
        L"(?",
        L"[",
        L"]",
        L"[^",
        L"-",
        L"^",
        L"$",
        L".",
        L"*",
        L"+",
        L"?",
        L"{",
        L"}",
        L",",
        L"{2}",
        L"{1,3}",
        L"{2,}",
        L"{3,1}",
        L"{,2}",
        L"{1000}",
        L"{2147483648}",
        L"{99999999999}",
        L"|",
        L"\\",
        L"\\(",
        L"\\)",
        L"\\{",
        L"\\}",
        L"\\1",
        L"\\2",
        L"\\0",
        L"\\12",
        L"\\d",
        L"\\D",
        L"\\w",
        L"\\s",
        L"\\S",
        L"\\b",
        L"\\B",
        L"\\n",
        L"\\t",
        L"\\c",
        L"\\cA",
        L"\\x4",
        L"\\x41",
        L"\\u00e9",
        L"\\u12",
        L"\\.",
        L"\\*",
        L"\\/",
        L"\\\"",
        L"\\a",
        L"\\101",
        L"\\8",
        L"\\-",
        L"\\]",
        L"\\[",
        L"[:alpha:]",
        L"[:foo:]",
        L"[:upper:]",
        L"[.a.]",
        L"[.hyphen.]",
        L"[.xx.]",
        L"[=a=]",
        L"[=zz=]",
        L"[:",
        L"[.",
        L"[=",
        L":]",
        L".]",
        L"=]",
        L"a-z",
        L"z-a",
        L"--",
        L"\\\\",
        L"\\|",
        L"\\+",
        L"\\?",
        L"\\^",
    };
    // The only state the class keeps. The distributions are rebuilt on every call, so only this
    // engine carries over between patterns.
    std::mt19937_64 m_random;
};
