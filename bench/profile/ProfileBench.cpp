// How long the window takes to open on a huge profile, to scroll, use and
// copy its entries and to save it again, beside the time to merely read the
// file's bytes; with the memory it takes at its peak.
//
//   profile_bench [--program PATH] [name-filter]
//
// PROFILE_BENCH_USE=1 also times Use of the last entry (the pattern box then
// holds it, and the session stores it).
// Each case runs in a child process of its own, so that its peak memory is
// its own. With a display (DISPLAY set, xdotool installed) the real program
// is started too, twice: the time from its start until its window is
// shown, and from SIGTERM until it has saved and ended; the second run finds
// the profile as the first left it.
#include "ui/CGlyphwickDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Case {
    const char* name;
    qint64 entryBytes;
    int entries;
};

constexpr Case kCases[] = {
    {"one 100 MB entry", 100'000'000, 1},          {"one 1 GB entry", 1'000'000'000, 1},
    {"10,000 entries of 10 KB", 10'000, 10'000},   {"100,000 entries of 1 KB", 1'000, 100'000},
    {"100,000 entries of 10 KB", 10'000, 100'000}, {"1,000,000 entries of 1 KB", 1'000, 1'000'000},
    {"1,000,000 entries of 8 B", 8, 1'000'000},    {"10,000,000 entries of 8 B", 8, 10'000'000},
};

double Millis(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

void Write(const QString& path, qint64 entryBytes, int entries)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("[AppData]\nRecentExpressions=");
    const QByteArray entry = QByteArray(entryBytes, 'h') + "\\n";
    for (int i = 0; i < entries; ++i)
        file.write(entry);
    file.write("\n");
}

// The sum of the file's first bytes: a save adds the session after them.
QByteArray Sum(const QString& path, qint64 bytes)
{
    QProcess sum;
    sum.start(QStringLiteral("sh"),
              {QStringLiteral("-c"), QStringLiteral("head -c %1 \"$0\" | cksum").arg(bytes), path});
    sum.waitForFinished(-1);
    return sum.readAllStandardOutput().split(' ').value(0);
}

bool Visible(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(pid), QStringLiteral("--class"), QStringLiteral("glyphwick")});
    search.waitForFinished(-1);
    return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
}

// The real program: start until its window shows, SIGTERM until it has
// saved and gone, and its peak memory.
void RunProgram(const QString& program, const QString& configHome, const Case& c, const char* label)
{
    QElapsedTimer clock;
    clock.start();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", configHome.toLocal8Bit().constData(), 1);
        ::unsetenv("QT_QPA_PLATFORM");
        ::execl(program.toLocal8Bit().constData(), "glyphwick", nullptr);
        ::_exit(127);
    }
    double shown = -1;
    while (clock.elapsed() < 120'000) {
        if (Visible(pid)) {
            shown = Millis(clock);
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::printf("%-28s program ended before its window showed\n", c.name);
            return;
        }
        QThread::msleep(10);
    }
    // Settle first: a window still busy would answer late.
    QThread::msleep(500);
    clock.restart();
    ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double ended = Millis(clock);
    std::printf("%-28s %-8s shown %8.0f ms   SIGTERM to saved and ended %8.0f ms   peak %6ld MB\n", c.name, label,
                shown, ended, usage.ru_maxrss / 1024);
    std::fflush(stdout);
}

