#include "ProfileFile.h"

#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// Beyond this a profile is not ours to hold in memory; it is left alone.
constexpr std::size_t kMaxProfileBytes = std::size_t(2) << 30;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Bytes that end a plain run: a few ASCII characters, and optionally every
// control character and every byte of a multi-byte UTF-8 sequence.
struct Specials {
    std::array<bool, 256> table{};
    std::array<char, 8> bytes{};
    int count = 0;
    bool controlsAndHigh = false;
};

constexpr Specials MakeSpecials(std::string_view bytes, bool controlsAndHigh = false)
{
    Specials set;
    for (char c : bytes) {
        set.table[static_cast<unsigned char>(c)] = true;
        set.bytes[std::size_t(set.count++)] = c;
    }
    set.controlsAndHigh = controlsAndHigh;
    if (controlsAndHigh)
        for (int b = 0; b < 256; ++b)
            if (b < 0x20 || b >= 0x80)
                set.table[std::size_t(b)] = true;
    return set;
}

// Backslashes are not among them: a special character after an odd run of
// them is escaped, and is found by counting them back from it.
constexpr Specials kLineSpecials = MakeSpecials("=\n\r\";");
constexpr Specials kValueSpecials = MakeSpecials("\\\",");
// Whatever makes a stretch of a value more than bytes to copy.
constexpr Specials kStretchSpecials = MakeSpecials("\\\",;=", true);

#if defined(__SSE2__)
template <const Specials& S> inline __m128i Hits(__m128i v)
{
    // Signed, so both the controls and the bytes from 0x80 up are below a space.
    __m128i hit = S.controlsAndHigh ? _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)) : _mm_setzero_si128();
    [&]<std::size_t... k>(std::index_sequence<k...>)
    {
        ((hit = k < std::size_t(S.count) ? _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(S.bytes[k]))) : hit), ...);
    }
    (std::make_index_sequence<8>());
    return hit;
}
#endif

