/*
 * Maps a Session to and from the keys of the "Session" profile section. ReadSession keeps only
 * values it can interpret: a subject within kMaxStoredSubject, a grammar name found in kGrammars,
 * flags stored as exactly "true" or "false", and extras whose keys pass IsSessionKey. StoreSession
 * writes each field back and removes the key of an empty field. It leaves a stored text as it is
 * when that text differs only in how its line breaks are written. kFlags ties each flag key to its
 * Session member, so reading and storing loop over the same table.
 */
#include "Session.h"

#include "ProfileFile.h"
#include "eval/RegexTables.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view kSection = "Session";
constexpr std::string_view kPattern = "Pattern";
constexpr std::string_view kSubject = "Subject";
constexpr std::string_view kGrammar = "Grammar";

struct Flag {
    std::string_view key;
    std::optional<bool> Session::*field;
};
constexpr std::array<Flag, 4> kFlags{{
    {"IgnoreCase", &Session::ignoreCase},
    {"IgnoreWhitespace", &Session::ignoreWhitespace},
    {"HighlightMatches", &Session::highlightMatches},
    {"HighlightGroups", &Session::highlightGroups},
}};

// These keys belong to fixed fields. IsSessionKey rejects them, so an extra can never overwrite
// one.
bool IsOwnKey(std::string_view key)
{
    return key == kPattern || key == kSubject || key == kGrammar ||
           std::any_of(kFlags.begin(), kFlags.end(), [&](const Flag& f) { return f.key == key; });
}

std::u16string Widen(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

bool IsLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029';
}

// Equal but for how their line breaks are written: what the window's boxes
// show alike, as each of these breaks becomes one of their own.
bool EqualButLineBreaks(std::u16string_view a, std::u16string_view b)
{
    std::size_t i = 0, j = 0;
    // CR LF counts as one break and moves past 2 units; any other break moves past 1. Example: for
    // "a\r\nb" and "a\nb", both have a break after 'a', i moves to 3 and j to 2, then 'b' matches
    // 'b' and both strings end, so the result is true.
    auto skipBreak = [](std::u16string_view s, std::size_t& at) { at += s.substr(at, 2) == u"\r\n" ? 2 : 1; };
    while (i < a.size() && j < b.size()) {
        const bool breakA = IsLineBreak(a[i]), breakB = IsLineBreak(b[j]);
        if (breakA != breakB || (!breakA && a[i] != b[j]))
            return false;
        if (breakA) {
            skipBreak(a, i);
            skipBreak(b, j);
        } else {
            ++i, ++j;
        }
    }
    // Both strings must be used up, so "ab" against "a" is false.
    return i == a.size() && j == b.size();
}

} // namespace

bool IsSessionKey(std::string_view key)
{
    return !key.empty() && !IsOwnKey(key) && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

Session ReadSession(const ProfileValues& profile)
{
    Session session;
    session.pattern = profile.Get(kSection, kPattern);
    session.subject = profile.Get(kSection, kSubject);
    // A subject that is too long is dropped as if it could not be read.
    if (session.subject && session.subject->size() > kMaxStoredSubject)
        session.subject.reset();
    if (const auto name = profile.Get(kSection, kGrammar)) {
        // A name not found in kGrammars leaves grammar unset.
        for (std::size_t i = 0; i < kGrammars.size(); ++i)
            if (*name == Widen(kGrammars[i].name))
                session.grammar = static_cast<int>(i);
    }
    for (const Flag& flag : kFlags) {
        const auto value = profile.Get(kSection, flag.key);
        // An absent value, or any text but these two, leaves the flag unset.
        if (value == u"true")
            session.*flag.field = true;
        else if (value == u"false")
            session.*flag.field = false;
    }
    // Keys that fail IsSessionKey, including the fixed ones, are skipped.
    for (const std::string& key : profile.Keys(kSection))
        if (IsSessionKey(key))
            if (auto value = profile.Get(kSection, key))
                session.extras[key] = std::move(*value);
    return session;
}

void StoreSession(ProfileValues& profile, const Session& session)
{
    auto store = [&](std::string_view key, const std::optional<std::u16string>& value) {
        if (!value) {
            profile.Remove(kSection, key);
            return;
        }
        // A box cannot hold a lone CR; a text that shows as the one stored
        // keeps the line breaks it was stored with.
        const std::optional<std::u16string> stored = profile.Get(kSection, key);
        // Example: when "x\ny" is stored and the box gives "x\r\ny", nothing is written, so the
        // stored LF stays.
        if (!stored || !EqualButLineBreaks(*stored, *value))
            profile.Set(kSection, key, *value);
    };
    store(kPattern, session.pattern);
    // Passing nullopt for a subject that is too long makes store remove the stored key.
    store(kSubject, session.subject && session.subject->size() <= kMaxStoredSubject ? session.subject : std::nullopt);
    std::optional<std::u16string> grammar;
    // A grammar index that is absent or out of range counts as no grammar, so its key is removed.
    if (session.grammar && *session.grammar >= 0 && *session.grammar < static_cast<int>(kGrammars.size()))
        grammar = Widen(kGrammars[static_cast<std::size_t>(*session.grammar)].name);
    store(kGrammar, grammar);
    for (const Flag& flag : kFlags) {
        const std::optional<bool>& value = session.*flag.field;
        store(flag.key, value ? std::optional(std::u16string(*value ? u"true" : u"false")) : std::nullopt);
    }
    // Extras are written without the line-break comparison. An extra stored earlier but absent now
    // is not removed.
    for (const auto& [key, value] : session.extras)
        if (IsSessionKey(key))
            profile.Set(kSection, key, value);
}
