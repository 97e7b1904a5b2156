#include "recent/ProfileFile.h"
#include "recent/RecentExpressions.h"
#include "recent/Session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::chrono_literals;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Spit(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

ProfileSaveResult SetValue(const fs::path& path, std::u16string value,
                           std::chrono::milliseconds wait = std::chrono::seconds(2))
{
    return SaveProfile(
        path, [&](ProfileValues& v) { v.Set("AppData", "RecentExpressions", value); }, wait);
}

// What lies beside the profile but the profile and its lock, which stays.
std::vector<std::string> Leftovers(const fs::path& file)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(file.parent_path()))
        if (e.path() != file && e.path().string() != file.string() + ".lock")
            names.push_back(e.path().filename());
    return names;
}

std::optional<std::u16string> Stored(const fs::path& path)
{
    return ReadProfile(path).values.Get("AppData", "RecentExpressions");
}

std::string Key(int round, int copy)
{
    return "r" + std::to_string(round) + "c" + std::to_string(copy);
}

ProfileSaveResult AddKey(const fs::path& file, const std::string& key, std::chrono::milliseconds wait = 2s)
{
    return SaveProfile(
        file, [&](ProfileValues& v) { v.Set("Copies", key, u"saved"); }, wait);
}

// The children wait on a pipe so that all of them start saving at once.
std::vector<pid_t> StartCopies(int copies, const std::function<void(int)>& body)
{
    int gate[2];
    if (::pipe(gate) != 0)
        return {};
    std::vector<pid_t> children;
    for (int copy = 0; copy < copies; ++copy) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char byte;
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            body(copy);
            std::_Exit(0);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]); // every reader sees the end at once
    return children;
}

// True when every child ended with status 0.
bool AllEndedWell(const std::vector<pid_t>& children)
{
    bool well = true;
    for (pid_t child : children) {
        int status = 0;
        well = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && well;
    }
    return well;
}

class ProfileFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/profile-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_dir = name;
        m_file = m_dir / "glyphwick.conf";
    }
    void TearDown() override
    {
        ::umount2(m_dir.c_str(), MNT_DETACH); // when a test mounted one there
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path LockFile() const { return m_file.string() + ".lock"; }
    // A lock file as one kind of lock leaves it: naming a process that has gone.
    void LeaveLockOfAGoneCopy() const
    {
        const pid_t gone = ::fork();
        if (gone == 0)
            std::_Exit(0);
        ::waitpid(gone, nullptr, 0);
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        Spit(LockFile(), std::to_string(gone) + "\nglyphwick\n" + host + "\n");
    }
    fs::path m_dir;
    fs::path m_file;
};

TEST_F(ProfileFileTest, KeepsOtherKeysAndSectionsAsWritten)
{
    const std::string before = "[General]\nwindow=\"a, b\"\n\n[AppData]\nOther=@Variant(\\0\\0\\0\\x2)\n"
                               "RecentExpressions=old\\n\n\n[Tools]\nlist=1, 2, 3\npath=\"C:\\\\x;y\"\n";
    Spit(m_file, before);
    ASSERT_TRUE(SetValue(m_file, u"new\n").saved);
    EXPECT_EQ(Slurp(m_file), "[General]\nwindow=\"a, b\"\n\n[AppData]\nOther=@Variant(\\0\\0\\0\\x2)\n"
                             "RecentExpressions=new\\n\n\n[Tools]\nlist=1, 2, 3\npath=\"C:\\\\x;y\"\n");
}

TEST_F(ProfileFileTest, ValuesRoundTripWhateverTheyHold)
{
    const std::u16string loneHigh(1, char16_t(0xD83D)), loneLow(1, char16_t(0xDC00));
    const std::u16string values[] = {
        u"",
        u"plain",
        u"  outer spaces  ",
        u"a;b,c=d",
        u"\"quoted\"",
        u"back\\slash",
        u"@at",
        u"@@two",
        u"@Variant(x)",
        u"\0"s,
        u"ab\0"
        u"1f"s,
        u"\t\r\n\v\f\a\b",
        u"\x01\x1f",
        // The split ends the hex escape.
        u"\x01" // NOLINT(bugprone-suspicious-missing-comma)
        u"a",
        u"Ærø Σ.*ς 中 😀",
        loneHigh,
        loneLow + u"ff",
        u"\x7f",
        u"[s]\nk=v",
        u"; not a comment",
        u"#x",
        u"a\\\nb",
    };
    for (const std::u16string& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        ASSERT_TRUE(SetValue(m_file, value).saved);
        EXPECT_EQ(Stored(m_file), value);
    }
}