// Values can be hundreds of megabytes: this runs at memory speed.
template <const Specials& S> std::size_t SkipPlain(std::string_view data, std::size_t i)
{
    const char* p = data.data();
    const std::size_t n = data.size();
#if defined(__SSE2__)
    auto load = [p](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    while (i + 64 <= n) {
        const __m128i any = _mm_or_si128(_mm_or_si128(Hits<S>(load(i)), Hits<S>(load(i + 16))),
                                         _mm_or_si128(Hits<S>(load(i + 32)), Hits<S>(load(i + 48))));
        if (_mm_movemask_epi8(any))
            break;
        i += 64;
    }
    while (i + 16 <= n) {
        if (const int mask = _mm_movemask_epi8(Hits<S>(load(i))))
            return i + std::size_t(__builtin_ctz(unsigned(mask)));
        i += 16;
    }
#endif
    while (i < n && !S.table[static_cast<unsigned char>(p[i])])
        ++i;
    return i;
}

// One logical line as the settings class reads it: quotes may span line
// breaks, a backslash escapes the next character, and a ';' outside quotes
// starts a comment.
bool ReadIniLine(std::string_view data, std::size_t& pos, std::string_view& line, std::size_t& equals)
{
    const std::size_t size = data.size();
    bool inQuotes = false;
    equals = std::string_view::npos;
    std::size_t start = pos;
    while (start < size && IsSpace(data[start]))
        ++start;
    std::size_t i = start;
    while (i < size) {
        // Values can be hundreds of megabytes, escapes and all: skip the plain run in one go.
        const std::size_t from = i;
        i = SkipPlain<kLineSpecials>(data, i);
        if (i >= size)
            break;
        std::size_t slashes = 0;
        while (i - slashes > from && data[i - slashes - 1] == '\\')
            ++slashes;
        const char c = data[i++];
        if (slashes % 2 == 1) {
            // Escaped, as is the other half of a CR LF pair after an escaped line break.
            if (i < size && ((c == '\n' && data[i] == '\r') || (c == '\r' && data[i] == '\n')))
                ++i;
            continue;
        }
        switch (c) {
        case '=':
            if (!inQuotes && equals == std::string_view::npos)
                equals = i - 1 - start;
            break;
        case '\n':
        case '\r':
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
            break;
        case '"':
            inQuotes = !inQuotes;
            break;
        case ';':
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && IsSpace(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
            break;
        default:
            break;
        }
    }
done:
    pos = i;
    line = data.substr(start, i - start);
    return !line.empty();
}

void AppendHex(std::string& out, unsigned value)
{
    char buffer[8];
    const int n = std::snprintf(buffer, sizeof buffer, "%x", value);
    out += "\\x";
    out.append(buffer, std::size_t(n));
}

// Written as it stands, whatever comes before or after it.
bool IsPlainAscii(char16_t c)
{
    return c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\' && c != u';' && c != u',' && c != u'=';
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

std::string DirName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporary files of a save carry this after the name of the file they
// replace, and six characters after it.
constexpr std::string_view kTempMark = ".glyphwick-save-";
constexpr std::size_t kTempRandom = 6;

// A save killed midway leaves its temporary file behind. Under the lock no
// other save is writing one, so each of ours found there is such a leftover.
void RemoveLeftovers(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1) + std::string(kTempMark);
    DIR* folder = ::opendir(DirName(target).c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        struct stat st {};
        if (name.size() == prefix.size() + kTempRandom && name.starts_with(prefix) &&
            ::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

bool MakeFolders(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (folder != DirName(folder) && !MakeFolders(DirName(folder)))
        return false;
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// A symlink is followed to the file it finally names, which may not exist yet.
std::optional<std::string> FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0)
            return std::nullopt;
        target.resize(std::size_t(n));
        path = target.front() == '/' ? target : DirName(path) + "/" + target;
    }
    return std::nullopt;
}

// Copies of the program take turns through an OS lock on a file beside the
// profile. The file stays there: deleting it would let a copy that opened it
// before and one that creates it anew both hold "the" lock. The system frees
// the lock when its holder ends, however it ends, and never hands it to
// anyone else while the holder lives, however long it is stopped.
class ProfileLock {
public:
    ProfileLock(std::string path, std::chrono::milliseconds wait) : m_path(std::move(path))
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!TryOnce()) {
            if (!m_worthWaiting || std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ProfileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Why it is not held.
    const std::string& Problem() const { return m_problem; }

private:
    bool TryOnce()
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            // Something else under the lock's name may yet go away; a file
            // system that cannot make the file will not change its mind.
            m_worthWaiting = error == EINTR || error == EISDIR || error == ELOOP || error == ENXIO;
            m_problem = "cannot take the lock " + m_path + ": " + ErrnoText(error);
            return false;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            m_worthWaiting = true;
            m_problem = "cannot take the lock " + m_path + ": it is not a regular file";
            return false;
        }
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            ::close(fd);
            m_worthWaiting = error == EWOULDBLOCK;
            m_problem = error == EWOULDBLOCK ? "another copy of the program holds the lock " + m_path
                                             : "cannot take the lock " + m_path + ": " + ErrnoText(error);
            return false;
        }
        // Someone may have removed or replaced the file meanwhile: the lock
        // is on the file that has the name.
        struct stat named {};
        if (::stat(m_path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
            ::close(fd);
            m_worthWaiting = true;
            m_problem = "cannot take the lock " + m_path + ": it keeps being replaced";
            return false;
        }
        m_fd = fd;
        return true;
    }

    std::string m_path;
    int m_fd = -1;
    bool m_worthWaiting = true;
    std::string m_problem;
};

// Writes every byte or says why not.
class CheckedWriter {
public:
    explicit CheckedWriter(int fd) : m_fd(fd) { m_buffer.reserve(kBuffer); }
    bool Write(std::string_view bytes)
    {
        // Small pieces are gathered; big ones go straight from where they are.
        if (m_buffer.size() + bytes.size() <= kBuffer) {
            m_buffer += bytes;
            return true;
        }
        return Flush() && WriteAll(bytes);
    }
    bool Flush()
    {
        const bool ok = WriteAll(m_buffer);
        m_buffer.clear();
        return ok;
    }

private:
    static constexpr std::size_t kBuffer = std::size_t(1) << 20;
    bool WriteAll(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::size_t chunk = std::min<std::size_t>(bytes.size(), std::size_t(1) << 30);
            const ssize_t n = ::write(m_fd, bytes.data(), chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                return false;
            }
            bytes.remove_prefix(std::size_t(n));
        }
        return true;
    }
    int m_fd;
    std::string m_buffer;
};

// Empty when written; else what went wrong.
std::string WriteReplacing(const std::string& target, const std::vector<std::string_view>& pieces)
{
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    std::string temp = target + std::string(kTempMark) + std::string(kTempRandom, 'X');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return "cannot create a temporary file beside " + target + ": " + ErrnoText(errno);
    auto fail = [&](const std::string& what) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return what + " " + temp + ": " + ErrnoText(error);
    };
    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    CheckedWriter writer(fd);
    for (std::string_view piece : pieces)
        if (!writer.Write(piece))
            return fail("cannot write");
    if (!writer.Flush())
        return fail("cannot write");
    if (::fsync(fd) != 0)
        return fail("cannot sync");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return "cannot close " + temp + ": " + ErrnoText(error);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return "cannot replace " + target + ": " + ErrnoText(error);
    }
    // The rename itself reaches the disk with the folder.
    if (const int dir = ::open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace

ProfileValues ProfileValues::Parse(std::string text)
{
    auto keep = std::make_shared<const std::string>(std::move(text));
    const std::string_view view = *keep;
    return Parse(std::move(keep), view);
}

ProfileValues ProfileValues::Reparse() const
{
    if (!m_keep)
        return {};
    // As parsed and never changed, its lines point into the text alone: a
    // copy of them is what parsing a gigabyte again would give.
    if (m_owned.empty() && m_kept.empty()) {
        ProfileValues values;
        values.m_keep = m_keep;
        values.m_text = m_text;
        values.m_sections = m_sections;
        return values;
    }
    return Parse(m_keep, m_text);
}

ProfileValues ProfileValues::Parse(std::shared_ptr<const void> keep, std::string_view text)
{
    ProfileValues values;
    values.m_keep = std::move(keep);
    values.m_text = text;
    std::string_view data = text;
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    values.m_sections.push_back({});
    std::size_t pos = 0;
    std::string_view line;
    std::size_t equals = 0;
    while (ReadIniLine(data, pos, line, equals)) {
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            values.m_sections.push_back(
                {Trim(line.substr(1, close == std::string_view::npos ? close : close - 1)), {}});
            continue;
        }
        if (equals == std::string_view::npos)
            continue; // a comment, or junk the settings class skips too
        values.m_sections.back().lines.push_back({Trim(line.substr(0, equals)), line.substr(equals + 1), {}});
    }
    return values;
}

