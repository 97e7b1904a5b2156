/*
 * Writes the source of a standalone C++17 program that repeats one evaluation with std::wregex and
 * prints what it finds. The text is assembled in order: comments naming the library and build the
 * result came from and the stack it assumes, then the fixed kPrologue helpers, locale setup,
 * pattern and subject literals and flags. One run section follows, chosen by tokens, exact mode,
 * the search rule and replace. A std::regex_error in the generated program prints its code and
 * exits with 2.
 */
#include "CppProgram.h"

#include "CallOptions.h"
#include "RegexTables.h"
#include "WideText.h"
#include "text/Utf8.h"

#include "TokenSplit.h"

#include <cstdint>
#include <cstdio>
#include <span>

namespace {

// request.grammarIndex indexes this array directly, so it must lie in 0 to 5.
constexpr const char* kOptionNames[] = {"std::regex_constants::ECMAScript", "std::regex_constants::basic",
                                        "std::regex_constants::extended",   "std::regex_constants::awk",
                                        "std::regex_constants::grep",       "std::regex_constants::egrep"};

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// A std::wstring built from an ordinary wide literal and its length, so that
// a NUL does not end it: printable ASCII as it is, everything else as a \x
// escape. A hex escape swallows any hex digit after it, so the literal is
// closed and reopened there; CR, NUL and lone surrogates travel exactly. A
// question mark is escaped too: two of them start a trigraph (with a slash, a
// backslash under -std=c++14 or -trigraphs), which could end the literal early.
std::string EscapedLiteral(const std::wstring& text)
{
    std::string out = "std::wstring(L\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Backslash, quote and question mark each get a backslash before them, and \? is a valid
        // escape on its own.
        if (c == L'\\' || c == L'"' || c == L'?') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Every other unit becomes an uppercase hex escape. é followed by 1 gives \xE9" L"1,
            // because \xE91 would be read as a single escape. The buffer fits the largest 32-bit
            // value.
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\x%X", static_cast<unsigned>(c));
            out += escape;
            if (i + 1 < text.size() && IsHexDigit(text[i + 1]))
                out += "\" L\"";
        }
    }
    // The explicit length keeps an embedded NUL, written \x0, inside the string: a three-unit text
    // ends with ", 3).
    return out + "\", " + std::to_string(text.size()) + ")";
}

// Text a raw literal can hold as UTF-8 source: no control characters (a CR
// would be read as a line break), no lone surrogates.
bool FitsRawLiteral(const std::wstring& text)
{
    // Rejects C0 controls other than newline and tab, DEL and the C1 controls (0x7F to 0x9F),
    // surrogates, and values above U+10FFFF.
    for (wchar_t c : text)
        if ((c < 0x20 && c != L'\n' && c != L'\t') || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) ||
            static_cast<unsigned long>(c) > 0x10FFFF)
            return false;
    return true;
}

std::string PatternLiteral(const std::wstring& pattern)
{
    // Text a raw literal cannot carry falls back to the escaped form, so the pattern arrives exact
    // either way.
    if (!FitsRawLiteral(pattern))
        return EscapedLiteral(pattern);
    std::string utf8;
    for (wchar_t c : pattern)
        AppendUtf8(utf8, static_cast<char32_t>(c));
    // The first delimiter whose closing sequence the pattern does not hold.
    std::string delimiter;
    // The empty delimiter is tried first; if the pattern holds )" the next tries are re0, then
    // re1, and so on. For (a)" the result is LR"re0((a)")re0".
    for (int n = 0; utf8.find(")" + delimiter + "\"") != std::string::npos; ++n)
        delimiter = "re" + std::to_string(n);
    return "LR\"" + delimiter + "(" + utf8 + ")" + delimiter + "\"";
}

constexpr const char* kPrologue = R"(#include <cstddef>
#include <iostream>
#include <locale>
#include <regex>
#include <string>
#include <vector>

namespace {

// Printable ASCII as it is, anything else as a hex escape.
std::string Visible(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != L'\\') {
            out += static_cast<char>(c);
        } else {
            const char* digits = "0123456789ABCDEF";
            std::string hex;
            for (unsigned long v = static_cast<unsigned long>(c); hex.empty() || v != 0; v /= 16)
                hex.insert(hex.begin(), digits[v % 16]);
            out += "\\u{" + hex + "}";
        }
    }
    return out;
}

// Where each character of the text starts in UTF-16 code units, and where
// the text ends: a character beyond U+FFFF is one wchar_t here but two units
// in UTF-16, the way the tool counts positions and lengths.
std::vector<std::size_t> Utf16Offsets(const std::wstring& text)
{
    std::vector<std::size_t> offsets{0};
    for (wchar_t c : text)
        offsets.push_back(offsets.back() + (static_cast<unsigned long>(c) > 0xFFFF ? 2 : 1));
    return offsets;
}

