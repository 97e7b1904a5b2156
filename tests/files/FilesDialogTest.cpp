/*
 * Drives the dialog's file commands (open, save as, and a file dropped on the subject box) through
 * its seams. The file chooser returns a path the test picks, every message box is recorded and
 * answered Yes, and the progress delay can be set. Each test writes its files into one temporary
 * directory, runs a command, and checks the subject text, the match store and the recorded
 * messages. cleanup puts each seam back so one test's answers do not reach the next.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "eval/EvaluationProgress.h"
#include "files/FileChooser.h"
#include "platform/MessageBox.h"
#include "ui/Resource.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FilesDialogTest : public QObject {
    Q_OBJECT

    TemporaryProfile m_profile;
    QTemporaryDir m_files;
    // Texts of the message boxes shown in the current test, in order; init clears them.
    QStringList m_messages;

    static void Command(DialogDriver& d, int id)
    {
        QAction* action = d.Entry(id);
        action->trigger();
        d.Idle();
    }

    // Writes the bytes into the temporary directory and returns the full path. A failed open or
    // short write ends the run through qFatal.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    static void Choose(const QString& path)
    {
        // Every later chooser call returns this path whatever it is asked, until cleanup clears
        // the seam.
        FileChooserSeam::Set([path](bool, const QString&, const QString&) { return FileChoice{path, {}}; });
    }

    static QString Subject(DialogDriver& d) { return d.Text("IDC_SUBJECT_EDIT"); }

    // Drops what a file manager's drag carries onto the subject box.
    static void Drop(DialogDriver& d, const QString& path)
    {
        // The drag events go to the viewport, the part of a QPlainTextEdit that receives them.
        QWidget* viewport = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->viewport();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // In a real drag a drop follows only an accepted enter, so a refused enter fails here
        // before the drop is tried.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        d.Idle();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        QVERIFY(m_files.isValid());
    }

    void init()
    {
        m_messages.clear();
        MessageBoxSeam::SetAnswerer([this](const std::u16string& text, const std::u16string&) {
            m_messages << QString::fromStdU16String(text);
            // Yes is the answer to every box, so no box waits for input.
            return IDYES;
        });
    }

    void cleanup()
    {
        MessageBoxSeam::SetAnswerer({});
        FileChooserSeam::Set({});
        // Restores the usual delay, which the cancel test sets to zero.
        ProgressSeam::SetDelay(kProgressDelay);
    }

    void openReadsEachEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The text holds a letter that takes two UTF-8 bytes, a non-BMP character that UTF-16
        // stores as a surrogate pair, and a line break, so each encoding is tested on all three.
        const QString text = QStringLiteral("caf\u00e9 \U0001F600\nline two");
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbf") + text.toUtf8();
        QByteArray le("\xff\xfe"), be("\xfe\xff");
        // Iterating QChars yields UTF-16 units, so the emoji's two units are written in turn after
        // the matching byte-order mark: low byte first for LE, high byte first for BE.
        for (QChar c : text) {
            le += static_cast<char>(c.unicode() & 0xFF);
            le += static_cast<char>(c.unicode() >> 8);
            be += static_cast<char>(c.unicode() >> 8);
            be += static_cast<char>(c.unicode() & 0xFF);
        }
        QTest::newRow("UTF-16 LE") << le;
        QTest::newRow("UTF-16 BE") << be;
        // A CR LF file is expected to read back with plain "\n" breaks.
        QTest::newRow("CR LF") << QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8();
    }

    void openReadsEachEncoding()
    {
        QFETCH(QByteArray, bytes);
        DialogDriver d;
        d.Search(QStringLiteral("a"), QStringLiteral("a"));
        Choose(Write(QStringLiteral("text"), bytes));
        // The shortcut goes to whichever widget has the focus, as a user's key would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        d.Idle();
        QCOMPARE(Subject(d), QStringLiteral("caf\u00e9 \U0001F600\nline two"));
        // The search before the open found one match.
        QCOMPARE(d.dialog().Store().MatchCount(), 0); // the old result went with the old text
        QVERIFY(m_messages.isEmpty());
    }

    void badBytesChangeNothing()
    {
        DialogDriver d;
        d.Search(QStringLiteral("b"), QStringLiteral("abc"));
        // "fine" fills 0 to 3, the valid pair \xc3\xa9 fills 4 and 5, and " then " fills 6 to 11,
        // so the lone \xc3 followed by '(' sits at 12.
        Choose(Write(QStringLiteral("bad"), QByteArray("fine\xc3\xa9 then \xc3(")));
        Command(d, ID_FILE_OPEN_STRING);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().contains(QStringLiteral("offset 12 (0xC3)")), qPrintable(m_messages.front()));
        // Dropping the same file reports again, and like the open it leaves the subject, the
        // pattern and the one match as they were.
        Drop(d, m_files.filePath(QStringLiteral("bad")));
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(Subject(d), QStringLiteral("abc"));
        QCOMPARE(d.Text("IDC_PATTERN_EDIT"), QStringLiteral("b"));
        QCOMPARE(d.dialog().Store().MatchCount(), 1);
    }

    void dropLoadsAFile()
    {
        DialogDriver d;
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("old"));
        // Both the mark and the CR LF are undone, so the subject reads "dropped\ntext".
        Drop(d, Write(QStringLiteral("dropped.txt"), QByteArray("\xef\xbb\xbf"
                                                                "dropped\r\ntext")));
        QCOMPARE(Subject(d), QStringLiteral("dropped\ntext"));
    }

    void saveWritesUtf8()
    {
        DialogDriver d;
        d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->setPlainText(QStringLiteral("saved \u20ac\nsecond"));
        const QString path = m_files.filePath(QStringLiteral("saved.txt"));
        Choose(path);
        Command(d, ID_FILE_SAVE_STRING_AS);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is written with no byte-order mark and keeps the box's "\n" breaks.
        QCOMPARE(file.readAll(), QByteArray("saved \xe2\x82\xac\nsecond"));
        // Opened again, it is the same text.
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("x"));
        // The chooser still returns the saved path, so this reads the file back over the typed
        // "x".
        Command(d, ID_FILE_OPEN_STRING);
        QCOMPARE(Subject(d), QStringLiteral("saved \u20ac\nsecond"));
    }

    // A file that keeps the reading waiting: a pipe whose writer holds on
    // until the test has pressed Cancel.
    void cancelWhileReadingChangesNothing()
    {
        const QString path = m_files.filePath(QStringLiteral("pipe"));
        // With a named pipe the dialog's read waits on the writer thread for more data or for the
        // close.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        std::atomic<bool> cancelled{false};
        std::thread writer([&] {
            // Opening a pipe for writing blocks until a reader opens it, so this waits until the
            // dialog starts reading.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
            const QByteArray piece(1 << 16, 'x');
            // After four 64 KiB pieces the writer keeps the pipe open, so the read cannot reach an
            // end until cancelled is set.
            for (int i = 0; i < 4; ++i)
                if (::write(fd, piece.constData(), static_cast<std::size_t>(piece.size())) < 0)
                    break;
            while (!cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(fd);
        });
        DialogDriver d;
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("kept"));
        // A zero delay lets the progress window appear as soon as the read starts.
        ProgressSeam::SetDelay(std::chrono::milliseconds(0));
        auto* poll = new QTimer(this);
        // Every 10 ms it looks for a visible progress window. On finding one it stops polling,
        // presses Escape there and lets the writer close the pipe.
        connect(poll, &QTimer::timeout, this, [poll, &cancelled] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<EvaluationProgress*>(window) && window->isVisible()) {
                    poll->stop();
                    QTest::keyClick(window, Qt::Key_Escape);
                    cancelled = true;
                }
        });
        poll->start(10);
        Choose(path);
        Command(d, ID_FILE_OPEN_STRING);
        // Set again in case no progress window was seen, so join does not wait forever.
        cancelled = true; // whatever happened, the writer ends
        writer.join();
        // Deleting the timer now keeps it from firing during later tests.
        delete poll;
        // Cancelling kept the typed subject and showed no message.
        QCOMPARE(Subject(d), QStringLiteral("kept"));
        QVERIFY(m_messages.isEmpty());
    }
};

QTEST_MAIN(FilesDialogTest)
#include "FilesDialogTest.moc"