const ProfileValues::Line* ProfileValues::Find(std::string_view section, std::string_view key) const
{
    // A later line wins, as it does for the settings class.
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        if (s->name != section)
            continue;
        for (auto l = s->lines.rbegin(); l != s->lines.rend(); ++l)
            if (l->key == key)
                return &*l;
    }
    return nullptr;
}

ProfileValues::Line* ProfileValues::Find(std::string_view section, std::string_view key)
{
    return const_cast<Line*>(std::as_const(*this).Find(section, key));
}

std::string_view ProfileValues::Own(std::string text)
{
    return m_owned.emplace_back(std::move(text));
}

std::optional<std::u16string> ProfileValues::Get(std::string_view section, std::string_view key) const
{
    const std::optional<Stored> stored = GetStored(section, key);
    if (!stored)
        return std::nullopt;
    return UnescapeIniValue(stored->raw);
}

std::optional<ProfileValues::Stored> ProfileValues::GetStored(std::string_view section, std::string_view key) const
{
    const Line* line = Find(section, key);
    if (!line)
        return std::nullopt;
    if (!line->pieces) {
        const std::string_view file = m_text;
        if (m_keep && line->value.data() >= file.data() &&
            line->value.data() + line->value.size() <= file.data() + file.size())
            return Stored{line->value, m_keep};
        auto copy = std::make_shared<const std::string>(line->value);
        return Stored{*copy, copy};
    }
    std::string joined;
    for (std::string_view piece : *line->pieces)
        joined += piece;
    auto copy = std::make_shared<const std::string>(std::move(joined));
    return Stored{*copy, copy};
}

void ProfileValues::SetPieces(std::string_view section, std::string_view key, std::vector<std::string_view> pieces,
                              std::shared_ptr<const void> keep)
{
    Set(section, key, u"");
    Line* line = Find(section, key);
    line->pieces = std::make_shared<const std::vector<std::string_view>>(std::move(pieces));
    m_kept.push_back(std::move(keep));
}

