#include "CallOptions.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

namespace rc = std::regex_constants;

template <typename Regex>
concept HasMultiline = requires
{
    Regex::multiline;
};

rc::syntax_option_type MultilineOption()
{
    if constexpr (HasMultiline<std::wregex>)
        return std::wregex::multiline;
    else
        return {};
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

rc::syntax_option_type SyntaxOptions(std::uint32_t set)
{
    const std::array<rc::syntax_option_type, kSyntaxOptionNames.size()> values{rc::nosubs, rc::optimize, rc::collate,
                                                                               MultilineOption()};
    rc::syntax_option_type options{};
    for (std::size_t i = 0; i < values.size(); ++i)
        if (set & (1U << i))
            options |= values[i];
    return options;
}

rc::match_flag_type MatchFlags(std::uint32_t set)
{
    constexpr std::array<rc::match_flag_type, kMatchFlagNames.size()> values{
        rc::match_not_bol, rc::match_not_eol,  rc::match_not_bow,    rc::match_not_eow,
        rc::match_any,     rc::match_not_null, rc::match_continuous, rc::match_prev_avail,
    };
    rc::match_flag_type flags = rc::match_default;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (set & (1U << i))
            flags |= values[i];
    return flags;
}

std::optional<std::uint32_t> ParseFlagList(std::string_view list, std::span<const std::string_view> names,
                                           std::string& unknown)
{
    std::uint32_t set = 0;
    while (!Trimmed(list).empty()) {
        const std::size_t comma = list.find(',');
        std::string_view name = Trimmed(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (name.starts_with("std::regex_constants::"))
            name.remove_prefix(22);
        auto found = std::find_if(names.begin(), names.end(), [name](std::string_view known) {
            return known == name || (known.starts_with("match_") && known.substr(6) == name);
        });
        if (found == names.end()) {
            unknown = std::string(name);
            return std::nullopt;
        }
        set |= 1U << (found - names.begin());
    }
    return set;
}

std::string FlagListText(std::uint32_t set, std::span<const std::string_view> names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (set & (1U << i))
            text += (text.empty() ? "" : ",") + std::string(names[i]);
    return text;
}

std::string_view MissingFlag(std::uint32_t syntaxOptions, std::uint32_t /*matchFlags*/)
{
    // Every other flag is C++11; multiline came with C++17, and late to some libraries.
    if (!HasMultiline<std::wregex> && (syntaxOptions & (1U << 3)))
        return kSyntaxOptionNames[3];
    return {};
}

std::optional<std::size_t> ParseStackSize(std::string_view text)
{
    if (text == "unlimited")
        return std::size_t{0};
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 12)
        return std::nullopt;
    std::size_t value = 0;
    for (char c : text.substr(0, digits))
        value = value * 10 + static_cast<std::size_t>(c - '0');
    std::string_view unit = text.substr(digits);
    constexpr std::array<std::pair<std::string_view, int>, 10> kUnits{{{"", 0},
                                                                       {"K", 10},
                                                                       {"KiB", 10},
                                                                       {"k", 10},
                                                                       {"M", 20},
                                                                       {"MiB", 20},
                                                                       {"G", 30},
                                                                       {"GiB", 30},
                                                                       {"B", 0},
                                                                       {"m", 20}}};
    auto found = std::find_if(kUnits.begin(), kUnits.end(), [unit](const auto& u) { return u.first == unit; });
    if (found == kUnits.end() || value == 0 || value > (std::size_t{1} << 40) >> found->second)
        return std::nullopt;
    return value << found->second;
}

std::string StackSizeText(std::size_t bytes)
{
    // Whole numbers only: the text must not change with the C library's
    // locale, which a modelled program sets.
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    constexpr std::array<std::string_view, 3> kUnits{" KiB", " MiB", " GiB"};
    std::size_t unit = 0, scale = 1024;
    while (unit + 1 < kUnits.size() && bytes >= scale * 1024)
        ++unit, scale *= 1024;
    // Up, never down: a figure for the stack a run needs must not read as less.
    const std::size_t tenths = (bytes / scale * 10) + ((bytes % scale) * 10 + scale - 1) / scale;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0 || bytes % scale != 0)
        text += "." + std::to_string(tenths % 10);
    return text + std::string(kUnits[unit]);
}

std::string_view ArticleFor(std::string_view sizeText)
{
    // Eight, eleven, eighteen, eighty...: said with a vowel first.
    const bool vowel = sizeText.starts_with('8') || ((sizeText.starts_with("11") || sizeText.starts_with("18")) &&
                                                     (sizeText.size() == 2 || sizeText[2] < '0' || sizeText[2] > '9'));
    return vowel ? "an" : "a";
}

std::size_t ProgramStackBytes(std::size_t engineBytes)
{
    // A program's main thread starts below its environment, arguments and
    // the C library's start-up frames: a few KiB in an ordinary shell.
    constexpr std::size_t kAboveMain = std::size_t{8} << 10;
    // libstdc++'s matcher recurses once per step; over a string's own
    // iterator its frames are about 5 to 9 % larger than over the engine's
    // (measured with g++ 12 -O2, crash lengths under ulimit -s 8192). libc++
    // keeps its states on the heap: its stack does not grow with the subject.
    constexpr std::size_t kPerCent = kThisLibrary == "libstdc++" ? 107 : 100;
    return engineBytes / 100 * kPerCent + engineBytes % 100 * kPerCent / 100 + kAboveMain;
}

std::locale RequestLocale(const std::string& name)
{
    if (name == "C" || name == "POSIX")
        return std::locale::classic();
    if (!name.empty())
        return std::locale(name);
    try {
        std::locale user("");
        if (user.name() != "C" && user.name() != "POSIX")
            return user;
    } catch (const std::runtime_error&) {
    }
    try {
        return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
    }
    return std::locale::classic();
}

std::string LocaleName(const std::string& name)
{
    if (!name.empty())
        return name;
    std::string named = RequestLocale(name).name();
    if (!named.empty() && named != "*")
        return named;
    // libc++ leaves the environment's locale unnamed: the name is where it came from.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return std::string(value) == "C" || std::string(value) == "POSIX" ? "C.UTF-8" : value;
    return "C.UTF-8";
}