// The dialog in this process: open, scroll to the end, Use and Copy the
// last entry, save.
int RunDialog(int argc, char** argv, const QString& configHome, const Case& c)
{
    ::setenv("XDG_CONFIG_HOME", configHome.toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Glyphwick"));
    QCoreApplication::setApplicationName(QStringLiteral("glyphwick"));

    QElapsedTimer clock;
    clock.start();
    auto dialog = std::make_unique<CGlyphwickDlg>();
    dialog->show();
    QCoreApplication::processEvents();
    auto* list = dialog->findChild<QListView*>(QStringLiteral("IDC_RECENT_LIST"));
    list->viewport()->grab();
    const double open = Millis(clock);

    clock.restart();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    list->viewport()->grab();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    list->viewport()->grab();
    const double scroll = Millis(clock);
    // Typing in the list looks for a row starting so: here no row does.
    clock.restart();
    list->keyboardSearch(QStringLiteral("z"));
    const double typeAhead = Millis(clock);

    list->setCurrentIndex(list->model()->index(list->model()->rowCount() - 1, 0));
    clock.restart();
    dialog->findChild<QAbstractButton*>(QStringLiteral("IDC_RECENT_COPY"))->click();
    const qsizetype copied = QGuiApplication::clipboard()->text().size();
    const double copy = Millis(clock);
    QGuiApplication::clipboard()->clear();

    clock.restart();
    dialog->close();
    const double save = Millis(clock);
    std::printf(
        "%-28s %-8s open %8.0f ms   scroll %5.0f ms   type-ahead %5.0f ms   copy %6.0f ms (%lld)   save %6.0f ms",
        c.name, "dialog", open, scroll, typeAhead, copy, static_cast<long long>(copied), save);
    if (std::getenv("PROFILE_BENCH_USE")) {
        // Use puts the entry into the pattern box, which the session then keeps.
        dialog = std::make_unique<CGlyphwickDlg>();
        dialog->show();
        QCoreApplication::processEvents();
        list = dialog->findChild<QListView*>(QStringLiteral("IDC_RECENT_LIST"));
        list->setCurrentIndex(list->model()->index(list->model()->rowCount() - 1, 0));
        clock.restart();
        dialog->findChild<QAbstractButton*>(QStringLiteral("IDC_RECENT_USE"))->click();
        QCoreApplication::processEvents();
        std::printf("   use %6.0f ms", Millis(clock));
        clock.restart();
        dialog->close();
        std::printf("   save with it %6.0f ms", Millis(clock));
    }
    std::fflush(stdout);
    ::_exit(0); // the rest is teardown
}

} // namespace

int main(int argc, char** argv)
{
    QString program = QStringLiteral(GLYPHWICK_EXECUTABLE);
    QString only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
            program = QString::fromLocal8Bit(argv[++i]);
        else
            only = QString::fromLocal8Bit(argv[i]);
    }
    const bool display = std::getenv("DISPLAY") && QProcess::execute(QStringLiteral("xdotool"), {"version"}) == 0;
    if (!display)
        std::printf("(no display or no xdotool: the real program is not started)\n");

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Glyphwick/glyphwick.conf");
    QDir().mkpath(QFileInfo(path).path());
    for (const Case& c : kCases) {
        if (!QString::fromLatin1(c.name).contains(only))
            continue;
        Write(path, c.entryBytes, c.entries);
        const qint64 size = QFileInfo(path).size();
        const QByteArray written = Sum(path, size);

        QElapsedTimer clock;
        clock.start();
        {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
        }
        std::printf("%-28s %-8s %8.0f ms  (%lld bytes)\n", c.name, "raw read", Millis(clock),
                    static_cast<long long>(QFileInfo(path).size()));

        if (display) {
            // The first run adds its session to the profile; the second
            // finds everything as it left it.
            for (const char* label : {"program", "again"}) {
                RunProgram(program, dir.path(), c, label);
                std::printf("%-28s %-8s %s\n", c.name, "",
                            Sum(path, size) == written ? "saved byte for byte" : "CHANGED");
            }
            Write(path, c.entryBytes, c.entries);
        }

        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0)
            return RunDialog(argc, argv, dir.path(), c);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        std::printf("   peak %6ld MB   %s\n", usage.ru_maxrss / 1024,
                    Sum(path, size) == written ? "saved byte for byte" : "CHANGED");
        std::fflush(stdout);
    }
    return 0;
}