void ProfileValues::Set(std::string_view section, std::string_view key, std::u16string_view value)
{
    const std::string_view escaped = Own(EscapeIniValue(value));
    if (Line* line = Find(section, key)) {
        line->value = escaped;
        line->pieces.reset();
        return;
    }
    auto s = std::find_if(m_sections.rbegin(), m_sections.rend(), [&](const Section& s) { return s.name == section; });
    if (s == m_sections.rend()) {
        m_sections.push_back({Own(std::string(section)), {}});
        s = m_sections.rbegin();
    }
    s->lines.push_back({Own(std::string(key)), escaped, {}});
}

void ProfileValues::Remove(std::string_view section, std::string_view key)
{
    for (Section& s : m_sections)
        if (s.name == section)
            std::erase_if(s.lines, [&](const Line& l) { return l.key == key; });
}

std::vector<std::string> ProfileValues::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    for (const Section& s : m_sections)
        if (s.name == section)
            for (const Line& l : s.lines)
                if (std::find(keys.begin(), keys.end(), l.key) == keys.end())
                    keys.emplace_back(l.key);
    return keys;
}

std::vector<std::string_view> ProfileValues::Pieces() const
{
    std::vector<std::string_view> out;
    bool first = true;
    for (const Section& s : m_sections) {
        if (s.lines.empty())
            continue;
        if (!first)
            out.emplace_back("\n");
        first = false;
        // The lines before any header belong to the general section.
        if (!s.name.empty())
            out.insert(out.end(), {"[", s.name, "]\n"});
        for (const Line& l : s.lines) {
            out.insert(out.end(), {l.key, "="});
            if (l.pieces)
                out.insert(out.end(), l.pieces->begin(), l.pieces->end());
            else
                out.push_back(l.value);
            out.emplace_back("\n");
        }
    }
    return out;
}

bool ProfileValues::SameAsParsed() const
{
    if (!m_keep)
        return false;
    std::string_view rest = m_text;
    for (std::string_view piece : Pieces()) {
        if (piece.empty())
            continue;
        // Pieces still where they were read need no comparing: a gigabyte is not read for nothing.
        if (piece.size() > rest.size() ||
            (piece.data() != rest.data() && std::memcmp(piece.data(), rest.data(), piece.size()) != 0))
            return false;
        rest.remove_prefix(piece.size());
    }
    return rest.empty();
}

std::string ProfileValues::Serialise() const
{
    std::string out;
    for (std::string_view piece : Pieces())
        out += piece;
    return out;
}

void AppendEscaped(std::string& out, std::u16string_view value, bool& needsQuotes)
{
    bool escapeNextIfDigit = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!escapeNextIfDigit) {
            std::size_t run = i;
            while (run < value.size() && IsPlainAscii(value[run]))
                ++run;
            if (run > i) {
                const std::size_t at = out.size();
                out.resize(at + (run - i));
                std::copy(value.begin() + std::ptrdiff_t(i), value.begin() + std::ptrdiff_t(run),
                          out.begin() + std::ptrdiff_t(at));
                i = run - 1;
                continue;
            }
        }
        const char16_t c = value[i];
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        if (escapeNextIfDigit && IsHexDigit(c)) {
            AppendHex(out, c);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F) {
                AppendHex(out, c);
                escapeNextIfDigit = true;
            } else if (c < 0x80) {
                out += char(c);
            } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
                       value[i + 1] <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (value[++i] - 0xDC00));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // UTF-8 has no lone surrogate; the escape carries the code unit itself.
                AppendHex(out, c);
                escapeNextIfDigit = true;
            } else {
                AppendUtf8(out, c);
            }
        }
    }
}

