#pragma once

// The benchmarks' subject: 1 MiB of English-like lines, the same text on
// every run and machine.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

constexpr std::size_t kSubjectChars = std::size_t{1} << 20;

// splitmix64: the same text on every machine and every run.
struct Random {
    std::uint64_t state;
    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
};

// Lines of English-like words built from common syllables, with the
// dialog's CR LF line breaks.
inline std::u16string MakeSubject()
{
    static const char* const kSyllables[] = {
        "the",  "an",    "in",  "er",  "re",  "on",   "at",  "en",   "es",  "or",  "te",  "ti",  "ar",  "st",
        "al",   "le",    "se",  "ing", "ion", "ent",  "ous", "pro",  "con", "ter", "com", "per", "ver", "ment",
        "ness", "light", "for", "ly",  "ble", "ture", "der", "ward", "ex",  "un",  "de",  "mis",
    };
    constexpr std::size_t kCount = sizeof kSyllables / sizeof kSyllables[0];
    Random random{20240611};
    std::string text;
    text.reserve(kSubjectChars + 256);
    while (text.size() < kSubjectChars) {
        std::size_t words = 5 + random.Below(10);
        for (std::size_t w = 0; w < words; ++w) {
            std::string word;
            std::size_t syllables = 2 + random.Below(4);
            for (std::size_t s = 0; s < syllables; ++s)
                word += kSyllables[random.Below(kCount)];
            if (w == 0)
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            text += word;
            if (w + 1 == words)
                text += random.Below(5) == 0 ? "?" : ".";
            else
                text += random.Below(9) == 0 ? ", " : " ";
        }
        text += "\r\n";
    }
    text.resize(kSubjectChars);
    return std::u16string(text.begin(), text.end());
}

} // namespace bench
