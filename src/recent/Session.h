#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

class ProfileValues;

// What the user had in the window when it closed, kept in the profile beside
// the recent list and restored at the next start. Every field is optional: a
// stored value that cannot be read is left out, and the window keeps its
// default for it.
struct Session {
    std::optional<std::u16string> pattern;
    std::optional<std::u16string> subject;
    std::optional<int> grammar; // index into kGrammars
    std::optional<bool> ignoreCase;
    std::optional<bool> ignoreWhitespace;
    std::optional<bool> highlightMatches;
    std::optional<bool> highlightGroups;
    // Further settings other parts of the window keep with the session, by
    // key (letters, digits, '.', '_' and '-').
    std::map<std::string, std::u16string> extras;

    bool operator==(const Session&) const = default;
};

// A subject longer than this (UTF-16 code units) is not stored, and the one
// stored before is removed rather than kept stale.
inline constexpr std::size_t kMaxStoredSubject = std::size_t(16) << 20;

Session ReadSession(const ProfileValues& profile);
void StoreSession(ProfileValues& profile, const Session& session);
bool IsSessionKey(std::string_view key);