std::string EscapeIniValue(std::u16string_view value)
{
    std::string out;
    out.reserve(value.size() + value.size() / 8 + 4);
    // A leading '@' marks a typed value; a text that starts with one gets another.
    if (!value.empty() && value.front() == u'@')
        out += '@';
    bool needsQuotes = false;
    AppendEscaped(out, value, needsQuotes);
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

namespace {

std::size_t SkipBlanks(std::string_view raw, std::size_t i)
{
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
        ++i;
    return i;
}

// Reads the escape whose letter is at raw[i]; sets unit to the code unit it
// stands for, if any. Returns where reading goes on.
std::size_t ReadEscape(std::string_view raw, std::size_t i, std::optional<char16_t>& unit)
{
    unit.reset();
    auto readNumber = [&](int base, char16_t value) {
        for (; i < raw.size(); ++i) {
            const char c = raw[i];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0 || digit >= base)
                break;
            value = char16_t(value * base + digit);
        }
        unit = value;
    };
    const char e = raw[i++];
    // The C escapes of control characters.
    constexpr std::string_view kLetters = "abfnrtv";
    constexpr std::u16string_view kControls = u"\a\b\f\n\r\t\v";
    if (const std::size_t at = kLetters.find(e); at != std::string_view::npos) {
        unit = kControls[at];
        return i;
    }
    switch (e) {
    case '"':
    case '?':
    case '\'':
    case '\\':
        unit = char16_t(e);
        break;
    case 'x':
        if (i < raw.size() && IsHexDigit(char16_t(raw[i])))
            readNumber(16, 0);
        break;
    default:
        if (e >= '0' && e <= '7')
            readNumber(8, char16_t(e - '0'));
        else if ((e == '\n' || e == '\r') && i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e)
            ++i; // a line continuation
        break;
    }
    return i;
}

// Appends the UTF-8 in plain, but only until out holds limit code units.
void AppendUtf8Until(std::u16string& out, std::string_view plain, std::size_t limit)
{
    while (!plain.empty() && out.size() < limit) {
        // Every byte makes at most one code unit; never cut a sequence.
        std::size_t take = std::min(plain.size(), limit - out.size());
        while (take < plain.size() && take > 0 && (static_cast<unsigned char>(plain[take]) & 0xC0) == 0x80)
            --take;
        if (take == 0)
            take = std::min<std::size_t>(plain.size(), 4);
        AppendUtf8Replacing(out, plain.substr(0, take));
        plain.remove_prefix(take);
    }
}

} // namespace

bool UnescapeStretch(std::string_view raw, UnescapeState& state, std::u16string& out, std::size_t limit)
{
    std::size_t i = 0;
    while (i < raw.size() && out.size() < limit) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= raw.size())
                break;
            std::optional<char16_t> unit;
            i = ReadEscape(raw, i, unit);
            if (unit)
                out += *unit;
            state.chopLimit = out.size();
        } else if (c == '"') {
            ++i;
            state.quoted = true;
            state.inQuotes = !state.inQuotes;
            if (!state.inQuotes)
                i = SkipBlanks(raw, i);
        } else if (c == ',' && !state.inQuotes) {
            return false; // a list
        } else {
            const std::size_t j = SkipPlain<kValueSpecials>(raw, i + 1);
            if (limit == std::u16string::npos)
                AppendUtf8Replacing(out, raw.substr(i, j - i));
            else
                AppendUtf8Until(out, raw.substr(i, j - i), limit);
            i = j;
        }
    }
    return true;
}

std::optional<std::u16string> UnescapeIniValue(std::string_view raw)
{
    std::u16string out;
    out.reserve(raw.size());
    UnescapeState state;
    if (!UnescapeStretch(raw.substr(SkipBlanks(raw, 0)), state, out))
        return std::nullopt;
    if (!state.quoted)
        while (out.size() > state.chopLimit && (out.back() == u' ' || out.back() == u'\t'))
            out.pop_back();

    if (out.empty() || out.front() != u'@')
        return out;
    if (out.starts_with(u"@@"))
        return out.substr(1);
    if (out.back() != u')')
        return out;
    auto inner = [&](std::size_t prefix) { return out.substr(prefix, out.size() - prefix - 1); };
    if (out.starts_with(u"@String("))
        return inner(8);
    if (out.starts_with(u"@ByteArray(")) {
        std::string bytes;
        for (char16_t c : inner(11))
            bytes += char(c);
        std::u16string text;
        AppendUtf8Replacing(text, bytes);
        return text;
    }
    if (out.starts_with(u"@Variant(") || out.starts_with(u"@DateTime(") || out.starts_with(u"@Rect(") ||
        out.starts_with(u"@Size(") || out.starts_with(u"@Point(") || out == u"@Invalid()")
        return std::nullopt;
    return out;
}

