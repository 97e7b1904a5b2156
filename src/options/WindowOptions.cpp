/*
 * Converts the window's options to and from the words the profile stores, derives the subject a
 * run sees and the status bar's texts, and reads a few facts about the machine and the build. Each
 * enum's words live in one small table of pairs, searched one way by Find and the other way by
 * Name, so a word and its value are paired in one place. The parsers return nullopt rather than a
 * default when they do not understand the text.
 */
#include "WindowOptions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Linear search by exact, case-sensitive word; nullopt when no word in the table matches.
template <class Enum, std::size_t N>
std::optional<Enum> Find(const std::array<std::pair<Enum, std::u16string_view>, N>& names, std::u16string_view name)
{
    for (const auto& [value, stored] : names)
        if (stored == name)
            return value;
    return std::nullopt;
}

// A value missing from the table falls back to the table's first word.
template <class Enum, std::size_t N>
std::u16string_view Name(const std::array<std::pair<Enum, std::u16string_view>, N>& names, Enum value)
{
    for (const auto& [v, stored] : names)
        if (v == value)
            return stored;
    return names[0].second;
}

using O = WindowOptions;
constexpr std::array<std::pair<SearchRule, std::u16string_view>, 2> kRules{{
    {SearchRule::Iterator, u"iterator"},
    {SearchRule::FreshStart, u"fresh-start"},
}};
constexpr std::array<std::pair<O::LineBreaks, std::u16string_view>, 2> kLineBreaks{{
    {O::LineBreaks::CrLf, u"crlf"},
    {O::LineBreaks::Lf, u"lf"},
}};
constexpr std::array<std::pair<O::Library, std::u16string_view>, 2> kLibraries{{
    {O::Library::Libstdcxx, u"libstdc++"},
    {O::Library::Libcxx, u"libc++"},
}};

// Each char becomes one char16_t unit unchanged, which gives the same text only for ASCII, such as
// numbers and locale names.
std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

std::u16string_view StoredName(SearchRule rule)
{
    return Name(kRules, rule);
}
std::u16string_view StoredName(WindowOptions::LineBreaks lineBreaks)
{
    return Name(kLineBreaks, lineBreaks);
}
std::u16string_view StoredName(WindowOptions::Library library)
{
    return Name(kLibraries, library);
}
std::optional<SearchRule> ParseRule(std::u16string_view name)
{
    return Find(kRules, name);
}
std::optional<WindowOptions::LineBreaks> ParseLineBreaks(std::u16string_view name)
{
    return Find(kLineBreaks, name);
}
std::optional<WindowOptions::Library> ParseLibrary(std::u16string_view name)
{
    return Find(kLibraries, name);
}

std::u16string SubjectWithLineBreaks(std::u16string_view boxText, WindowOptions::LineBreaks lineBreaks)
{
    // The box's text already uses CR LF line breaks, so it is returned as it is.
    if (lineBreaks == O::LineBreaks::CrLf)
        return std::u16string(boxText);
    std::u16string out;
    out.reserve(boxText.size());
    // Drops each CR that is directly followed by an LF; a lone CR stays. For example, a CR LF CR b
    // becomes a LF CR b.
    for (std::size_t i = 0; i < boxText.size(); ++i)
        if (!(boxText[i] == u'\r' && i + 1 < boxText.size() && boxText[i + 1] == u'\n'))
            out.push_back(boxText[i]);
    return out;
}