TEST_F(ProfileFileTest, ReadsOnlyTexts)
{
    struct Case {
        std::string line;
        std::optional<std::u16string> value;
    } cases[] = {
        {"RecentExpressions=a, b", std::nullopt},
        {"RecentExpressions=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", std::nullopt},
        {"RecentExpressions=@ByteArray(x\\ny)", u"x\ny"},
        {"RecentExpressions=@String(s)", u"s"},
        {"RecentExpressions=  spaced \t", u"spaced"},
        {"RecentExpressions=\"a, b\"", u"a, b"},
        {"RecentExpressions=\"x\n y\"", u"x\n y"},
        {"RecentExpressions=\\x41\\101\\u", u"AA"},
        {"RecentExpressions=\xff\xfe", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Spit(m_file, "junk\n[AppData\n]]\n[AppData]\n" + c.line + "\n");
        EXPECT_EQ(Stored(m_file), c.value);
    }
}

TEST_F(ProfileFileTest, AFailedWriteLeavesThePreviousFileByteForByte)
{
    // A file that may grow to 16 KiB stands for a nearly full disk.
    Spit(m_file, "[AppData]\nRecentExpressions=" + std::string(9000, 'p') + "\\n\n");
    const std::string before = Slurp(m_file);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const ProfileSaveResult result = SetValue(m_file, std::u16string(20000, u'q'));
        std::fprintf(stderr, "%s\n", result.problem.c_str());
        std::_Exit(result.saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save said it had saved";
    EXPECT_EQ(Slurp(m_file), before);
    EXPECT_EQ(Leftovers(m_file), std::vector<std::string>()) << "left a file behind";
}

TEST_F(ProfileFileTest, AFullFilesystemLeavesThePreviousFileByteForByte)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a 64 KiB tmpfs; the file-size limit test covers short writes";
    if (::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // 2,500 entries, about 35 KB: the new copy cannot fit beside the old one.
    std::u16string list;
    for (int i = 0; i < 2500; ++i)
        list += u"pattern" + std::u16string(u"0123456789").substr(0, std::size_t(i % 10)) + u"\n";
    ASSERT_TRUE(SetValue(m_file, list).saved);
    const std::string before = Slurp(m_file);
    ASSERT_GT(before.size(), 30000u);

    const ProfileSaveResult result = SetValue(m_file, list + u"added\n");
    EXPECT_FALSE(result.saved);
    EXPECT_NE(result.problem.find("No space left"), std::string::npos) << result.problem;
    EXPECT_EQ(Slurp(m_file), before);
    EXPECT_EQ(Leftovers(m_file), std::vector<std::string>()) << "left a file behind";
}

TEST_F(ProfileFileTest, ALockThatCannotBeTakenGivesUpWithoutWriting)
{
    Spit(m_file, "[AppData]\nRecentExpressions=x\n");
    fs::create_directory(m_dir / "glyphwick.conf.lock");
    const auto start = std::chrono::steady_clock::now();
    const ProfileSaveResult result = SetValue(m_file, u"y", std::chrono::milliseconds(300));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.saved);
    EXPECT_NE(result.problem.find("lock"), std::string::npos) << result.problem;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_EQ(Slurp(m_file), "[AppData]\nRecentExpressions=x\n");
}

TEST_F(ProfileFileTest, ALockLeftByAProcessThatHasGoneIsTakenOver)
{
    LeaveLockOfAGoneCopy();
    EXPECT_TRUE(SetValue(m_file, u"y").saved);
    EXPECT_EQ(Stored(m_file), u"y");
}

TEST_F(ProfileFileTest, ASymlinkIsWrittenThroughToItsTarget)
{
    fs::create_directory(m_dir / "real");
    const fs::path target = m_dir / "real" / "profile.ini";
    Spit(target, "[Other]\nkept=1\n");
    fs::create_symlink("real/profile.ini", m_file);
    ASSERT_TRUE(SetValue(m_file, u"through").saved);
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(Slurp(target), "[Other]\nkept=1\n\n[AppData]\nRecentExpressions=through\n");

    // A link to nothing yet: the target is made.
    fs::create_symlink(m_dir / "real" / "new.ini", m_dir / "dangling.conf");
    ASSERT_TRUE(SetValue(m_dir / "dangling.conf", u"made").saved);
    EXPECT_TRUE(fs::is_symlink(m_dir / "dangling.conf"));
    EXPECT_EQ(Stored(m_dir / "real" / "new.ini"), u"made");
}

TEST_F(ProfileFileTest, NeverReplacesOrWritesAFifoOrDevice)
{
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& target : {fifo, fs::path("/dev/null"), m_dir}) {
        SCOPED_TRACE(target);
        fs::remove(m_file);
        fs::create_symlink(target, m_file);
        // Reading must not wait for a writer on the FIFO either.
        EXPECT_EQ(ReadProfile(m_file).state, ProfileState::Unreadable);
        const ProfileSaveResult result = SetValue(m_file, u"x");
        EXPECT_FALSE(result.saved);
        EXPECT_NE(result.problem.find("not a regular file"), std::string::npos) << result.problem;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    fs::remove(m_file);
    ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0);
    EXPECT_FALSE(SetValue(m_file, u"x").saved);
    EXPECT_TRUE(fs::is_fifo(m_file));
}

