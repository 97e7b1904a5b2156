#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <locale>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>

// The rest of the call a program makes besides its pattern and subject: the
// stack it runs on, the flags it passes and the locale it runs in.

// The standard library this code is built with.
#if defined(_LIBCPP_VERSION)
inline constexpr std::string_view kThisLibrary = "libc++";
#else
inline constexpr std::string_view kThisLibrary = "libstdc++";
#endif

// Linux's default for a program's main thread.
inline constexpr std::size_t kDefaultStackLimit = std::size_t{8} << 20;

// Named as in std::regex_constants; a set holds bit i for name i.
inline constexpr std::array<std::string_view, 4> kSyntaxOptionNames{"nosubs", "optimize", "collate", "multiline"};
inline constexpr std::array<std::string_view, 8> kMatchFlagNames{
    "match_not_bol", "match_not_eol",  "match_not_bow",    "match_not_eow",
    "match_any",     "match_not_null", "match_continuous", "match_prev_avail",
};

std::regex_constants::syntax_option_type SyntaxOptions(std::uint32_t set);
std::regex_constants::match_flag_type MatchFlags(std::uint32_t set);

// A comma-separated list of names, each with or without its "match_" prefix
// (and std::regex_constants:: before it); empty means none. Nothing, with
// unknown set to the name, when one is not in names.
std::optional<std::uint32_t> ParseFlagList(std::string_view list, std::span<const std::string_view> names,
                                           std::string& unknown);
// The names in the set, comma-separated, "" for none.
std::string FlagListText(std::uint32_t set, std::span<const std::string_view> names);

// The first flag of the sets that the standard library this code is built
// with does not have, "" when it has them all. Such a flag is refused, never
// dropped: the answer would be for another call.
std::string_view MissingFlag(std::uint32_t syntaxOptions, std::uint32_t matchFlags);

// "8M", "512K", "1G", "65536" (bytes) or "unlimited" (0); KiB-based units.
std::optional<std::size_t> ParseStackSize(std::string_view text);
// "8 MiB", "512 KiB", "23.4 MiB", "900 bytes"; tenths rounded up.
std::string StackSizeText(std::size_t bytes);
// "a program with an 8 MiB stack": the article for the size as said aloud.
std::string_view ArticleFor(std::string_view sizeText);

// What a program built with -O2 needs on its own stack for a run that took
// engineBytes below the engine's first frame, with what a program's main
// thread has already used above main (environment, arguments, the C
// library's start-up). Calibrated against direct programs on both libraries.
std::size_t ProgramStackBytes(std::size_t engineBytes);

// The locale a request names: "" the user's (the environment's; C.UTF-8
// when that is only "C"), "C" the classic one, else an installed locale.
// Throws std::runtime_error when it is not installed.
std::locale RequestLocale(const std::string& name);
// Its name as the status bar and the JSON give it.
std::string LocaleName(const std::string& name);
