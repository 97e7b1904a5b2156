#pragma once

#include "eval/Evaluation.h"

#include <optional>
#include <string>
#include <string_view>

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

    bool operator==(const StatusTexts&) const = default;
};
StatusTexts ComputeStatusTexts(const WindowOptions& options);

// The library this program's own evaluation runs on, with its version:
// "libstdc++ 12 (20220819)" or "libc++ 14.0".
std::u16string BuiltInLibraryDescription();

// The About box's text.
std::u16string AboutText(std::u16string_view version, std::u16string_view qtVersion);