TEST_F(ProfileFileTest, AnUnreadableProfileIsNotOverwritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    Spit(m_file, "[AppData]\nRecentExpressions=x\n");
    fs::permissions(m_file, fs::perms::owner_write);
    EXPECT_FALSE(SetValue(m_file, u"y").saved);
    fs::permissions(m_file, fs::perms::owner_all);
    EXPECT_EQ(Slurp(m_file), "[AppData]\nRecentExpressions=x\n");
}

// A save killed while it writes leaves its temporary file; the next save
// removes it, and nothing else that lies beside the profile.
TEST_F(ProfileFileTest, ASaveKilledMidwayLeavesNothingAfterTheNextSave)
{
    ASSERT_TRUE(SetValue(m_file, u"before").saved);
    const pid_t child = ::fork();
    if (child == 0) {
        // Writing past the limit ends the process there and then.
        const rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SetValue(m_file, std::u16string(1 << 20, u'k'));
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    ASSERT_EQ(Leftovers(m_file).size(), 1U);
    const std::vector<std::string> others = {"glyphwick.conf.backup", "glyphwick.conf.glyphwick-save-X",
                                             "other.conf.glyphwick-save-abcdef"};
    for (const std::string& name : others)
        Spit(m_dir / name, "kept");

    ASSERT_TRUE(SetValue(m_file, u"after").saved);
    std::vector<std::string> left = Leftovers(m_file);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, others);
    EXPECT_EQ(Stored(m_file), u"after");
}