StatusTexts ComputeStatusTexts(const WindowOptions& options)
{
    StatusTexts t;
    t.rule = options.rule == SearchRule::Iterator ? u"Rule: regex_iterator" : u"Rule: fresh start";
    t.lineBreaks = options.lineBreaks == O::LineBreaks::CrLf ? u"Line breaks: CR LF" : u"Line breaks: LF";
    t.library = std::u16string(StoredName(options.library));
    // A middle dot with a space on each side separates the fields of call.
    const std::u16string separator = u" \u00B7 ";
    t.call = u"Locale: " + Widen(LocaleName(options.locale));
    // The stack is shown only when it differs from the default; 0 reads "unlimited".
    if (options.stackLimit != kDefaultStackLimit)
        t.call += separator + u"Stack: " +
                  Widen(options.stackLimit == 0 ? std::string("unlimited") : StackSizeText(options.stackLimit));
    // Syntax options first, then match flags, each listed only when at least one of its bits is
    // set.
    for (auto [set, names] : {std::pair{options.syntaxOptions, std::span<const std::string_view>(kSyntaxOptionNames)},
                              std::pair{options.matchFlags, std::span<const std::string_view>(kMatchFlagNames)}})
        if (set != 0)
            t.call += separator + Widen(FlagListText(set, names));
    return t;
}

std::u16string StoredStack(std::size_t stackLimit)
{
    return stackLimit == 0 ? u"unlimited" : Widen(std::to_string(stackLimit));
}

std::optional<std::size_t> ParseStoredStack(std::u16string_view stored)
{
    // Copying into std::string keeps only the low byte of each unit, so non-ASCII units are
    // refused first. More than 24 units are refused too.
    if (stored.size() > 24 || std::any_of(stored.begin(), stored.end(), [](char16_t c) { return c > 0x7F; }))
        return std::nullopt;
    return ParseStackSize(std::string(stored.begin(), stored.end()));
}

std::optional<std::uint32_t> ParseStoredFlags(std::u16string_view stored, std::span<const std::string_view> names)
{
    if (std::any_of(stored.begin(), stored.end(), [](char16_t c) { return c > 0x7F; }))
        return std::nullopt;
    // ParseFlagList fills unknown, but its contents are not looked at here.
    std::string unknown;
    return ParseFlagList(std::string(stored.begin(), stored.end()), names, unknown);
}

std::vector<std::string> InstalledLocales()
{
    std::vector<std::string> names;
    // Runs locale -a through the shell with its errors discarded; each line of output is read as
    // one name.
    FILE* list = ::popen("locale -a 2>/dev/null", "r");
    if (!list)
        return names;
    char line[256];
    while (std::fgets(line, sizeof line, list)) {
        std::string name(line);
        // Removes the trailing LF and any CR, so names match the ones the user sees.
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (!name.empty() && name != "C" && name != "POSIX")
            names.push_back(name);
    }
    ::pclose(list);
    return names;
}

std::u16string BuiltInLibraryDescription()
{
#if defined(_LIBCPP_VERSION)
    // The version number is split into major and minor parts: for example, 170006 gives 170006 /
    // 10000 = 17 and 170006 / 100 % 100 = 0, so the text is "libc++ 17.0".
    return u"libc++ " + Widen(std::to_string(_LIBCPP_VERSION / 10000)) + u"." +
           Widen(std::to_string(_LIBCPP_VERSION / 100 % 100));
#elif defined(__GLIBCXX__)
    // The release number, then __GLIBCXX__ in parentheses, as the header's example shows.
    return u"libstdc++ " + Widen(std::to_string(_GLIBCXX_RELEASE)) + u" (" + Widen(std::to_string(__GLIBCXX__)) + u")";
#else
    return u"an unnamed standard library";
#endif
}

std::u16string AboutText(std::u16string_view version, std::u16string_view qtVersion)
{
    // The language level comes from __cplusplus / 100 % 100: for example, 202002 gives 20, so the
    // text reads "C++20".
    return u"Glyphwick " + std::u16string(version) +
           u"\r\n\r\nTries out C++ standard-library regular expressions (std::wregex).\r\n\r\nBuilt with Qt " +
           std::u16string(qtVersion) + u" and " + BuiltInLibraryDescription() + u", compiled as C++" +
           Widen(std::to_string(__cplusplus / 100 % 100)) + u".";
}