void Print(const std::wsmatch& m, const std::wstring& subject, const std::vector<std::size_t>& utf16)
{
    for (std::size_t i = 0; i < m.size(); ++i) {
        std::cout << (i == 0 ? "match " : "  group ");
        if (i > 0)
            std::cout << i << ' ';
        if (m[i].matched) {
            const std::size_t start = utf16[static_cast<std::size_t>(m[i].first - subject.begin())];
            const std::size_t end = utf16[static_cast<std::size_t>(m[i].second - subject.begin())];
            std::cout << start << ' ' << end - start << ' ' << Visible(m[i].str()) << '\n';
        } else {
            std::cout << "not matched\n";
        }
    }
}

} // namespace

int main()
{
)";

// "std::regex_constants::a | std::regex_constants::b", "" for none.
std::string FlagExpression(std::uint32_t set, std::span<const std::string_view> names)
{
    std::string text;
    // Bit i names names[i], the layout FlagListText uses. Bits 0 and 2 of a syntax set give
    // std::regex_constants::nosubs | std::regex_constants::collate.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (set & (1U << i))
            text += (text.empty() ? "" : " | ") + std::string("std::regex_constants::") + std::string(names[i]);
    return text;
}

std::string StackComment(const EvaluationRequest& request, std::size_t stackBytes, std::string_view library)
{
    std::string text = "// Stack: ";
    // A stackBytes of 0 leaves out the measured size, and a stackLimit of 0 stands for an
    // unlimited stack.
    if (stackBytes > 0)
        text += "the run took " + StackSizeText(stackBytes) + " on " + std::string(library) + " (built with -O2); ";
    if (request.stackLimit == 0)
        return text + "the result assumes a stack as deep as the run needs.\n";
    return text + "the result assumes a stack of " + StackSizeText(request.stackLimit) +
           " (Linux gives a program's main thread 8 MiB; a thread made by std::thread gets the same).\n";
}

// The program sets the locale the way a program does, for the C++ library
// and the C library alike, before it builds the expression.
std::string LocaleLines(const EvaluationRequest& request)
{
    const std::string name = LocaleName(request.locale);
    // A program starts in the classic locale, so that case needs no code.
    if (name == "C" || name == "POSIX")
        return "    // No locale set: the program runs in the \"C\" locale.\n";
    // Quotes and backslashes are dropped from the name so it can never close or escape the
    // generated string literal.
    std::string quoted;
    for (char c : name)
        if (c != '"' && c != '\\')
            quoted += c;
    // An empty request locale has already been resolved by LocaleName, so the generated program
    // names the locale outright instead of reading its own environment.
    return std::string("    try {\n") + "        std::locale::global(std::locale(\"" + quoted + "\"));" +
           (request.locale.empty() ? " // the user's locale, as the tool ran\n" : "\n") +
           "    } catch (const std::runtime_error&) {\n"
           "        std::cerr << \"locale " +
           quoted +
           " is not installed\\n\";\n"
           "        return 2;\n"
           "    }\n";
}

std::string TokenLines(const std::vector<int>& tokens, const std::string& matchFlags)
{
    // matchFlags is either empty or ", matchFlags", which adds the argument to the iterator's
    // constructor.
    return "        const std::vector<int> submatches{" + SubmatchListText(tokens) +
           "};\n"
           "        for (std::wsregex_token_iterator it(subject.begin(), subject.end(), re, submatches" +
           matchFlags +
           "), end; it != end; ++it)\n"
           "            std::cout << \"token \" << Visible(it->str()) << '\\n';\n";
}

} // namespace