// A backslash escapes the character after it wherever it stands, also a
// line break (and the rest of a CR LF pair), a quote, a ';' or an '=':
// what follows an even run of them is not escaped.
TEST_F(ProfileFileTest, EscapedCharactersDoNotEndOrSplitALine)
{
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> values; // key and raw value, in order
    };
    const Case cases[] = {
        {"a=x\\\"y;z\nb=1\n", {{"a", "x\\\"y"}, {"b", "1"}}},
        {"a=\\\\\"q;r\"\nb=1\n", {{"a", "\\\\\"q;r\""}, {"b", "1"}}},
        {"a=x\\;y\nb=1\n", {{"a", "x\\;y"}, {"b", "1"}}},
        {"a=1\\\\\nb=2\n", {{"a", "1\\\\"}, {"b", "2"}}},
        {"a=line\\\nnext\nb=2\n", {{"a", "line\\\nnext"}, {"b", "2"}}},
        {"a=x\\\r\nb=2\nc=3\n", {{"a", "x\\\r\nb=2"}, {"c", "3"}}},
        {"k\\=ey=v\nb=1\n", {{"k\\=ey", "v"}, {"b", "1"}}},
        {"a=\"\\\"\" ;c\nb=1\n", {{"a", "\"\\\"\" "}, {"b", "1"}}},
        {"a=\\\\\\\"x;y\nb=1\n", {{"a", "\\\\\\\"x"}, {"b", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProfileValues values = ProfileValues::Parse(c.text);
        std::vector<std::pair<std::string, std::string>> read;
        for (const std::string& key : values.Keys(""))
            read.emplace_back(key, std::string(values.GetStored("", key).value().raw));
        EXPECT_EQ(read, c.values);
    }
}

// A save that would write the bytes already there writes nothing: a
// gigabyte profile is not copied at every quit. Anything else is written.
TEST_F(ProfileFileTest, ASaveThatChangesNothingLeavesTheFileAlone)
{
    const std::string before = "[AppData]\nRecentExpressions=\"a,b\"\nOther=x\n";
    struct Case {
        const char* what;
        std::function<void(ProfileValues&)> update;
        std::string after; // empty: left alone
    };
    const Case cases[] = {
        {"nothing set", [](ProfileValues&) {}, ""},
        {"the same values set",
         [](ProfileValues& v) {
             v.Set("AppData", "RecentExpressions", u"a,b");
             v.Set("AppData", "Other", u"x");
         },
         ""},
        {"the same value in pieces",
         [](ProfileValues& v) {
             v.SetPieces("AppData", "Other", {"", "x"}, nullptr);
         },
         ""},
        {"another value", [](ProfileValues& v) { v.Set("AppData", "Other", u"y"); },
         "[AppData]\nRecentExpressions=\"a,b\"\nOther=y\n"},
        {"a value added", [](ProfileValues& v) { v.Set("Session", "Pattern", u"p"); },
         before + "\n[Session]\nPattern=p\n"},
        {"a value removed", [](ProfileValues& v) { v.Remove("AppData", "Other"); },
         "[AppData]\nRecentExpressions=\"a,b\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool trusted : {false, true}) {
            Spit(m_file, before);
            const ProfileRead read = ReadProfile(m_file);
            struct stat st {};
            ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
            ASSERT_TRUE(SaveProfile(m_file, c.update, 2s, trusted ? &read : nullptr).saved);
            struct stat after {};
            ASSERT_EQ(::stat(m_file.c_str(), &after), 0);
            EXPECT_EQ(Slurp(m_file), c.after.empty() ? before : c.after);
            EXPECT_EQ(after.st_ino == st.st_ino, c.after.empty());
        }
    }
    // Lines the settings class would not read go once anything is written.
    Spit(m_file, "junk\n[AppData]\nOther=x\n");
    ASSERT_TRUE(SaveProfile(m_file, [](ProfileValues& v) { v.Set("AppData", "Other", u"y"); }).saved);
    EXPECT_EQ(Slurp(m_file), "[AppData]\nOther=y\n");
}

// A profile the user made read-only stays as it is, and the save says so.
TEST_F(ProfileFileTest, AReadOnlyProfileIsLeftAsItIs)
{
    Spit(m_file, "[AppData]\nRecentExpressions=x\n");
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ProfileSaveResult result = SetValue(m_file, u"y");
    EXPECT_FALSE(result.saved);
    EXPECT_NE(result.problem.find("read-only"), std::string::npos) << result.problem;
    EXPECT_EQ(Slurp(m_file), "[AppData]\nRecentExpressions=x\n");
    EXPECT_EQ(fs::status(m_file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(ProfileFileTest, SessionRoundTripsAndIgnoresJunk)
{
    Session session;
    session.pattern = u"(a|b)\r\n\t\\d+\0z"s;
    session.subject = u"x\r\ny\rz\t\0 😀"s;
    session.grammar = 4;
    session.ignoreCase = true;
    session.ignoreWhitespace = false;
    session.highlightMatches = false;
    session.highlightGroups = true;
    session.extras = {{"Menu.Rule", u"on"}, {"Replace-format", u"$1, $2"}};
    ASSERT_TRUE(SaveProfile(m_file, [&](ProfileValues& v) { StoreSession(v, session); }).saved);
    EXPECT_EQ(ReadSession(ReadProfile(m_file).values), session);

    Spit(m_file, "[Session]\nPattern=a, b\nSubject=@Variant(\\0)\nGrammar=Perl\nIgnoreCase=1\n"
                 "HighlightGroups=yes\nbad/key=1\nOk=fine\n");
    Session junk;
    junk.extras = {{"Ok", u"fine"}};
    EXPECT_EQ(ReadSession(ReadProfile(m_file).values), junk);
}

// The boxes show every line break as CR LF. A stored text that comes back
// from them unchanged but for that keeps its own breaks, a lone CR among
// them; one that was changed is stored as the box has it.
TEST_F(ProfileFileTest, ASessionTextKeepsLineBreaksTheBoxCannotHold)
{
    const std::u16string stored = u"a\rb\nc\u2028d\r\n";
    Session session;
    session.pattern = stored;
    session.subject = u"x\ry";
    ASSERT_TRUE(SaveProfile(m_file, [&](ProfileValues& v) { StoreSession(v, session); }).saved);

    session.pattern = u"a\r\nb\r\nc\r\nd\r\n";
    session.subject = u"x\r\ny\r\n";
    ASSERT_TRUE(SaveProfile(m_file, [&](ProfileValues& v) { StoreSession(v, session); }).saved);
    const Session read = ReadSession(ReadProfile(m_file).values);
    EXPECT_EQ(read.pattern, stored);
    EXPECT_EQ(read.subject, u"x\r\ny\r\n");
}

TEST_F(ProfileFileTest, AnOversizedSubjectIsNotStoredAndTheOldOneGoes)
{
    Session session;
    session.subject = u"small";
    ASSERT_TRUE(SaveProfile(m_file, [&](ProfileValues& v) { StoreSession(v, session); }).saved);
    session.subject = std::u16string(kMaxStoredSubject + 1, u'x');
    ASSERT_TRUE(SaveProfile(m_file, [&](ProfileValues& v) { StoreSession(v, session); }).saved);
    EXPECT_EQ(ReadSession(ReadProfile(m_file).values).subject, std::nullopt);
    EXPECT_LT(fs::file_size(m_file), 1000u);

    // Nor is one read back when some other program stored it.
    Spit(m_file, "[Session]\nSubject=" + std::string(kMaxStoredSubject + 1, 'y') + "\n");
    EXPECT_EQ(ReadSession(ReadProfile(m_file).values).subject, std::nullopt);
}

// Twelve copies save at the same moment, round after round, some rounds
// with a lock file left by a copy that has gone: each one's key must stay.
TEST_F(ProfileFileTest, ManyCopiesSavingAtOnceKeepEveryKey)
{
    constexpr int kCopies = 12;
    constexpr int kRounds = 40;
    int lostRounds = 0, lostKeys = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 1)
            LeaveLockOfAGoneCopy();
        const std::vector<pid_t> copies = StartCopies(kCopies, [&](int copy) {
            const ProfileSaveResult result = AddKey(m_file, Key(round, copy), 30s);
            if (!result.saved) {
                std::fprintf(stderr, "%s\n", result.problem.c_str());
                std::_Exit(1);
            }
        });
        ASSERT_TRUE(AllEndedWell(copies)) << "a copy could not save in round " << round;
        const ProfileValues values = ReadProfile(m_file).values;
        int lost = 0;
        for (int copy = 0; copy < kCopies; ++copy)
            lost += values.Get("Copies", Key(round, copy)) ? 0 : 1;
        lostRounds += lost > 0;
        lostKeys += lost;
    }
    std::printf("%d copies, %d rounds: %d rounds lost %d keys\n", kCopies, kRounds, lostRounds, lostKeys);
    EXPECT_EQ(lostKeys, 0) << lostRounds << " of " << kRounds << " rounds lost keys";
}

// A copy stopped while it holds the lock, for longer than any lock would be
// thought stale, keeps it: the other copy gives up, and when the first one
// goes on, its save does not undo the other's later one.
TEST_F(ProfileFileTest, AStoppedHolderKeepsItsLock)
{
    const pid_t holder = ::fork();
    if (holder == 0) {
        const ProfileSaveResult result = SaveProfile(m_file, [](ProfileValues& v) {
            ::raise(SIGSTOP);
            v.Set("Copies", "first", u"saved");
        });
        std::_Exit(result.saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));
    // As if it had been stopped for an hour.
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, LockFile().c_str(), anHourAgo, 0);

    const ProfileSaveResult blocked = AddKey(m_file, "second", 300ms);
    EXPECT_FALSE(blocked.saved);
    EXPECT_NE(blocked.problem.find("holds the lock"), std::string::npos) << blocked.problem;

    ::kill(holder, SIGCONT);
    EXPECT_TRUE(AllEndedWell({holder}));
    ASSERT_TRUE(AddKey(m_file, "second").saved);
    const ProfileValues values = ReadProfile(m_file).values;
    EXPECT_TRUE(values.Get("Copies", "first"));
    EXPECT_TRUE(values.Get("Copies", "second"));
}

// Where the lock cannot be made, the save says what the system said, at once.
TEST_F(ProfileFileTest, ALockThatCannotBeMadeSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount file systems";
    struct Case {
        const char* name;
        const char* options; // the file system is mounted with these once the profile is there
        int error;
    } cases[] = {
        {"read-only", "remount,ro", EROFS},
        {"out of inodes", "remount,nr_inodes=2", ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path mount = m_dir / c.name;
        fs::create_directory(mount);
        ASSERT_EQ(::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
        const fs::path file = mount / "glyphwick.conf";
        Spit(file, "[Copies]\nold=kept\n");
        if (::mount("tmpfs", mount.c_str(), "tmpfs", MS_REMOUNT | (c.error == EROFS ? MS_RDONLY : 0),
                    c.error == EROFS ? "" : "nr_inodes=2") != 0) {
            ::umount2(mount.c_str(), MNT_DETACH);
            GTEST_SKIP() << "cannot remount " << c.options << ": " << std::strerror(errno);
        }
        const auto start = std::chrono::steady_clock::now();
        const ProfileSaveResult result = AddKey(file, "new");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "waited for what cannot change";
        EXPECT_FALSE(result.saved);
        EXPECT_NE(result.problem.find(std::strerror(c.error)), std::string::npos) << result.problem;
        EXPECT_EQ(ReadProfile(file).values.Get("Copies", "old"), u"kept");
        ::umount2(mount.c_str(), MNT_DETACH);
    }
}

} // namespace

// A big profile is read in place; another program cutting it short
// meanwhile costs its text, never the program.
TEST_F(ProfileFileTest, ABigProfileCutShortWhileOpenDoesNotKillTheProgram)
{
    const std::string entry(40'000'000, 'h'); // NOLINT(bugprone-string-constructor): big on purpose
    Spit(m_file, "[AppData]\nRecentExpressions=" + entry + "\\nlast\\n\n");
    const ProfileRead read = ReadProfile(m_file);
    const std::optional<ProfileValues::Stored> stored = read.values.GetStored("AppData", "RecentExpressions");
    ASSERT_TRUE(stored);
    const RecentEntries entries = *RecentEntries::Read(stored->raw, stored->keep);
    ASSERT_EQ(entries.Size(), 2U);
    EXPECT_EQ(entries[1].Text(), u"last");

    ASSERT_EQ(::truncate(m_file.c_str(), 0), 0);
    EXPECT_EQ(entries[0].Text().size(), entry.size());
    // The file changed, so a save reads it again instead of trusting what was read.
    ASSERT_TRUE(SaveProfile(
                    m_file, [](ProfileValues& v) { v.Set("AppData", "Other", u"x"); }, std::chrono::seconds(2), &read)
                    .saved);
    EXPECT_EQ(Slurp(m_file), "[AppData]\nOther=x\n");
}

// The window holds the profile it read at start while a save reads the
// changed file again: two files in place at once, both cut short.
TEST_F(ProfileFileTest, TwoBigProfilesCutShortWhileOpenDoNotKillTheProgram)
{
    const fs::path files[] = {m_dir / "first.conf", m_dir / "second.conf"};
    const std::size_t sizes[] = {std::size_t(48) << 20, std::size_t(40) << 20};
    for (int i = 0; i < 2; ++i)
        Spit(files[i], "[AppData]\nRecentExpressions=" + std::string(sizes[i], 'h') + "\\n\n");
    const pid_t child = ::fork();
    if (child == 0) {
        const ProfileRead first = ReadProfile(files[0]);
        const ProfileRead second = ReadProfile(files[1]);
        const auto stored = {first.values.GetStored("AppData", "RecentExpressions"),
                             second.values.GetStored("AppData", "RecentExpressions")};
        for (const fs::path& file : files)
            ::truncate(file.c_str(), 0);
        std::size_t seen = 0;
        for (const std::optional<ProfileValues::Stored>& value : stored)
            for (char c : value.value().raw)
                seen += c == 'h';
        std::_Exit(seen <= sizes[0] + sizes[1] ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
