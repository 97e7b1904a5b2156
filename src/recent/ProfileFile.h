#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user's profile: an INI file in the settings class's format, which the
// user's other tools read. Values we do not touch are kept byte for byte;
// lines the settings class would not read are dropped, as it drops them.
class ProfileValues {
public:
    ProfileValues() = default;
    ProfileValues(ProfileValues&&) = default;
    ProfileValues& operator=(ProfileValues&&) = default;

    static ProfileValues Parse(std::string text);

    // The text stored under section/key; nothing when it is missing or holds
    // anything but a text (a list, a number, a variant).
    std::optional<std::u16string> Get(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::u16string_view value);
    void Remove(std::string_view section, std::string_view key);
    // The keys of a section, in file order, each once.
    std::vector<std::string> Keys(std::string_view section) const;
    std::string Serialise() const;

private:
    struct Line {
        std::string_view key;   // as written, trimmed
        std::string_view value; // as written after '='
    };
    struct Section {
        std::string_view name; // between the brackets, trimmed
        std::vector<Line> lines;
    };
    Line* Find(std::string_view section, std::string_view key);
    const Line* Find(std::string_view section, std::string_view key) const;
    std::string_view Own(std::string text);

    // Lines point into the file's text or into texts set since; both stay put.
    std::unique_ptr<std::string> m_text;
    std::deque<std::string> m_owned;
    std::vector<Section> m_sections;
};

// The settings class's escaping of a text value, and its reading back.
std::string EscapeIniValue(std::u16string_view value);
std::optional<std::u16string> UnescapeIniValue(std::string_view raw);

enum class ProfileState { Missing, Read, Unreadable };

struct ProfileRead {
    ProfileState state = ProfileState::Missing;
    ProfileValues values;
};

// Never blocks on a FIFO or device: anything but a regular file is unreadable.
ProfileRead ReadProfile(const std::string& path);

struct ProfileSaveResult {
    bool saved = false;
    std::string problem; // one line for standard error when not saved
};

// Takes the profile's lock (waiting at most lockWait), reads what is on disk,
// lets update change it, and replaces the file through a temporary file in
// the same folder: every write checked, synced, renamed. A symlink is written
// through to its target; a target that is not a regular file is left alone.
// Whatever fails, the previous file stays as it was.
ProfileSaveResult SaveProfile(const std::string& path, const std::function<void(ProfileValues&)>& update,
                              std::chrono::milliseconds lockWait = std::chrono::seconds(2));
