#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
    // Parses text in place; keep holds its bytes for as long as anyone points into them.
    static ProfileValues Parse(std::shared_ptr<const void> keep, std::string_view text);
    // The same file parsed afresh, sharing its bytes (and its parsing, when
    // nothing was set since): what a save starts from when nobody has
    // changed the file since it was read.
    ProfileValues Reparse() const;

    // The text stored under section/key; nothing when it is missing or holds
    // anything but a text (a list, a number, a variant).
    std::optional<std::u16string> Get(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::u16string_view value);
    void Remove(std::string_view section, std::string_view key);
    // The keys of a section, in file order, each once.
    std::vector<std::string> Keys(std::string_view section) const;

    // The value under section/key as written in the file (escaped), and what
    // keeps those bytes alive for as long as anyone points into them.
    struct Stored {
        std::string_view raw;
        std::shared_ptr<const void> keep;
    };
    std::optional<Stored> GetStored(std::string_view section, std::string_view key) const;
    // A value given as escaped pieces, written one after the other without
    // being joined first; keep holds whatever they point into.
    void SetPieces(std::string_view section, std::string_view key, std::vector<std::string_view> pieces,
                   std::shared_ptr<const void> keep);

    // The file's bytes in order, as pieces that point into this object.
    std::vector<std::string_view> Pieces() const;
    // Whether the pieces are byte for byte the text this was parsed from.
    bool SameAsParsed() const;
    std::string Serialise() const;

private:
    struct Line {
        std::string_view key;   // as written, trimmed
        std::string_view value; // as written after '='
        // Set for a value given in pieces (then value is empty).
        std::shared_ptr<const std::vector<std::string_view>> pieces;
    };
    struct Section {
        std::string_view name; // between the brackets, trimmed
        std::vector<Line> lines;
    };
    Line* Find(std::string_view section, std::string_view key);
    const Line* Find(std::string_view section, std::string_view key) const;
    std::string_view Own(std::string text);

    // Lines point into the file's text or into texts set since; both stay put.
    std::shared_ptr<const void> m_keep;
    std::string_view m_text;
    std::deque<std::string> m_owned;
    std::vector<std::shared_ptr<const void>> m_kept;
    std::vector<Section> m_sections;
};

// The settings class's escaping of a text value, and its reading back.
std::string EscapeIniValue(std::u16string_view value);
std::optional<std::u16string> UnescapeIniValue(std::string_view raw);

// The escaping of one stretch of a value, without the quotes and the '@'
// mark that depend on the whole value; needsQuotes is set when the whole
// value must be quoted because of it.
void AppendEscaped(std::string& out, std::u16string_view text, bool& needsQuotes);

// Where reading a stretch of an escaped value stands.
struct UnescapeState {
    bool inQuotes = false;
    bool quoted = false;       // a quote was seen
    std::size_t chopLimit = 0; // trailing blanks before this are kept
};
// Reads raw as part of a value, appending what it stands for to out, and
// stops early once out holds at least limit code units. Returns false when
// the value is a list.
bool UnescapeStretch(std::string_view raw, UnescapeState& state, std::u16string& out,
                     std::size_t limit = std::u16string::npos);

// A stretch of an escaped value between two line feeds it stands for.
struct EscapedLine {
    std::size_t offset = 0, size = 0; // in the raw value
    bool inQuotes = false;            // at its start
    // Its bytes are exactly what AppendEscaped writes for what they stand
    // for: plain UTF-8, nothing escaped or quoted.
    bool plain = true;
    bool needsQuotes = false;  // what AppendEscaped says of it
    bool breakFollows = false; // "\n" comes right after it
};
// A value cut at every line feed it stands for, read as UnescapeIniValue
// reads it (blanks around it, quotes), the stretches handed to each in
// order, a batch at a time; false when it is a list (each may have been
// called before that is known). The '@' marks of typed values are not looked at.
bool SplitEscapedLines(std::string_view raw, const std::function<void(std::span<const EscapedLine>)>& each);

enum class ProfileState { Missing, Read, Unreadable };

// Tells whether a file is still the one that was read.
struct FileIdentity {
    unsigned long long device = 0, inode = 0, size = 0;
    long long modified = 0, changed = 0; // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

struct ProfileRead {
    ProfileState state = ProfileState::Missing;
    ProfileValues values;
    FileIdentity identity;
};

// Never blocks on a FIFO or device: anything but a regular file is unreadable.
ProfileRead ReadProfile(const std::string& path);

struct ProfileSaveResult {
    bool saved = false;
    std::string problem; // when not saved, one line that says why, naming the file
};

// Takes the profile's lock (an OS lock on path + ".lock", a file that stays;
// waiting at most lockWait while another copy holds it), reads what is on
// disk, lets update change it, and replaces the file through a temporary file
// in the same folder: every write checked, synced, renamed. Temporary files
// that a save killed midway left there are removed first. A symlink is
// written through to its target; a target that is not a regular file, or that
// the user made read-only, is left alone. Whatever fails, the previous file
// stays as it was. When the file is still the one lastRead came from, its
// bytes are used instead of reading it again; when update leaves the file's
// bytes as they are, nothing is written.
ProfileSaveResult SaveProfile(const std::string& path, const std::function<void(ProfileValues&)>& update,
                              std::chrono::milliseconds lockWait = std::chrono::seconds(2),
                              const ProfileRead* lastRead = nullptr);
