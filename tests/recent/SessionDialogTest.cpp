/*
 * Checks that the dialog keeps its session: pattern, subject, grammar, option boxes and any
 * further settings registered with KeepInSession are stored when the window is left, and shown
 * again by the next window opened. Each test opens a DialogDriver in an inner scope, leaves it,
 * and lets it be destroyed before opening a second one, so the second reads only what the profile
 * holds. init gives each test a fresh TemporaryProfile and an answerer that declines every message
 * box, and cleanup removes that answerer. The last test runs the real program under a separate
 * config folder and ends it with SIGTERM.
 */
#include "DialogDriver.h"
#include "ExitWays.h"
#include "ProgramSignals.h"
#include "TemporaryProfile.h"

#include "platform/MessageBox.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

// Pasted, the way a user brings in what has no key: NULs, lone CRs, tabs.
void Paste(DialogDriver& d, const char* box, const QString& text)
{
    // Focus first so the key clicks reach the box; Ctrl+A before Ctrl+V makes the paste replace
    // whatever the box held, and Idle lets the box take in the pasted text before it is read.
    auto* edit = d.Find<QPlainTextEdit>(box);
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    d.Idle();
}

// One snapshot of everything the session restores, compared whole through the defaulted ==.
struct Shown {
    QString pattern, subject;
    int grammar;
    bool ignoreCase, ignoreWhitespace, highlightMatches, highlightGroups;
    bool operator==(const Shown&) const = default;
};

Shown WhatShows(DialogDriver& d)
{
    auto checked = [&](const char* name) { return d.Find<QAbstractButton>(name)->isChecked(); };
    return {d.BoxText("IDC_PATTERN_EDIT"),
            d.BoxText("IDC_SUBJECT_EDIT"),
            d.Find<QComboBox>("IDC_LANGUAGE")->currentIndex(),
            checked("IDC_IGNORE_CASE"),
            checked("IDC_IGNORE_WHITESPACE"),
            checked("IDC_HIGHLIGHT_MATCHES"),
            checked("IDC_HIGHLIGHT_GROUPS")};
}

} // namespace

class SessionDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Set once before any test; QSettings puts the profile under a folder of this name, which
    // ProfileFile repeats.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("Glyphwick")); }

    void init()
    {
        // A new profile for each test, so nothing one test saves is read by another; the answerer
        // returns IDNO to any question the dialog asks.
        m_dir = std::make_unique<TemporaryProfile>();
        QVERIFY(m_dir->isValid());
        MessageBoxSeam::SetAnswerer([](const std::u16string&, const std::u16string&) { return int(IDNO); });
    }

    void cleanup() { MessageBoxSeam::SetAnswerer({}); }

    // The test below runs once for each row AddExitWayRows adds, leaving the window a different
    // way each time.
    void everyWayOutKeepsTheSession_data() { AddExitWayRows(); }

    void everyWayOutKeepsTheSession()
    {
        QFETCH(ExitWay, way);
        Shown before;
        {
            DialogDriver d;
            // The pattern and subject are given with LF and read back with CR LF; two Down keys
            // move the grammar from index 0 to 2, and the three clicks turn Ignore Whitespace and
            // Highlight Groups on and Highlight Matches, on by default, off.
            d.Search(QStringLiteral("(a)\n(b)?"), QStringLiteral("ab\nab"));
            auto* language = d.Find<QComboBox>("IDC_LANGUAGE");
            language->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(language, Qt::Key_Down);
            QTest::keyClick(language, Qt::Key_Down);
            d.Click("IDC_IGNORE_WHITESPACE");
            d.Click("IDC_HIGHLIGHT_MATCHES");
            d.Click("IDC_HIGHLIGHT_GROUPS");
            before = WhatShows(d);
            // Enter on the Ignore Case box toggles nothing.
            QCOMPARE(before, (Shown{"(a)\r\n(b)?", "ab\r\nab", 2, false, true, false, true}));
            // Leaving inside the scope destroys this window before the next one opens.
            Leave(d, way);
        }
        DialogDriver again;
        QCOMPARE(WhatShows(again), before);
        // Nothing to undo, and no result held from the last run.
        QVERIFY(!again.Find<QPlainTextEdit>("IDC_PATTERN_EDIT")->document()->isUndoAvailable());
        QVERIFY(!again.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->document()->isUndoAvailable());
        QCOMPARE(again.dialog().Store().MatchCount(), 0);
        QVERIFY(again.Text("IDC_MATCH_TEXT").isEmpty());
        // Polled, since the button may be hidden only after pending events have run.
        QTRY_VERIFY(!again.Visible("IDC_MATCH_NEXT"));
    }

    void awkwardTextsSurvive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("lone CR") << QStringLiteral("a\rb");
        QTest::newRow("tabs") << QStringLiteral("\ta\t\tb\t");
        // The NUL sits between "a" and "1b", so a text cut at the NUL would lose "1b".
        QTest::newRow("NUL") << (QStringLiteral("a") + QChar(u'\0') + QStringLiteral("1b"));
        QTest::newRow("non-BMP") << QStringLiteral(u"\U0001F600 \U00010400x");
        QTest::newRow("ini punctuation") << QStringLiteral("@[s]\nk=v; \"q\", \\");
        QTest::newRow("outer spaces") << QStringLiteral("  x  ");
    }

    void awkwardTextsSurvive()
    {
        QFETCH(QString, text);
        QString pattern, subject;
        {
            DialogDriver d;
            Paste(d, "IDC_PATTERN_EDIT", text);
            // The subject gets the text twice so it differs from the pattern, and a swap of the
            // two would show.
            Paste(d, "IDC_SUBJECT_EDIT", text + text);
            // What the boxes hold after pasting, not the data row, is what the next window must
            // show; 0xD83D, counted below, is a UTF-16 high surrogate like the one that begins the
            // non-BMP row, so a split or dropped pair changes the count.
            pattern = d.BoxText("IDC_PATTERN_EDIT");
            subject = d.BoxText("IDC_SUBJECT_EDIT");
            // The box keeps what was pasted; what it holds is what must come back.
            for (QChar c : {QChar(u'\0'), QChar(u'\t'), QChar(0xD83D)})
                QCOMPARE(pattern.count(c), text.count(c));
            Leave(d, ExitWay::CloseBox);
        }
        DialogDriver again;
        QCOMPARE(again.BoxText("IDC_PATTERN_EDIT"), pattern);
        QCOMPARE(again.BoxText("IDC_SUBJECT_EDIT"), subject);
    }

    void junkAndOversizeAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // Each row is written raw over the profile before the window opens.
        QTest::newRow("lists and variants") << QByteArray("[Session]\nPattern=a, b\nSubject=@Variant(\\0\\0\\0\\x2)\n");
        QTest::newRow("unknown grammar and flags")
            << QByteArray("[Session]\nGrammar=Perl\nIgnoreCase=1\nHighlightMatches=no\nHighlightGroups=\n");
        QTest::newRow("random bytes") << QByteArray("\x01\xff[Session\n]=\n\"\"\"\\\n");
        // (16 << 20) + 1 makes a subject one byte past 16 MiB.
        QTest::newRow("subject too large") << "[Session]\nSubject=" + QByteArray((16 << 20) + 1, 's') + "\n";
    }

    void junkAndOversizeAreIgnored()
    {
        QFETCH(QByteArray, stored);
        // The folder is made first; the QFile scope closes the file so the window reads all of it.
        QVERIFY(QDir().mkpath(QFileInfo(ProfileFile()).path()));
        {
            QFile file(ProfileFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(stored), stored.size());
        }
        {
            DialogDriver d;
            // The defaults: empty texts, grammar 0, and only Highlight Matches on.
            QCOMPARE(WhatShows(d), (Shown{"", "", 0, false, false, true, false}));
            // Leaving writes the profile again, and the file must then be under 1000 bytes, so the
            // oversize subject is not written back.
            Leave(d, ExitWay::CloseBox);
        }
        // Saved over with what the window held: nothing stale stays.
        QVERIFY(QFileInfo(ProfileFile()).size() < 1000);
        DialogDriver again;
        QCOMPARE(WhatShows(again), (Shown{"", "", 0, false, false, true, false}));
    }

    // Other parts of the window keep their settings with the session.
    void furtherSettingsTravelWithTheSession()
    {
        // The getter reads setting by reference, so the value stored is the one it holds when the
        // window is left, not when KeepInSession was called.
        QString setting = QStringLiteral("first");
        QString restored;
        {
            DialogDriver d;
            d.dialog().KeepInSession(
                "Menu.Rule", [&] { return ToU16(setting); }, [&](const std::u16string& v) { restored = ToQString(v); });
            QVERIFY(restored.isEmpty()); // nothing stored yet
            setting = QStringLiteral("changed, later");
            Leave(d, ExitWay::Escape);
        }
        DialogDriver again;
        // This getter would give "x", yet restored gets the stored "changed, later", so restoring
        // reads the profile rather than calling the getter.
        again.dialog().KeepInSession(
            "Menu.Rule", [] { return std::u16string(u"x"); },
            [&](const std::u16string& v) { restored = ToQString(v); });
        QCOMPARE(restored, QStringLiteral("changed, later"));
    }

    // SIGTERM to the real program: the session it restored is saved again.
    void aSignalKeepsTheSession()
    {
        // XDG_CONFIG_HOME below points the program's settings here, so its profile is this config
        // folder, then the organization folder and the conf file.
        const QString configHome = m_dir->filePath(QStringLiteral("config"));
        const QString profile = configHome + QStringLiteral("/Glyphwick/glyphwick.conf");
        QVERIFY(QDir().mkpath(QFileInfo(profile).path()));
        // INI escapes carry the CR LF, tab and NUL, and the subject is quoted so its comma is not
        // read as a list separator; IgnoreWhitespace and HighlightMatches are left out.
        const QByteArray stored = "[Session]\nPattern=(x)\\r\\n+\nSubject=\"a,\\tb\\0\"\nGrammar=egrep\n"
                                  "IgnoreCase=true\nHighlightGroups=true\n";
        {
            QFile file(profile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        program.setProcessEnvironment(env);
        // The program's error output is passed through to the test's own, so its messages show in
        // the log.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(GLYPHWICK_EXECUTABLE), QStringList{});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        // Signalled before it takes the signals over, it would just die.
        QTRY_VERIFY2_WITH_TIMEOUT((HandledSignals(program.processId()) & kClosingSignals) == kClosingSignals,
                                  "the program never took over the signals", 10000);
        // The program must then finish within ten seconds with exit code 0.
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);

        // The two keys the stored file lacked come back as false and true, the defaults, so the
        // whole session is written, not only the keys that were read.
        QSettings saved(profile, QSettings::IniFormat);
        QCOMPARE(saved.value(QStringLiteral("Session/Pattern")).toString(), QStringLiteral("(x)\r\n+"));
        QCOMPARE(saved.value(QStringLiteral("Session/Subject")).toString(), QStringLiteral("a,\tb") + QChar(u'\0'));
        QCOMPARE(saved.value(QStringLiteral("Session/Grammar")).toString(), QStringLiteral("egrep"));
        QCOMPARE(saved.value(QStringLiteral("Session/IgnoreCase")).toString(), QStringLiteral("true"));
        QCOMPARE(saved.value(QStringLiteral("Session/IgnoreWhitespace")).toString(), QStringLiteral("false"));
        QCOMPARE(saved.value(QStringLiteral("Session/HighlightMatches")).toString(), QStringLiteral("true"));
        QCOMPARE(saved.value(QStringLiteral("Session/HighlightGroups")).toString(), QStringLiteral("true"));
    }

private:
    QString ProfileFile() const
    {
        // Built from the temporary profile's path, the organization folder and the application
        // name, the same layout as the profile in aSignalKeepsTheSession.
        return m_dir->path() + QStringLiteral("/Glyphwick/") + QCoreApplication::applicationName() +
               QStringLiteral(".conf");
    }

    // Replaced in each init, which deletes the previous test's TemporaryProfile object.
    std::unique_ptr<TemporaryProfile> m_dir;
};

QTEST_MAIN(SessionDialogTest)
#include "SessionDialogTest.moc"