bool SplitEscapedLines(std::string_view raw, const std::function<void(std::span<const EscapedLine>)>& each)
{
    std::size_t i = SkipBlanks(raw, 0);
    EscapedLine line{i, 0, false, true, false, false};
    bool inQuotes = false;
    bool quoted = false;
    std::size_t lastEscapeEnd = 0;
    // Handed on in batches: a call each would cost ten million calls.
    std::array<EscapedLine, 1024> batch{};
    std::size_t batched = 0;
    auto endLine = [&](std::size_t end, std::size_t next, bool breakFollows) {
        line.size = end - line.offset;
        line.breakFollows = breakFollows;
        batch[batched++] = line;
        if (batched == batch.size()) {
            each(batch);
            batched = 0;
        }
        line = EscapedLine{next, 0, inQuotes, true, false, false};
    };
    const std::size_t n = raw.size();
    std::size_t end = n;
    while ((i = SkipPlain<kStretchSpecials>(raw, i)) < n) {
        const char c = raw[i];
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\') {
            const std::size_t start = i;
            if (++i >= n) {
                end = start; // a lone backslash at the end stands for nothing
                break;
            }
            std::optional<char16_t> unit;
            i = ReadEscape(raw, i, unit);
            lastEscapeEnd = i;
            if (unit == u'\n')
                endLine(start, i, i - start == 2);
            else
                line.plain = false;
        } else if (c == '"') {
            line.plain = false;
            quoted = true;
            inQuotes = !inQuotes;
            i = inQuotes ? i + 1 : SkipBlanks(raw, i + 1);
        } else if (c == ',' || c == ';' || c == '=') {
            if (c == ',' && !inQuotes)
                return false;
            line.needsQuotes = true;
            ++i;
        } else if (c == '\n') {
            endLine(i, i + 1, false);
            ++i;
        } else if (b < 0x80) {
            line.plain = false; // a control character the writer would escape
            ++i;
        } else {
            char32_t cp = 0;
            const int length = Utf8SequenceAt(raw, i, cp);
            if (length == 0)
                line.plain = false;
            i += length == 0 ? 1 : std::size_t(length);
        }
    }
    if (!quoted)
        while (end > std::max(lastEscapeEnd, line.offset) && (raw[end - 1] == ' ' || raw[end - 1] == '\t'))
            --end;
    endLine(end, end, false);
    each(std::span(batch).first(batched));
    return true;
}

