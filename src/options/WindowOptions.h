#pragma once

#include "eval/Evaluation.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The window's own choices beyond the dialog's controls: how a search steps,
// which line breaks the subject carries, which standard library answers, and
// the Replace window's format. Kept in the profile under "Options/".
struct WindowOptions {
    enum class LineBreaks { CrLf, Lf };
    enum class Library { Libstdcxx, Libcxx };

    SearchRule rule = SearchRule::Iterator;
    LineBreaks lineBreaks = LineBreaks::Lf; // what a program on Linux reading a text file sees
    Library library = Library::Libstdcxx;
    bool compare = false;

    std::u16string replaceFormat = u"$&";
    bool replaceSed = false;
    bool replaceNoCopy = false;
    bool replaceFirstOnly = false;

    // The rest of the call a program makes (eval/CallOptions.h).
    std::size_t stackLimit = kDefaultStackLimit; // 0: unlimited
    std::uint32_t syntaxOptions = 0;
    std::uint32_t matchFlags = 0;
    std::string locale = {}; // "": the user's

    bool operator==(const WindowOptions&) const = default;
};

// The words the profile stores and the command-line tool spells:
// "iterator", "fresh-start"; "crlf", "lf"; "libstdc++", "libc++".
std::u16string_view StoredName(SearchRule rule);
std::u16string_view StoredName(WindowOptions::LineBreaks lineBreaks);
std::u16string_view StoredName(WindowOptions::Library library);
std::optional<SearchRule> ParseRule(std::u16string_view name);
std::optional<WindowOptions::LineBreaks> ParseLineBreaks(std::u16string_view name);
std::optional<WindowOptions::Library> ParseLibrary(std::u16string_view name);

// The subject as a run sees it: the box's text (CR LF line breaks) as it is,
// or with each CR LF made a lone LF.
std::u16string SubjectWithLineBreaks(std::u16string_view boxText, WindowOptions::LineBreaks lineBreaks);

// The status bar's fields for the result on show.
struct StatusTexts {
    std::u16string rule;       // "Rule: regex_iterator" or "Rule: fresh start"
    std::u16string lineBreaks; // "Line breaks: CR LF" or "Line breaks: LF"
    std::u16string library;    // "libstdc++" or "libc++"
    // "Locale: C.UTF-8", then the stack and the flags where they are not the default.
    std::u16string call = {};

    bool operator==(const StatusTexts&) const = default;
};
StatusTexts ComputeStatusTexts(const WindowOptions& options);

// The stored words of the call: "8M"/"unlimited" for the stack, the flag
// lists as the command-line tool takes them; nothing when not understood.
std::u16string StoredStack(std::size_t stackLimit);
std::optional<std::size_t> ParseStoredStack(std::u16string_view stored);
std::optional<std::uint32_t> ParseStoredFlags(std::u16string_view stored, std::span<const std::string_view> names);

// The locales installed on the machine, as locale -a lists them, "C" and
// "POSIX" left out; empty when the list cannot be had.
std::vector<std::string> InstalledLocales();

// The library this program's own evaluation runs on, with its version:
// "libstdc++ 12 (20220819)" or "libc++ 14.0".
std::u16string BuiltInLibraryDescription();

// The About box's text.
std::u16string AboutText(std::u16string_view version, std::u16string_view qtVersion);