std::string CppProgram(const EvaluationRequest& request, const ReplaceRequest* replace, std::string_view library,
                       const std::vector<int>* tokens, std::size_t stackBytes)
{
    // The program gets EvaluatedPattern's result for the pattern and ignoreWhitespace, not
    // request.pattern as given.
    const std::wstring pattern = WideText(EvaluatedPattern(request.pattern, request.ignoreWhitespace)).Wide();
    const std::wstring subject = WideText(request.subject).Wide();
    const auto grammar = static_cast<std::size_t>(request.grammarIndex);

    // The build named is the one that gives the result the program came with.
    constexpr std::string_view kGcc = "g++ -std=c++17 program.cpp",
                               kClang = "clang++ -std=c++17 -stdlib=libc++ program.cpp";
    // The build line for the library the result came from comes first, and the other compiler's
    // line follows with its caveat.
    const bool libcxx = library == "libc++";
    std::string p = "// The result this program reproduces was taken from " + std::string(library) +
                    ".\n// Build: " + std::string(libcxx ? kClang : kGcc) + "\n// (" +
                    std::string(libcxx ? kGcc : kClang) + " builds it on " + (libcxx ? "libstdc++" : "libc++") +
                    ", whose answer can differ)\n";
    p += StackComment(request, stackBytes, library);
    p += kPrologue;
    p += LocaleLines(request);
    p += "    const std::wstring pattern = " + PatternLiteral(pattern) + ";\n";
    p += "    const std::wstring subject = " + EscapedLiteral(subject) + ";\n";
    p += "    const std::vector<std::size_t> utf16 = Utf16Offsets(subject);\n";
    const std::string syntax = FlagExpression(request.syntaxOptions, kSyntaxOptionNames);
    p += "    const auto flags = " + std::string(kOptionNames[grammar]) +
         (request.ignoreCase ? " | std::regex_constants::icase" : "") + (syntax.empty() ? "" : " | " + syntax) + ";\n";
    // Passed only when some are set, so that a plain call reads as one.
    const std::string matchSet = FlagExpression(request.matchFlags, kMatchFlagNames);
    // mf follows re in every generated call, so a call with no match flags has no extra argument.
    const std::string mf = matchSet.empty() ? "" : ", matchFlags";
    if (!matchSet.empty())
        p += "    const auto matchFlags = " + matchSet + ";\n";
    p += "    std::wregex re;\n"
         "    try {\n"
         "        re.assign(pattern, flags);\n";
    if (replace) {
        // The format and its flags are declared inside the try, next to re, for the replacement
        // code below.
        p += "        const std::wstring format = " + EscapedLiteral(WideText(replace->format).Wide()) + ";\n";
        std::string formatFlags =
            replace->sed ? "std::regex_constants::format_sed" : "std::regex_constants::format_default";
        if (replace->noCopy)
            formatFlags += " | std::regex_constants::format_no_copy";
        if (replace->firstOnly)
            formatFlags += " | std::regex_constants::format_first_only";
        p += "        const auto formatFlags = " + formatFlags + ";\n";
    }
    // Replacing always searches; in Exact Match mode only the replacement's own loop runs silently.
    if (tokens) {
        // With tokens, the token loop replaces every other run section, whatever exact mode or the
        // rule say.
        p += TokenLines(*tokens, mf);
    } else if (request.exactMode) {
        // Exact mode prints at most one result, from regex_match on the whole subject, and prints
        // nothing when that fails.
        p += "        std::wsmatch whole;\n"
             "        if (std::regex_match(subject, whole, re" +
             mf +
             "))\n"
             "            Print(whole, subject, utf16);\n";
    }
    if (tokens) {
        // The token loop is the whole run.
    } else if (request.rule == SearchRule::Iterator) {
        // Under the Iterator rule, search results come from wsregex_iterator and a replacement
        // from one regex_replace call, with the match flags ORed into the format flags.
        if (!request.exactMode)
            p += "        for (std::wsregex_iterator it(subject.begin(), subject.end(), re" + mf +
                 "), end; it != end; ++it)\n"
                 "            Print(*it, subject, utf16);\n";
        if (replace)
            p +=
                "        std::cout << \"replacement \" << Visible(std::regex_replace(subject, re, format, formatFlags" +
                std::string(mf.empty() ? "" : " | matchFlags") +
                "))"
                " << '\\n';\n";
    } else if (!request.exactMode || replace) {
        // Each search starts afresh where the last match ended, one further after an empty match.
        p += "        std::size_t pos = 0;\n";
        // The other rule searches from subject.begin() + pos each time without match_prev_avail,
        // so each search treats pos as the start of the text.
        if (replace)
            p += "        std::wstring replaced;\n"
                 "        std::size_t copied = 0;\n"
                 "        bool first = true;\n";
        p += "        while (pos < subject.size()) {\n"
             "            std::wsmatch m;\n"
             "            if (!std::regex_search(subject.begin() + static_cast<std::ptrdiff_t>(pos), subject.end(), m, "
             "re" +
             mf +
             "))\n"
             "                break;\n";
        // In exact mode with a replacement, matches are still found for the replacement but not
        // printed again.
        if (!request.exactMode)
            p += "            Print(m, subject, utf16);\n";
        p += "            const auto start = static_cast<std::size_t>(m[0].first - subject.begin());\n"
             "            const auto length = static_cast<std::size_t>(m[0].length());\n";
        // The gap since the last copied position goes in before each formatted match. With
        // format_first_only only the first match is replaced and later ones just advance pos, so
        // the tail copy after the loop brings in the rest unchanged.
        if (replace)
            p += "            if (first || !(formatFlags & std::regex_constants::format_first_only)) {\n"
                 "                if (!(formatFlags & std::regex_constants::format_no_copy))\n"
                 "                    replaced.append(subject, copied, start - copied);\n"
                 "                replaced += m.format(format, formatFlags);\n"
                 "                copied = start + length;\n"
                 "            }\n"
                 "            first = false;\n";
        // An empty match advances pos by one so the loop ends: an empty match at 3 sets pos to 4,
        // and a match of length 2 at 3 sets it to 5.
        p += "            pos = start + (length > 0 ? length : 1);\n"
             "        }\n";
        // Without format_no_copy, the text after the last replaced match is appended.
        if (replace)
            p += "        if (!(formatFlags & std::regex_constants::format_no_copy))\n"
                 "            replaced.append(subject, copied, std::wstring::npos);\n"
                 "        std::cout << \"replacement \" << Visible(replaced) << '\\n';\n";
    }
    // The exit status 2 is the same one the program uses for a missing locale.
    p += "    } catch (const std::regex_error& e) {\n"
         "        std::cout << \"regex_error \" << e.code() << '\\n';\n"
         "        return 2;\n"
         "    }\n"
         "}\n";
    return p;
}