namespace {

// Copying a big profile into fresh memory costs a second per gigabyte on
// some machines; a mapping of the file costs next to nothing.
constexpr std::size_t kMapFrom = std::size_t(32) << 20;

// Should another program cut the file short while it is mapped, reading
// past its new end would kill us: the mapping turns to zeros instead.
// A slot is claimed first and published with its start last, so that the
// handler never pairs one mapping's start with another's size.
struct MappedRange {
    std::atomic<bool> claimed{false};
    std::atomic<char*> start{nullptr};
    std::atomic<std::size_t> size{0};
};
std::array<MappedRange, 16> g_mapped;
struct sigaction g_previousBusHandler {};

void OnBusError(int signal, siginfo_t* info, void* context)
{
    auto* address = static_cast<char*>(info->si_addr);
    for (MappedRange& range : g_mapped) {
        char* start = range.start.load();
        const std::size_t size = range.size.load();
        // Zeros in place of the pages the file lost; should that fail, the
        // fault is not ours to cover.
        if (start && range.start.load() == start && address >= start && address < start + size &&
            ::mmap(start, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
            return;
    }
    if (g_previousBusHandler.sa_flags & SA_SIGINFO && g_previousBusHandler.sa_sigaction) {
        g_previousBusHandler.sa_sigaction(signal, info, context);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

// A mapping that the bus error handler covers; when no slot is free it is
// not made at all, and the file is read instead.
class MappedFile {
public:
    static std::shared_ptr<const MappedFile> Map(int fd, std::size_t size)
    {
        static const bool installed = [] {
            struct sigaction action {};
            action.sa_sigaction = OnBusError;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_SIGINFO;
            return ::sigaction(SIGBUS, &action, &g_previousBusHandler) == 0;
        }();
        if (!installed)
            return nullptr;
        for (MappedRange& range : g_mapped) {
            bool free = false;
            if (!range.claimed.compare_exchange_strong(free, true))
                continue;
            void* start = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (start == MAP_FAILED) {
                range.claimed.store(false);
                return nullptr;
            }
            range.size.store(size);
            range.start.store(static_cast<char*>(start));
            return std::shared_ptr<const MappedFile>(new MappedFile(range));
        }
        return nullptr;
    }
    ~MappedFile()
    {
        char* start = m_range.start.exchange(nullptr);
        ::munmap(start, m_range.size.load());
        m_range.claimed.store(false);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::string_view View() const { return {m_range.start.load(), m_range.size.load()}; }

private:
    explicit MappedFile(MappedRange& range) : m_range(range) {}
    MappedRange& m_range;
};

FileIdentity IdentityOf(const struct stat& st)
{
    auto nanos = [](const timespec& t) { return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec; };
    return {st.st_dev, st.st_ino, (unsigned long long)st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
}

} // namespace

ProfileRead ReadProfile(const std::string& path)
{
    ProfileRead result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.state = errno == ENOENT ? ProfileState::Missing : ProfileState::Unreadable;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > kMaxProfileBytes) {
        ::close(fd);
        result.state = ProfileState::Unreadable;
        return result;
    }
    if (std::size_t(st.st_size) >= kMapFrom) {
        if (auto mapped = MappedFile::Map(fd, std::size_t(st.st_size))) {
            result.identity = IdentityOf(st);
            ::close(fd);
            const std::string_view view = mapped->View();
            result.state = ProfileState::Read;
            result.values = ProfileValues::Parse(std::move(mapped), view);
            return result;
        }
    }
    std::string text(std::size_t(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            result.state = ProfileState::Unreadable;
            return result;
        }
        if (n == 0)
            break; // shrunk meanwhile
        done += std::size_t(n);
    }
    // Changed while being read: never taken for the file as it is now.
    struct stat after {};
    if (::fstat(fd, &after) == 0 && IdentityOf(after) == IdentityOf(st) && done == text.size())
        result.identity = IdentityOf(st);
    ::close(fd);
    text.resize(done);
    result.state = ProfileState::Read;
    result.values = ProfileValues::Parse(std::move(text));
    return result;
}

ProfileSaveResult SaveProfile(const std::string& path, const std::function<void(ProfileValues&)>& update,
                              std::chrono::milliseconds lockWait, const ProfileRead* lastRead)
{
    const std::optional<std::string> target = FollowLinks(path);
    if (!target)
        return {false, path + " is a symlink that leads nowhere"};
    struct stat st {};
    auto notRegular = [&] { return ::stat(target->c_str(), &st) == 0 && !S_ISREG(st.st_mode); };
    if (notRegular())
        return {false, *target + " is not a regular file"};
    if (!MakeFolders(DirName(path)) || !MakeFolders(DirName(*target)))
        return {false, "cannot make the folder of " + *target};

    const ProfileLock lock(path + ".lock", lockWait);
    if (!lock.Held())
        return {false, lock.Problem()};
    // Looked at again under the lock: another program may have put something there.
    if (notRegular())
        return {false, *target + " is not a regular file"};
    // The user's way of saying "leave it as it is"; root could write it all the same.
    if (::stat(target->c_str(), &st) == 0 &&
        ((st.st_mode & 0222) == 0 || (::access(target->c_str(), W_OK) != 0 && errno == EACCES)))
        return {false, *target + " is read-only, so it is left as it is"};
    RemoveLeftovers(*target);
    ProfileRead disk;
    if (lastRead && lastRead->state == ProfileState::Read && lastRead->identity != FileIdentity() &&
        ::stat(target->c_str(), &st) == 0 && IdentityOf(st) == lastRead->identity) {
        disk.state = ProfileState::Read;
        disk.values = lastRead->values.Reparse();
    } else {
        disk = ReadProfile(*target);
    }
    if (disk.state == ProfileState::Unreadable)
        return {false, "cannot read " + *target + " to merge with it"};
    update(disk.values);
    if (disk.state == ProfileState::Read && disk.values.SameAsParsed())
        return {true, {}};
    if (std::string problem = WriteReplacing(*target, disk.values.Pieces()); !problem.empty())
        return {false, problem};
    return {true, {}};
}
