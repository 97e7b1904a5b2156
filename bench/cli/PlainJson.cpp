// What a developer would write by hand: read the file, run
// std::wcregex_iterator, keep each match's offsets, print the tool's JSON. The
// CLI benchmark measures glyphwick-cli --json against this. It handles what
// the benchmark's subject holds (text inside the Basic Multilingual Plane).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <locale>
#include <regex>
#include <string>
#include <vector>

namespace {

// Decodes by the lead byte alone: below 0x80 one byte, below 0xE0 two, otherwise three. For
// example, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9. Every character takes at least one byte, so
// bytes.size() bounds the reserve.
std::wstring FromUtf8(const std::string& bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        wchar_t c = length == 1 ? b : length == 2 ? b & 0x1F : b & 0x0F;
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
        text.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return text;
}

void AppendString(std::string& out, const wchar_t* from, const wchar_t* to)
{
    out += '"';
    for (const wchar_t* p = from; p != to; ++p) {
        wchar_t c = *p;
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SUBJECT-FILE PATTERN\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::wstring subject = FromUtf8({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    const std::string patternBytes = argv[2];
    const std::wstring pattern = FromUtf8(patternBytes);

    // elapsedMs covers compiling and matching only, not reading the file or writing the JSON.
    auto start = std::chrono::steady_clock::now();
    std::wregex expression;
    // The locale goes in before the pattern, since imbue leaves the regex matching nothing.
    expression.imbue(std::locale("C.UTF-8"));
    expression.assign(pattern);
    std::vector<std::ptrdiff_t> offsets; // start and end of the match and of each group, -1 when a group took no part
    // Each match stores two offsets for the whole match and two per group, so the stride is 6 for
    // a pattern with two groups. The stride is the same for every match.
    std::size_t stride = 0;
    for (std::wcregex_iterator it(subject.data(), subject.data() + subject.size(), expression), last; it != last;
         ++it) {
        stride = 2 * it->size();
        for (const auto& sub : *it) {
            offsets.push_back(sub.matched ? sub.first - subject.data() : -1);
            offsets.push_back(sub.matched ? sub.second - subject.data() : -1);
        }
    }
    const wchar_t* begin = subject.data();
    double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    std::string out =
        R"({"engine":"libstdc++","mode":"search","grammar":"ECMAScript","ignoreCase":false,"ignoreWhitespace":false,"rule":"iterator","pattern":)";
    AppendString(out, pattern.data(), pattern.data() + pattern.size());
    out += R"(,"outcome":"completed","errorCode":null,"message":)";
    // The message is the first match's text, or empty when there are no matches. currentGroup is 0
    // only when the pattern has groups.
    if (offsets.empty())
        out += R"("","currentMatch":-1,"currentGroup":-1,"matches":[)";
    else {
        AppendString(out, begin + offsets[0], begin + offsets[1]);
        out += stride > 2 ? R"(,"currentMatch":0,"currentGroup":0,"matches":[)"
                          : R"(,"currentMatch":0,"currentGroup":-1,"matches":[)";
    }
    const auto length = static_cast<std::ptrdiff_t>(subject.size());
    // Writes one JSON object per match, walking the flat offsets a stride at a time. Each match's
    // groups start after its whole-match pair.
    for (std::size_t at = 0; at < offsets.size(); at += stride) {
        if (at > 0)
            out += ',';
        out += R"({"text":)";
        AppendString(out, begin + offsets[at], begin + offsets[at + 1]);
        out += R"(,"position":)" + std::to_string(offsets[at]) + R"(,"length":)" +
               std::to_string(offsets[at + 1] - offsets[at]) + R"(,"groups":[)";
        for (std::size_t g = at + 2; g < at + stride; g += 2) {
            bool matched = offsets[g] >= 0;
            out += g > at + 2 ? "," : "";
            out += matched ? R"({"matched":true,"text":)" : R"({"matched":false,"text":)";
            // A group that took no part is written with empty text, the subject's length as its
            // position, and length 0.
            AppendString(out, begin + (matched ? offsets[g] : 0), begin + (matched ? offsets[g + 1] : 0));
            out += R"(,"position":)" + std::to_string(matched ? offsets[g] : length) + R"(,"length":)" +
                   std::to_string(matched ? offsets[g + 1] - offsets[g] : 0) + "}";
        }
        out += "]}";
        // Output is written in pieces of at least 64 KiB, so the whole JSON is never held at once.
        if (out.size() >= 65536) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    char tail[64];
    // elapsedMs comes last, which is where the CLI benchmark cuts it off before comparing outputs.
    std::snprintf(tail, sizeof tail, "],\"elapsedMs\":%.3f}\n", elapsedMs);
    out += tail;
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A failed write shows up at the flush and gives exit code 2, the same as a usage error.
    return std::fflush(stdout) == 0 ? 0 : 2;
}
