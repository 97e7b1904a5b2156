// How long the window takes to open on a huge profile and to save it again,
// beside the time to merely read the file's bytes.
#include "ui/CGlyphwickDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

double Millis(QElapsedTimer& clock)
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Glyphwick"));
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString path =
        dir.path() + QStringLiteral("/Glyphwick/") + QCoreApplication::applicationName() + QStringLiteral(".conf");
    QDir().mkpath(QFileInfo(path).path());

    struct Case {
        const char* name;
        qint64 entryBytes;
        int entries;
    } cases[] = {
        {"one 100 MB entry", 100'000'000, 1},
        {"one 1 GB entry", 1'000'000'000, 1},
        {"10,000 entries of 10 KB", 10'000, 10'000},
        {"100,000 entries of 1 KB", 1'000, 100'000},
    };
    std::printf("%-26s %10s %10s %10s %8s\n", "profile", "raw read", "open", "save", "open/read");
    // An argument picks the cases whose name holds it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Case& c : cases) {
        if (!QString::fromLatin1(c.name).contains(only))
            continue;
        Write(path, c.entryBytes, c.entries);
        QElapsedTimer clock;
        clock.start();
        {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
        }
        const double read = Millis(clock);

        clock.restart();
        auto dialog = std::make_unique<CGlyphwickDlg>();
        dialog->show();
        QCoreApplication::processEvents();
        dialog->findChild<QListWidget*>(QStringLiteral("IDC_RECENT_LIST"))->viewport()->grab();
        const double open = Millis(clock);

        clock.restart();
        dialog->close();
        const double save = Millis(clock);
        std::printf("%-26s %8.0f ms %8.0f ms %8.0f ms %8.1f\n", c.name, read, open, save, open / read);
        std::fflush(stdout);
        dialog.reset();
    }
    return 0;
}
