/*
 * Drives the recent-expressions dialog through DialogDriver and checks how its list grows from
 * evaluated patterns, how Use, Copy, Remove and Clear All act, and how the list is loaded from and
 * saved back to the profile file. Before each test slot, init makes a fresh TemporaryProfile and
 * installs a MessageBoxSeam answerer that records every question in m_questions and replies with
 * m_answer; cleanup removes that answerer and any tmpfs mount. File-scope helpers read rows,
 * encode and decode the stored value, type patterns and select rows, while private members build
 * and seed the profile path. The last tests start the real program as a child process, then signal
 * it or kill its X server and read what it saved.
 */
#include "DialogDriver.h"
#include "ExitWays.h"
#include "ProgramSignals.h"
#include "TemporaryProfile.h"

#include "app/SignalClose.h"
#include "platform/MessageBox.h"
#include "recent/RecentExpressions.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings key of the encoded list; tests read it with QSettings in INI format and compare the raw
// string, e.g. "x\na\rb\ny\n" for the entries "x", "a\r\nb" and "y".
const QString kRecentKey = QStringLiteral("AppData/RecentExpressions");

// One recorded message-box question; the defaulted equality lets QCOMPARE compare whole
// QList<Question> values.
struct Question {
    QString text;
    QString caption;
    bool operator==(const Question&) const = default;
};

// Reads every row's full entry from Qt::UserRole rather than the display role, so multi-line and
// shortened entries compare whole; Shown reads what the row displays instead.
QStringList Entries(const DialogDriver& d)
{
    const QAbstractItemModel* rows = d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model();
    QStringList entries;
    for (int i = 0; i < rows->rowCount(); ++i)
        entries << rows->index(i, 0).data(Qt::UserRole).toString();
    return entries;
}

// Decodes with the program's own DecodeRecentExpressions, so the result matches how the dialog
// itself would read the stored value.
QStringList Decoded(const QString& stored)
{
    QStringList entries;
    for (const std::u16string& entry : DecodeRecentExpressions(ToU16(stored)))
        entries << ToQString(entry);
    return entries;
}

// Encodes with the program's own EncodeRecentExpressions, so seeded profiles are in exactly the
// format the dialog saves.
QString Encoded(const QStringList& entries)
{
    std::vector<std::u16string> list;
    for (const QString& entry : entries)
        list.push_back(ToU16(entry));
    return ToQString(EncodeRecentExpressions(list));
}

// Types into the pattern box; what has no key of its own comes as a key
// press carrying the text, the way an input method delivers it.
void TypePattern(DialogDriver& d, const QString& text)
{
    // Clearing first makes the typed text replace any earlier pattern instead of being appended to
    // it.
    d.Retype("IDC_PATTERN_EDIT", QString());
    auto* edit = d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // ASCII goes through ordinary key clicks; everything else is sent as Key_unknown carrying
        // the text.
        if (c.unicode() < 0x80) {
            d.Type("IDC_PATTERN_EDIT", QString(c));
            continue;
        }
        // A high surrogate is sent with the unit after it as one event, so U+1F600 arrives as one
        // character rather than two halves; the increment below then skips the low surrogate.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
    d.Idle();
}

// A subject is typed only when the box is empty, so a test that set its own subject, such as
// "abc", keeps it.
void Evaluate(DialogDriver& d, const QString& pattern)
{
    // Only a pattern that runs joins the list: it needs a string to run on.
    if (d.Text("IDC_SUBJECT_EDIT").isEmpty())
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("s"));
    TypePattern(d, pattern);
    d.Click("IDC_SEARCH");
}

// Clicks the centre of the row's visual rectangle; scrolling first keeps that point inside the
// viewport, since a row out of view would have a rectangle outside it and the click would miss.
void Select(DialogDriver& d, int row)
{
    auto* list = d.Find<QAbstractItemView>("IDC_RECENT_LIST");
    const QModelIndex item = list->model()->index(row, 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    d.Idle();
}

// What a row of the list shows.
QString Shown(const DialogDriver& d, int row)
{
    // Display role: line breaks appear as a mark and long entries end shortened with an ellipsis.
    return d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model()->index(row, 0).data().toString();
}

// Returns -1 when nothing is selected, otherwise the row of the first selected index.
int SelectedRow(const DialogDriver& d)
{
    const QModelIndexList selected = d.Find<QAbstractItemView>("IDC_RECENT_LIST")->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

// What the code under test writes to standard error meanwhile.
class StderrCapture {
public:
    // Fd 2 is duplicated into m_saved before being redirected into the temporary file, so Stop can
    // put the real standard error back.
    StderrCapture() : m_file(std::tmpfile()), m_saved(::dup(2))
    {
        // Flushing before the redirect sends text already buffered to the real standard error
        // rather than into the capture.
        std::fflush(stderr);
        ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        // Restores fd 2 before the file closes, so nothing written later lands in a closed
        // descriptor.
        Stop();
        std::fclose(m_file);
    }
    // Stops the capture first, so output after this call goes to the real standard error; calling
    // it again rereads the whole file from the start.
    QString Text()
    {
        Stop();
        QFile file;
        // QFile opens the existing descriptor; the seek is needed because the shared write
        // position sits at the end after capturing.
        file.open(::fileno(m_file), QIODevice::ReadOnly);
        file.seek(0);
        return QString::fromUtf8(file.readAll());
    }

private:
    void Stop()
    {
        // m_saved of -1 marks the capture as stopped, so both Text and the destructor may call
        // Stop.
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    // Temporary file receiving standard error; closed by the destructor.
    FILE* m_file;
    // Duplicate of the original fd 2 while capturing, -1 once restored.
    int m_saved;
};

} // namespace

// QtTest runs each private slot as a test, with init before and cleanup after it; slots ending in
// _data supply rows for the slot of the same name.
class RecentDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The organization name decides the folder QSettings uses for user settings; ProfileFile
    // spells that folder out as a literal.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("Glyphwick")); }

    // A profile of its own for every test.
    void init()
    {
        // Replacing m_dir destroys the previous test's profile; ProfileFile builds paths under the
        // new one unless m_profileFolder is set.
        m_dir = std::make_unique<TemporaryProfile>();
        QVERIFY(m_dir->isValid());
        m_questions.clear();
        // No by default, so a test that never sets m_answer cannot have a question remove or clear
        // anything.
        m_answer = IDNO;
        // m_answer is read when each question is asked, so a test may change it after init and
        // before the click.
        MessageBoxSeam::SetAnswerer([this](const std::u16string& text, const std::u16string& caption) {
            m_questions.push_back({ToQString(text), ToQString(caption)});
            return m_answer;
        });
    }

    void cleanup()
    {
        // With no answerer the dialog shows real QMessageBox windows, which tests that clear it
        // themselves rely on.
        MessageBoxSeam::SetAnswerer({});
        // MNT_DETACH detaches the tmpfs even if something still holds a file on it.
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
        m_mounted.clear();
        // Clearing these returns ProfileFile to the next test's own m_dir.
        m_profileFolder.clear();
    }

    // Each row: patterns evaluated in order, whether ignore-whitespace is switched on first, and
    // the list expected afterwards.
    void evaluatedPatternsAreAddedOnce_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<bool>("ignoreWhitespace");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("same twice") << QStringList{"abc", "abc"} << false << QStringList{"abc"};
        // Case changes a pattern's meaning: each pair is two patterns.
        QTest::newRow("digit, not digit")
            << QStringList{"\\d+", "\\D+", "\\d+"} << false << QStringList{"\\d+", "\\D+"};
        QTest::newRow("lower, upper range") << QStringList{"[a-z]", "[A-Z]"} << false << QStringList{"[a-z]", "[A-Z]"};
        QTest::newRow("boundary, not boundary") << QStringList{"\\b", "\\B"} << false << QStringList{"\\b", "\\B"};
        QTest::newRow("accented letter") << QStringList{u"\u00C9t\u00E9"_qs, u"\u00E9T\u00C9"_qs} << false
                                         << QStringList{u"\u00C9t\u00E9"_qs, u"\u00E9T\u00C9"_qs};
        QTest::newRow("kept in order, not moved")
            << QStringList{"x", "y", "z", "x", "y"} << false << QStringList{"x", "y", "z"};
        // The empty pattern never joins the list, while the invalid "(" joins once however often
        // it is evaluated.
        QTest::newRow("invalid too, empty never") << QStringList{"", "(", "", "("} << false << QStringList{"("};
        // With whitespace ignored, all three count as the same entry, and what is kept is "ab",
        // the form without whitespace, even though "a b" came first.
        QTest::newRow("whitespace ignored") << QStringList{"a b", "ab", "a\tb"} << true << QStringList{"ab"};
        QTest::newRow("whitespace kept") << QStringList{"a b", "ab"} << false << QStringList{"a b", "ab"};
        // A line break counts as whitespace, so "a\nb" is kept as "ab".
        QTest::newRow("line break ignored as whitespace") << QStringList{"a\nb"} << true << QStringList{"ab"};
    }

    void evaluatedPatternsAreAddedOnce()
    {
        QFETCH(QStringList, patterns);
        QFETCH(bool, ignoreWhitespace);
        QFETCH(QStringList, entries);
        DialogDriver d;
        // The toggle happens before any evaluation, so every pattern is compared under the same
        // setting.
        if (ignoreWhitespace)
            d.Click("IDC_IGNORE_WHITESPACE");
        for (const QString& pattern : patterns)
            Evaluate(d, pattern);
        // Entries are in first-evaluated order with duplicates dropped, e.g. x, y, z, x, y gives
        // x, y, z.
        QCOMPARE(Entries(d), entries);
    }

    // Selects "y" (row 1), then adds "z" at the end and re-evaluates "x", which adds nothing; the
    // selection must still be on row 1.
    void addingLeavesTheSelectionAlone()
    {
        DialogDriver d;
        Evaluate(d, QStringLiteral("x"));
        Evaluate(d, QStringLiteral("y"));
        Select(d, 1);
        Evaluate(d, QStringLiteral("z"));
        Evaluate(d, QStringLiteral("x"));
        QCOMPARE(Entries(d), (QStringList{"x", "y", "z"}));
        QCOMPARE(SelectedRow(d), 1);
    }

    // A typed LF is stored as CR LF, and the row displays U+21B5 where the line break was.
    void multiLinePatternIsOneEntryShownOnOneLine()
    {
        DialogDriver d;
        Evaluate(d, QStringLiteral("(a|b)\n\\d+"));
        QCOMPARE(Entries(d), QStringList{QStringLiteral("(a|b)\r\n\\d+")});
        const QString shown = Shown(d, 0);
        QCOMPARE(shown, QStringLiteral(u"(a|b)\u21B5\\d+"));
    }

    // With subject "abc" the list holds a\r\nb, b and ( in rows 0 to 2; evaluating "b" shows the
    // match "b" and "(" shows an error.
    void useFillsThePatternBoxWithoutEvaluating()
    {
        DialogDriver d;
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("abc"));
        Evaluate(d, QStringLiteral("a\nb"));
        Evaluate(d, QStringLiteral("b"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("b"));
        Evaluate(d, QStringLiteral("("));
        const QString errorText = d.Text("IDC_MATCH_TEXT");
        QVERIFY(errorText.startsWith(QStringLiteral("Error:")));

        // Evaluating "b" again would show the match; the edit only discards the error.
        Select(d, 1);
        // Use puts the entry into the pattern box and clears the match text instead of evaluating,
        // which would have shown "b" again.
        d.Click("IDC_RECENT_USE");
        QCOMPARE(d.BoxText("IDC_PATTERN_EDIT"), QStringLiteral("b"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());

        Select(d, 0);
        d.Click("IDC_RECENT_USE");
        QCOMPARE(d.BoxText("IDC_PATTERN_EDIT"), QStringLiteral("a\r\nb"));
        // CR LF goes in as one line break: two blocks, not three.
        QCOMPARE(d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT")->blockCount(), 2);
        // Use neither reorders nor re-adds, so the list keeps its order.
        QCOMPARE(Entries(d), (QStringList{"a\r\nb", "b", "("}));
    }

    // The entry keeps CR LF; the clipboard gets this platform's LF.
    void copyPutsTheEntryOnTheClipboardAsPlainText()
    {
        DialogDriver d;
        Evaluate(d, QStringLiteral("a\nb"));
        Evaluate(d, QStringLiteral(u"\u00E9+"));
        // The known earlier text shows that the text read next really came from Copy.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        Select(d, 0);
        d.Click("IDC_RECENT_COPY");
        const QString copied = QGuiApplication::clipboard()->text();
        // The stored CR LF becomes a single LF on the clipboard while the entry itself keeps CR
        // LF.
        QCOMPARE(copied, QString::fromUtf16(u"a\nb"));
        QCOMPARE(Entries(d).first(), QString::fromUtf16(u"a\r\nb"));
        // Copy puts plain text only, with no HTML part.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());

        Select(d, 1);
        d.Click("IDC_RECENT_COPY");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(u"\u00E9+"));
    }

    // Answer given to the question and the list expected after it; only Yes removes the selected
    // "a\r\nb".
    void removeAsksAndDeletesOnYesOnly_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("no") << int(IDNO) << QStringList{"x", "a\r\nb", "z"};
        QTest::newRow("yes") << int(IDYES) << QStringList{"x", "z"};
    }

    void removeAsksAndDeletesOnYesOnly()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, entries);
        DialogDriver d;
        Evaluate(d, QStringLiteral("x"));
        Evaluate(d, QStringLiteral("a\nb"));
        Evaluate(d, QStringLiteral("z"));
        Select(d, 1);

        m_answer = answer;
        d.Click("IDC_RECENT_REMOVE");
        // The question quotes the selected entry after a blank line, with its own CR LF kept.
        const Question asked{QStringLiteral("Remove selected expression from the list?\r\n\r\na\r\nb"),
                             QStringLiteral("Remove Expression")};
        QCOMPARE(m_questions, QList<Question>{asked});
        QCOMPARE(Entries(d), entries);
        // After Yes nothing is selected; after No row 1 stays selected.
        QCOMPARE(SelectedRow(d), answer == IDYES ? -1 : 1);

        // With nothing selected, a second press has nothing to ask about.
        if (answer == IDYES) {
            // With nothing selected, the second press neither asks nor removes.
            d.Click("IDC_RECENT_REMOVE");
            QCOMPARE(m_questions.size(), 1);
            QCOMPARE(Entries(d), entries);
        }
    }

    void clearAllAsksAndEmptiesOnYesOnly_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(IDNO);
        QTest::newRow("yes") << int(IDYES);
    }

    // Clear All asks once with its own caption; only Yes empties the list.
    void clearAllAsksAndEmptiesOnYesOnly()
    {
        QFETCH(int, answer);
        DialogDriver d;
        Evaluate(d, QStringLiteral("x"));
        Evaluate(d, QStringLiteral("y"));

        m_answer = answer;
        d.Click("IDC_RECENT_CLEAR_ALL");
        QCOMPARE(m_questions,
                 (QList<Question>{{QStringLiteral("Clear all expressions from the list?"), QStringLiteral("Clear")}}));
        // The four buttons are disabled exactly when the list is empty; QTRY_VERIFY2 polls until
        // that holds or times out.
        const bool cleared = answer == IDYES;
        QCOMPARE(Entries(d), cleared ? QStringList() : (QStringList{"x", "y"}));
        for (const char* button : {"IDC_RECENT_USE", "IDC_RECENT_COPY", "IDC_RECENT_REMOVE", "IDC_RECENT_CLEAR_ALL"})
            QTRY_VERIFY2(d.Enabled(button) != cleared, button);
    }

    // Seeded "x" and "y" with nothing selected: all four buttons are enabled, yet Use, Copy and
    // Remove must leave the pattern box, the clipboard and the list untouched without asking
    // anything.
    void withoutASelectionOnlyClearAllActs()
    {
        SeedProfile(Encoded({"x", "y"}));
        DialogDriver d;
        QCOMPARE(Entries(d), (QStringList{"x", "y"}));
        QCOMPARE(SelectedRow(d), -1);
        for (const char* button : {"IDC_RECENT_USE", "IDC_RECENT_COPY", "IDC_RECENT_REMOVE", "IDC_RECENT_CLEAR_ALL"})
            QTRY_VERIFY2(d.Enabled(button), button);

        d.Type("IDC_PATTERN_EDIT", QStringLiteral("typed"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        d.Click("IDC_RECENT_USE");
        d.Click("IDC_RECENT_COPY");
        d.Click("IDC_RECENT_REMOVE");
        QCOMPARE(d.BoxText("IDC_PATTERN_EDIT"), QStringLiteral("typed"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(Entries(d), (QStringList{"x", "y"}));
    }

    // Typing in the list finds rows as Qt's own type-ahead does on the same
    // shown texts, though the rows here decode their text only when asked.
    void typingInTheListSelectsTheRowStartingSo()
    {
        // "long" plus 600 x's: 604 characters, more than a row displays, so its shown text is
        // shortened.
        const QString longEntry = QStringLiteral("long") + QString(600, QChar(u'x'));
        // Rows 0 to 7: alpha, beta, Gamma one, gamma\r\ntwo, delta, gAMMA three, the long entry,
        // gz.
        SeedProfile(Encoded({"alpha", "beta", "Gamma one", "gamma\r\ntwo", "delta", "gAMMA three", longEntry, "gz"}));
        DialogDriver d;
        auto* list = d.Find<QAbstractItemView>("IDC_RECENT_LIST");
        QCOMPARE(list->model()->rowCount(), 8);
        // Filled with the same shown texts, so both views search identical strings and must land
        // on the same rows.
        QListWidget reference; // the toolkit's own type-ahead, which the list must match
        for (int row = 0; row < list->model()->rowCount(); ++row)
            reference.addItem(Shown(d, row));

        // One typing step: whether to wait out the key-sequence interval, the keys to type, and
        // the row both views must reach.
        struct Step {
            bool pause; // longer than the key-sequence interval before typing
            const char* keys;
            int row;
        };
        // Trace: "ga" matches Gamma one (row 2); "mma t" extends it to "gamma t", matching gAMMA
        // three (row 5); a fresh "g" searches after row 5 and finds gz (row 7), then wraps to rows
        // 2 and 3.
        const Step steps[] = {
            {false, "ga", 2},         // further down, whatever the case
            {false, "mma t", 5},      // the sequence goes on
            {true, "g", 7},           // a new sequence starts after the current row
            {true, "g", 2},           // and wraps
            {true, "g", 3},           // onto a row shown with a line-break mark
            {true, "al", 0},          // wraps to the top
            {true, "x", 0},           // no row starts so: the selection stays
            {true, "lo", 6},          // a row too long to show whole
            {false, "ngxxxxxxxx", 6}, // deep into it
        };
        for (const Step& step : steps) {
            // Waiting past keyboardInputInterval makes the next keys start a new search instead of
            // extending the old one.
            if (step.pause)
                QTest::qWait(QApplication::keyboardInputInterval() + 100);
            QTest::keyClicks(list, QString::fromLatin1(step.keys));
            QTest::keyClicks(&reference, QString::fromLatin1(step.keys));
            // The current row, the reference's row and the selected row must all agree with the
            // expected row.
            QCOMPARE(list->currentIndex().row(), step.row);
            QCOMPARE(reference.currentRow(), step.row);
            QCOMPARE(SelectedRow(d), step.row);
        }
    }

    // Which button to press and the text and caption its real question must show.
    void realQuestionOffersYesAndNoWithYesTheDefault_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("remove") << QByteArray("IDC_RECENT_REMOVE")
                                << QStringLiteral("Remove selected expression from the list?\r\n\r\nx")
                                << QStringLiteral("Remove Expression");
        QTest::newRow("clear all") << QByteArray("IDC_RECENT_CLEAR_ALL")
                                   << QStringLiteral("Clear all expressions from the list?") << QStringLiteral("Clear");
    }

    void realQuestionOffersYesAndNoWithYesTheDefault()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        // No answerer here, so a real QMessageBox opens and runs its own event loop inside the
        // click.
        MessageBoxSeam::SetAnswerer({});
        DialogDriver d;
        Evaluate(d, QStringLiteral("x"));
        Select(d, 0);

        struct Seen {
            QString title, text;
            QMessageBox::StandardButtons buttons;
            bool yesIsDefault = false;
            QMessageBox::Icon icon = QMessageBox::Warning;
        };
        // Filled in by the timer while the box is up; stays empty if no box ever appeared.
        std::optional<Seen> seen;
        // The click below does not return until the box closes, so only a timer firing inside the
        // box's event loop can inspect and answer it.
        QTimer poll;
        poll.setInterval(10);
        // Checks every 10 ms for an active modal QMessageBox and records its title, text, buttons,
        // default and icon.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopping first keeps the box from being seen and clicked twice.
            poll.stop();
            seen = Seen{box->windowTitle(), box->text(), box->standardButtons(),
                        box->defaultButton() == box->button(QMessageBox::Yes), box->icon()};
            // Answering No leaves the list as it was, which the last check confirms.
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        poll.start();
        d.Click(button.constData());
        poll.stop();

        QVERIFY(seen);
        QCOMPARE(seen->title, caption);
        QCOMPARE(seen->text, text);
        QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(seen->yesIsDefault);
        // The question carries no icon.
        QCOMPARE(seen->icon, QMessageBox::NoIcon);
        QCOMPARE(Entries(d), QStringList{"x"});
    }

    // Rows come from AddExitWayRows, each naming one way of leaving the dialog.
    void everyWayOutKeepsTheList_data() { AddExitWayRows(); }

    void everyWayOutKeepsTheList()
    {
        // The first dialog lives only inside the block, so it has left and saved before the second
        // one opens.
        QFETCH(ExitWay, way);
        {
            DialogDriver first;
            Evaluate(first, QStringLiteral("x"));
            Evaluate(first, QStringLiteral("a\nb"));
            Evaluate(first, QStringLiteral("y"));
            Leave(first, way);
        }
        DialogDriver second;
        QCOMPARE(Entries(second), (QStringList{"x", "a\r\nb", "y"}));

        // Written whole through a temporary file: nothing else is left beside it but the lock, which stays.
        const QString name = QFileInfo(ProfileFile()).fileName();
        // Only the profile and its lock file remain, so no temporary file was left beside the
        // profile after saving.
        QCOMPARE(QDir(m_dir->path() + QStringLiteral("/Glyphwick")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{name, name + QStringLiteral(".lock")}));
        QSettings stored(ProfileFile(), QSettings::IniFormat);
        QCOMPARE(stored.status(), QSettings::NoError);
        // Each entry ends in LF and an entry's CR LF is stored as a lone CR.
        QCOMPARE(stored.value(kRecentKey).toString(), QStringLiteral("x\na\rb\ny\n"));
    }

    // A nearly full disk: the save fails, and the profile stays as it was.
    void aFullDiskKeepsThePreviousProfile()
    {
        // Mounting a tmpfs needs root; other users skip the test.
        if (::geteuid() != 0)
            QSKIP("needs root to mount a 64 KiB tmpfs; the core's file-size limit test covers short writes");
        const QString small = m_dir->filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(small));
        if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a tmpfs here");
        m_mounted = small;
        // Points user-scope native settings at the tmpfs, and m_profileFolder makes ProfileFile
        // follow them there.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, small);
        m_profileFolder = small;
        QStringList entries;
        // 2500 entries of 13 characters each, "pattern-00000" to "pattern-02499": about 35000
        // bytes encoded, under the 64 KiB limit but above the 30000 checked below.
        for (int i = 0; i < 2500; ++i)
            entries << QStringLiteral("pattern-%1").arg(i, 5, 10, QChar(u'0'));
        // Written by hand as INI text, with the encoded LFs escaped as \n.
        WriteProfile("[AppData]\nRecentExpressions=" + Encoded(entries).replace(QChar(u'\n'), "\\n").toUtf8() + "\n");
        QFile file(ProfileFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Over 30000 bytes already, so the existing file plus a rewrite carrying the
        // 20000-character subject cannot both fit in 64 KiB.
        QVERIFY(before.size() > 30000);

        // Captured until Text is called, which happens after the dialog has left and tried to
        // save.
        StderrCapture errors;
        {
            DialogDriver d;
            QCOMPARE(Entries(d).size(), 2500);
            // Pasted: the session makes the profile bigger still.
            QGuiApplication::clipboard()->setText(QString(20000, QChar(u's')));
            // The subject is pasted with Ctrl+V, which puts all 20000 characters into the box.
            auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
            subject->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(subject, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(subject->toPlainText().size(), 20000);
            Evaluate(d, QStringLiteral("added"));
            Leave(d, ExitWay::CloseBox);
        }
        // The failed save is reported on standard error with "not saved".
        QVERIFY2(errors.Text().contains(QStringLiteral("not saved")), qPrintable(errors.Text()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte the profile is what it was before the session.
        QCOMPARE(file.readAll(), before);
        // Two files: the profile and its lock, with no partial temporary file left over.
        QCOMPARE(QDir(QFileInfo(ProfileFile()).path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // and the lock
    }

    // A 40 MB entry (big enough to be read in place) opens at once, shows
    // its start, and keeps every character for Use, Copy and the profile,
    // which gets its bytes back as they were.
    void aHugeEntryIsShownShortenedAndKeptWhole()
    {
        // 40 million 'h' characters in the middle entry.
        const qsizetype huge = 40'000'000;
        // A long entry of characters outside the basic plane: the shortening
        // must not split one.
        QString wide = QStringLiteral("a");
        // "a" plus 999 U+1F600: 1999 UTF-16 units, each emoji a surrogate pair.
        for (int i = 0; i < 999; ++i)
            wide += QStringLiteral(u"\U0001F600");
        // Three entries in INI escaping: wide, the huge run of h's, and "last".
        const QByteArray value = "RecentExpressions=" + wide.toUtf8() + "\\n" + QByteArray(huge, 'h') + "\\nlast\\n";
        WriteProfile("[AppData]\n" + value + "\n");
        {
            DialogDriver d;
            auto* list = d.Find<QAbstractItemView>("IDC_RECENT_LIST");
            QCOMPARE(list->model()->rowCount(), 3);
            const QString shown = Shown(d, 1);
            // 500 characters plus the ellipsis.
            QCOMPARE(shown.size(), 501);
            QVERIFY(shown.endsWith(QChar(u'\u2026')));
            // Cutting at 500 units would split the 250th emoji, so the shown text stops at 499:
            // "a" and 249 whole emoji, then the ellipsis.
            QCOMPARE(Shown(d, 0), wide.left(499) + QChar(u'\u2026'));
            QCOMPARE(Shown(d, 2), QStringLiteral("last"));
            list->scrollToBottom();
            // Grabbing makes the view lay out and paint the rows in sight.
            list->viewport()->grab(); // lays out and paints what shows

            Select(d, 1);
            d.Click("IDC_RECENT_COPY");
            const QString copied = QGuiApplication::clipboard()->text();
            // Copy gives the whole entry, not the shortened shown text.
            QCOMPARE(copied.size(), huge);
            QCOMPARE(copied.count(QChar(u'h')), huge);
            // The 40 MB text is cleared from the clipboard before the next steps.
            QGuiApplication::clipboard()->clear();
            Select(d, 0);
            d.Click("IDC_RECENT_USE");
            // Use restores every character of wide, surrogate pairs included.
            QCOMPARE(d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT")->toPlainText(), wide);

            Evaluate(d, QStringLiteral("added"));
            Leave(d, ExitWay::CloseBox);
        }
        QFile file(ProfileFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The original value appears unchanged, followed by the new entry, its LF and the line
        // end.
        QVERIFY(file.readAll().contains(value + "added\\n\n"));
        file.close();

        DialogDriver reopened;
        const QStringList entries = Entries(reopened);
        // wide, the huge entry, "last" and "added".
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0], wide);
        QCOMPARE(entries[1].size(), huge);
        QCOMPARE(entries[1].count(QChar(u'h')), huge);
        QCOMPARE(entries.last(), QStringLiteral("added"));
    }

    // A lock that can never be taken: closing gives up after a while, says so, and writes nothing.
    void aLockFolderDoesNotKeepTheDialogOpen()
    {
        // One entry, "x", seeded.
        SeedProfile(Encoded({"x"}));
        // A folder at the lock path cannot be taken as the lock, so the save keeps failing to
        // lock.
        QVERIFY(QDir().mkpath(ProfileFile() + QStringLiteral(".lock")));
        StderrCapture errors;
        DialogDriver d;
        Evaluate(d, QStringLiteral("y"));
        QElapsedTimer clock;
        clock.start();
        Leave(d, ExitWay::Escape);
        // Leaving gives up on the lock within 30 seconds.
        QVERIFY(clock.elapsed() < 30000);
        QVERIFY2(errors.Text().contains(QStringLiteral("lock")), qPrintable(errors.Text()));
        QSettings stored(ProfileFile(), QSettings::IniFormat);
        // Nothing was written: the profile still holds only "x".
        QCOMPARE(stored.value(kRecentKey).toString(), QStringLiteral("x\n"));
    }

    // SIGTERM with the Clear All question up: the question counts as No, the
    // list is saved as it stands, and the dialog ends.
    void aSignalAnswersTheQuestionNoAndEnds()
    {
        // A real Clear All box is needed for the signal to arrive while it is up.
        MessageBoxSeam::SetAnswerer({});
        DialogDriver d;
        // Hooks the dialog to the closing signals through CloseOnSignals.
        CloseOnSignals(d.dialog());
        Evaluate(d, QStringLiteral("x"));
        Evaluate(d, QStringLiteral("y"));

        // Set once SIGTERM has been sent, so the signal goes out only once.
        bool signalled = false;
        QTimer poll;
        poll.setInterval(20);
        QElapsedTimer clock;
        clock.start();
        // On the first sight of the box, SIGTERM goes to this process; if the box is still up
        // after 5 seconds, Yes is clicked, which would empty the list and fail the checks below.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && !signalled) {
                signalled = true;
                ::kill(::getpid(), SIGTERM);
            } else if (box && clock.elapsed() > 5000) {
                // The question outlived the signal; a user then answers Yes.
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            }
        });
        poll.start();
        // Returns only once the box is gone, answered by the signal or by the fallback click.
        d.Click("IDC_RECENT_CLEAR_ALL");
        poll.stop();

        QVERIFY(signalled);
        // Under 5 seconds, so the fallback Yes never ran.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!d.dialog().isVisible());
        // The question counted as No: both entries remain and were saved as "x\ny\n".
        QCOMPARE(Entries(d), (QStringList{"x", "y"}));
        QSettings stored(ProfileFile(), QSettings::IniFormat);
        QCOMPARE(stored.value(kRecentKey).toString(), QStringLiteral("x\ny\n"));
    }

    void aSymlinkedProfile_data()
    {
        // Whether the profile symlink points at a FIFO or at a regular file.
        QTest::addColumn<bool>("toFifo");
        QTest::newRow("to a file") << false;
        QTest::newRow("to a FIFO") << true;
    }

    // Written through to a regular file; a FIFO is neither read nor replaced.
    void aSymlinkedProfile()
    {
        QFETCH(bool, toFifo);
        const QString target = m_dir->filePath(QStringLiteral("elsewhere"));
        if (toFifo) {
            // Made readable and writable by the owner only.
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else {
            // The regular target starts with the one entry "s".
            QSettings seed(target, QSettings::IniFormat);
            seed.setValue(kRecentKey, QStringLiteral("s\n"));
        }
        QVERIFY(QDir().mkpath(QFileInfo(ProfileFile()).path()));
        // The profile path is a symlink to the target.
        QVERIFY(QFile::link(target, ProfileFile()));

        StderrCapture errors;
        {
            DialogDriver d;
            QCOMPARE(Entries(d), toFifo ? QStringList() : QStringList{"s"});
            Evaluate(d, QStringLiteral("added"));
            Leave(d, ExitWay::CloseBox);
        }
        // The link was written through, not replaced by a new regular file.
        QVERIFY(QFileInfo(ProfileFile()).isSymLink());
        if (toFifo) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
            // The FIFO is still a FIFO, and the reason is given on standard error.
            QVERIFY(S_ISFIFO(st.st_mode));
            QVERIFY2(errors.Text().contains(QStringLiteral("not a regular file")), qPrintable(errors.Text()));
        } else {
            QSettings stored(target, QSettings::IniFormat);
            QCOMPARE(stored.value(kRecentKey).toString(), QStringLiteral("s\nadded\n"));
        }
    }

    // Stored by the earlier rule, a NUL ended the list on load; now the entry
    // and every later one come back, and survive the next save.
    void aNulInsideAnEntryLosesNothing()
    {
        // Five characters, with a NUL at index 2.
        const QString withNul = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd");
        // Encoded by the program's current encoder; the entries after the NUL must come back too.
        SeedProfile(Encoded({"first", withNul, "after", "last"}));
        {
            DialogDriver d;
            QCOMPARE(Entries(d), (QStringList{"first", withNul, "after", "last"}));
            Leave(d, ExitWay::CloseBox);
        }
        DialogDriver reopened;
        QCOMPARE(Entries(reopened), (QStringList{"first", withNul, "after", "last"}));
    }

    void awkwardEntriesSurviveAReload_data()
    {
        QTest::addColumn<QString>("entry");
        // Entries with line breaks, escapes, INI punctuation, a leading @, outer spaces and
        // non-ASCII, including a surrogate pair.
        QTest::newRow("several lines") << QStringLiteral("(a|b)\r\n\\d+\r\n[x]");
        QTest::newRow("trailing line break") << QStringLiteral("a\r\n");
        QTest::newRow("escape sequences") << QStringLiteral(R"(\n\r\t\\"x")");
        QTest::newRow("ini punctuation") << QStringLiteral("[s] k=v; #c, d");
        QTest::newRow("leading at sign") << QStringLiteral("@Variant(x)");
        QTest::newRow("outer spaces") << QStringLiteral("  a  ");
        QTest::newRow("non-ascii") << QStringLiteral(u"\u00C6r\u00F8 \u03A3.*\u03C2 \u4E2D \U0001F600+");
    }

    void awkwardEntriesSurviveAReload()
    {
        QFETCH(QString, entry);
        const QStringList entries{QStringLiteral("first"), entry, QStringLiteral("last")};
        {
            DialogDriver first;
            for (const QString& e : entries)
                Evaluate(first, QString(e).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QCOMPARE(Entries(first), entries);
            Leave(first, ExitWay::CloseBox);
        }
        DialogDriver second;
        QCOMPARE(Entries(second), entries);
    }

    void twoCopiesKeepEachOthersWork_data()
    {
        QTest::addColumn<bool>("firstClosesFirst");
        QTest::addColumn<bool>("firstRemoves");
        QTest::addColumn<QStringList>("stored");
        // Both copies open on "s" and "t"; a adds "a1", b adds "b1" and "b2"; the entries appear
        // in the order their copies closed, e.g. b first gives s, t, b1, b2, a1.
        QTest::newRow("first, then second") << true << false << QStringList{"s", "t", "a1", "b1", "b2"};
        QTest::newRow("second, then first") << false << false << QStringList{"s", "t", "b1", "b2", "a1"};
        QTest::newRow("first removes, closes first") << true << true << QStringList{"t", "a1", "b1", "b2"};
        QTest::newRow("first removes, closes last") << false << true << QStringList{"t", "b1", "b2", "a1"};
    }

    void twoCopiesKeepEachOthersWork()
    {
        QFETCH(bool, firstClosesFirst);
        QFETCH(bool, firstRemoves);
        QFETCH(QStringList, stored);
        SeedProfile(Encoded({"s", "t"}));
        // Both copies load the profile before either has added anything.
        DialogDriver a;
        DialogDriver b;
        Evaluate(a, QStringLiteral("a1"));
        Evaluate(b, QStringLiteral("b1"));
        Evaluate(b, QStringLiteral("b2"));
        // a removes "s" (row 0); the removal holds whichever copy closes last.
        if (firstRemoves) {
            Select(a, 0);
            m_answer = IDYES;
            a.Click("IDC_RECENT_REMOVE");
        }
        // The later close must keep what the earlier one saved.
        Leave(firstClosesFirst ? a : b, ExitWay::CloseBox);
        Leave(firstClosesFirst ? b : a, ExitWay::CloseBox);

        DialogDriver reopened;
        QCOMPARE(Entries(reopened), stored);
    }

    // A copy that changed nothing wipes nothing another copy added.
    void anIdleCopyKeepsTheOthersEntries()
    {
        // The profile starts with "s".
        SeedProfile(Encoded({"s"}));
        // Opened before the busy copy saves and left untouched until after it.
        DialogDriver idle;
        {
            DialogDriver busy;
            Evaluate(busy, QStringLiteral("fromB"));
            Leave(busy, ExitWay::Escape);
        }
        Leave(idle, ExitWay::CloseBox);
        DialogDriver reopened;
        // The idle copy's close kept "fromB".
        QCOMPARE(Entries(reopened), (QStringList{"s", "fromB"}));
    }

    void opensWhateverTheProfileHolds_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<std::optional<QStringList>>("entries");
        // No value: a row whose list is not compared, only that the dialog opens and saves.
        const std::optional<QStringList> any;
        // 64 KiB of bytes from a fixed seed, the same on every run.
        QByteArray junk(64 * 1024, '\0');
        QRandomGenerator random(20240611);
        for (char& c : junk)
            c = char(random.bounded(256));

        // Nothing is written for the missing row; the dialog opens with an empty list.
        QTest::newRow("missing") << std::optional<QByteArray>() << std::optional(QStringList{});
        QTest::newRow("empty") << std::optional(QByteArray()) << std::optional(QStringList{});
        QTest::newRow("random bytes") << std::optional(junk) << any;
        // Unquoted with a comma, QSettings reads this value as a list, not a string.
        QTest::newRow("value read as a list")
            << std::optional(QByteArray("[AppData]\nRecentExpressions=a, b\n")) << any;
        // An @Variant value that QSettings reads back as a non-string value.
        QTest::newRow("value read as a number")
            << std::optional(QByteArray("[AppData]\nRecentExpressions=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")) << any;
        // Junk lines and a broken section header come before the good section; the stored lone CR
        // comes back as CR LF.
        QTest::newRow("good value after junk lines")
            << std::optional(QByteArray("\x01\x02 ]]]\n=\n[AppData\n[AppData]\nRecentExpressions=x\\ny\\rz\\n\n"))
            << std::optional(QStringList{"x", "y\r\nz"});
        // The last entry counts even without its terminating LF.
        QTest::newRow("no line break at the end")
            << std::optional(QByteArray("[AppData]\nRecentExpressions=x\\ny")) << std::optional(QStringList{"x", "y"});
    }

    void opensWhateverTheProfileHolds()
    {
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(std::optional<QStringList>, entries);
        // An empty optional means no file is written.
        if (file)
            WriteProfile(*file);
        {
            DialogDriver d;
            QVERIFY(d.dialog().isVisible());
            if (entries)
                QCOMPARE(Entries(d), *entries);
            // The list must take a new entry whatever it loaded.
            Evaluate(d, QStringLiteral("added"));
            QCOMPARE(Entries(d).last(), QStringLiteral("added"));
            Leave(d, ExitWay::CloseBox);
        }
        // Whatever was there, the profile now holds the list the dialog ended with.
        QSettings stored(ProfileFile(), QSettings::IniFormat);
        QCOMPARE(stored.status(), QSettings::NoError);
        // The saved value is a string, whatever type was stored before.
        QCOMPARE(stored.value(kRecentKey).typeId(), int(QMetaType::QString));
        QCOMPARE(Decoded(stored.value(kRecentKey).toString()).last(), QStringLiteral("added"));
    }

    void opensAHugeProfile()
    {
        // 20 000 entries of a thousand characters: about 20 MB.
        QStringList entries;
        // Each entry is its number padded on the left with x to 1000 characters.
        for (int i = 0; i < 20000; ++i)
            entries << QString::number(i).rightJustified(1000, QChar(u'x'));
        // The seeded file exceeds 20 MB.
        SeedProfile(Encoded(entries));
        QVERIFY(QFileInfo(ProfileFile()).size() > 20'000'000);
        {
            DialogDriver d;
            QCOMPARE(Entries(d), entries);
            Evaluate(d, QStringLiteral("added"));
            Leave(d, ExitWay::CloseBox);
        }
        entries << QStringLiteral("added");
        QSettings stored(ProfileFile(), QSettings::IniFormat);
        QCOMPARE(Decoded(stored.value(kRecentKey).toString()), entries);
    }

    void opensAnUnreadableProfile()
    {
        // Root can read the file anyway, so it is skipped.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        // Written directly: seeded through QSettings, this process would still hold it.
        WriteProfile("[AppData]\nRecentExpressions=x\\n\n");
        // No permissions at all, so the program cannot read the file.
        QVERIFY(QFile::setPermissions(ProfileFile(), QFileDevice::Permissions()));
        DialogDriver d;
        QVERIFY(d.dialog().isVisible());
        // An unreadable profile opens as an empty list.
        QCOMPARE(Entries(d), QStringList{});
        Evaluate(d, QStringLiteral("added"));
        Leave(d, ExitWay::CloseBox);
    }

    // Uses the same exit-way rows.
    void unwritableProfileDoesNotKeepTheDialogOpen_data() { everyWayOutKeepsTheList_data(); }

    void unwritableProfileDoesNotKeepTheDialogOpen()
    {
        QFETCH(ExitWay, way);
        // Every save fails because the profile folder would have to be inside a plain file.
        const QString blocker = BlockProfileFolder();

        DialogDriver d;
        Evaluate(d, QStringLiteral("x"));
        Leave(d, way);
        // Leaving did not replace or remove the blocking file.
        QVERIFY(QFileInfo(blocker).isFile());
    }

    // A failed save is said where the user looks: the status bar while the
    // window stays, a notice as it closes, and no notice once nobody may be
    // there to answer it (a signal, logout).
    void aFailedSaveIsSaidInTheWindow()
    {
        // Every save here fails.
        BlockProfileFolder();
        StderrCapture errors;
        {
            DialogDriver d;
            // A save while the window stays shows in the status bar and asks nothing.
            d.dialog().SaveProfile();
            const QString summary = d.Text("statusSummary");
            QVERIFY2(summary.startsWith(QStringLiteral("Recent expressions and session not saved: ")),
                     qPrintable(summary));
            QVERIFY(m_questions.isEmpty());
            Leave(d, ExitWay::CloseBox);
            QVERIFY(!d.dialog().isVisible());
            // Closing brings one notice with its own caption.
            QCOMPARE(m_questions.size(), 1);
            QCOMPARE(m_questions[0].caption, QStringLiteral("Glyphwick"));
            QVERIFY2(m_questions[0].text.contains(QStringLiteral("could not be saved")),
                     qPrintable(m_questions[0].text));
        }
        {
            DialogDriver d;
            // Once unattended, closing shows no notice: the count stays at one.
            d.dialog().SetUnattended();
            Leave(d, ExitWay::Escape);
            QVERIFY(!d.dialog().isVisible());
            QCOMPARE(m_questions.size(), 1);
        }
        // At least three "not saved" reports: the explicit save and the two closes.
        QVERIFY(errors.Text().count(QStringLiteral("not saved")) >= 3);
    }

    void programSavesTheListWhenSignalled_data()
    {
        // Signal to send, whether the profile can be written, and whether a folder holds the lock.
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("lockFolder");
        // Each closing signal must save before the program ends.
        QTest::newRow("SIGTERM") << SIGTERM << true << false;
        QTest::newRow("SIGINT") << SIGINT << true << false;
        QTest::newRow("SIGHUP") << SIGHUP << true << false;
        // Not writable: the program must still end normally.
        QTest::newRow("SIGTERM, profile not writable") << SIGTERM << false << false;
        // The save gives up on the lock after a while; the program still ends.
        QTest::newRow("SIGTERM, lock held by a folder") << SIGTERM << true << true;
    }

    void programSavesTheListWhenSignalled()
    {
        QFETCH(int, signal);
        QFETCH(bool, writable);
        QFETCH(bool, lockFolder);
        // Given to the child as XDG_CONFIG_HOME, so its profile lands here.
        const QString configHome = m_dir->filePath(QStringLiteral("config"));
        const QString profile = configHome + QStringLiteral("/Glyphwick/glyphwick.conf");
        if (writable) {
            // Stored without the last line feed, so that saving it back shows.
            QSettings seed(profile, QSettings::IniFormat);
            // No final LF, so a saved-back value shows the gained LF.
            seed.setValue(kRecentKey, QStringLiteral("x\ny\rz"));
            seed.sync();
            QCOMPARE(seed.status(), QSettings::NoError);
            if (lockFolder)
                QVERIFY(QDir().mkpath(profile + QStringLiteral(".lock")));
        } else {
            // A plain file where the config folder should be makes the folder impossible to
            // create.
            QFile file(configHome);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        program.setProcessEnvironment(env);
        // The child's standard error shows in this test's output.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(GLYPHWICK_EXECUTABLE), QStringList{});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

        // Signalled before it handles the signals, it would just die.
        QTRY_VERIFY2_WITH_TIMEOUT((HandledSignals(program.processId()) & kClosingSignals) == kClosingSignals,
                                  "the program never took over the signals", 10000);
        // Sent only after all of kClosingSignals are handled, as checked above; an earlier signal
        // would just kill the child.
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 0 even when the save fails.
        QCOMPARE(program.exitCode(), 0);

        if (writable) {
            QSettings stored(profile, QSettings::IniFormat);
            // With the lock held by a folder nothing is written, so the value lacks the final LF.
            QCOMPARE(stored.value(kRecentKey).toString(),
                     lockFolder ? QStringLiteral("x\ny\rz") : QStringLiteral("x\ny\rz\n"));
        }
    }

    // The X server going away ends the program inside the toolkit; the list
    // is saved on that way out too. A private X server, killed.
    void programSavesTheListWhenTheXServerGoes()
    {
        // Skipped when Xvfb is missing.
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed");
        const QString configHome = m_dir->filePath(QStringLiteral("config"));
        const QString profile = configHome + QStringLiteral("/Glyphwick/glyphwick.conf");
        {
            QSettings seed(profile, QSettings::IniFormat);
            seed.setValue(kRecentKey, QStringLiteral("x\ny\rz")); // saved back, it gains its last line feed
        }
        QProcess server;
        // -displayfd 1 makes Xvfb print its display number on standard output.
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted());
        // Waits for that line, up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 10000);
        // A display name such as ":1" from the printed number.
        const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine()).trimmed();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(GLYPHWICK_EXECUTABLE), QStringList{});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        // Handling the closing signals is taken as the sign the child has started.
        QTRY_VERIFY2_WITH_TIMEOUT((HandledSignals(program.processId()) & kClosingSignals) == kClosingSignals,
                                  "the program never started", 10000);
        // Gives the child 500 ms to show its window before its X server goes.
        QTest::qWait(500); // its window up
        // Killing the server ends the child inside the toolkit.
        server.kill();
        server.waitForFinished();
        QVERIFY(program.waitForFinished(10000));
        QSettings stored(profile, QSettings::IniFormat);
        // The save happened on that exit too: the final LF appears.
        QCOMPARE(stored.value(kRecentKey).toString(), QStringLiteral("x\ny\rz\n"));
    }

    // A signal ends every secondary window, modal or not, and any that
    // shows afterwards; the program then ends as ever.
    void aSignalEndsEverySecondaryWindow_data()
    {
        // Which secondary window is up when SIGTERM arrives.
        QTest::addColumn<QString>("window");
        QTest::newRow("Go to Match") << QStringLiteral("goToMatchDialog");
        QTest::newRow("About") << QStringLiteral("about");
        QTest::newRow("Replace") << QStringLiteral("replaceWindow");
        QTest::newRow("a file dialog") << QStringLiteral("fileDialog");
        QTest::newRow("a menu") << QStringLiteral("menu");
        // A modal dialog opened 300 ms in, after the signal sent at 100 ms.
        QTest::newRow("a window shown after the signal") << QStringLiteral("later");
    }

    void aSignalEndsEverySecondaryWindow()
    {
        // Selects which window the branches below open.
        QFETCH(QString, window);
        MessageBoxSeam::SetAnswerer({});
        DialogDriver d;
        CloseOnSignals(d.dialog());
        // "s" on the subject "s" gives a match for Go to Match.
        Evaluate(d, QStringLiteral("s")); // a match, for Go to Match
        QString shown;                    // the class of the window up when the signal came
        QElapsedTimer clock;
        clock.start();
        // Modal ones run their own loop: the signal comes from within it.
        QTimer::singleShot(100, this, [&] {
            // Records the class of any visible window other than the dialog, then signals this
            // process from inside the running loop.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &d.dialog() && w->isVisible())
                    shown = QString::fromLatin1(w->metaObject()->className());
            ::kill(::getpid(), SIGTERM);
        });
        // A window the signal left open fails the test rather than hang it.
        QTimer::singleShot(15000, this, [&] {
            // At 15 s, still-visible windows are rejected or closed, so the test fails instead of
            // hanging.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &d.dialog() && w->isVisible())
                    qobject_cast<QDialog*>(w) ? qobject_cast<QDialog*>(w)->reject() : void(w->close());
        });
        // The exec'd windows block here until something ends them.
        if (window == QStringLiteral("goToMatchDialog")) {
            d.dialog().OnEvaluateGoToMatch();
        } else if (window == QStringLiteral("about")) {
            d.dialog().OnHelpAbout();
        } else if (window == QStringLiteral("replaceWindow")) {
            d.dialog().OnToolsReplace();
        } else if (window == QStringLiteral("fileDialog")) {
            QFileDialog files(&d.dialog());
            files.setOption(QFileDialog::DontUseNativeDialog);
            files.exec();
        } else if (window == QStringLiteral("menu")) {
            QMenu menu(&d.dialog());
            menu.addAction(QStringLiteral("entry"));
            menu.exec(d.dialog().geometry().center());
        } else {
            // Opens a modal dialog after the signal; it must end as soon as it shows.
            QTimer::singleShot(300, this, [&] {
                QDialog later(&d.dialog());
                later.exec();
            });
        }
        // The dialog must hide within 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!d.dialog().isVisible(), 10000);
        // Waits long enough for the 300 ms window to have shown and been ended.
        if (window == QStringLiteral("later"))
            QTest::qWait(600);
        d.Idle();
        // Under 10 seconds, so the 15 s fallback did nothing.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // A secondary window really was up when the signal came.
        if (window != QStringLiteral("later"))
            QVERIFY(!shown.isEmpty());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + " " + w->metaObject()->className()));
        QSettings stored(ProfileFile(), QSettings::IniFormat);
        // The list as it stood, "s" and its LF, was saved.
        QCOMPARE(stored.value(kRecentKey).toString(), QStringLiteral("s\n"));
    }

private:
    // The profile's folder would have to be made inside a plain file: every save fails.
    QString BlockProfileFolder() const
    {
        // A plain file inside the test's profile directory.
        QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(blocker));
        file.close();
        // Settings now point at a plain file, so any profile folder under it cannot be made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
        return blocker;
    }

    // Path of the profile file: the folder, the organization folder, then the application name
    // with ".conf".
    QString ProfileFile() const
    {
        // m_profileFolder wins when set, as for the tmpfs.
        return (m_profileFolder.isEmpty() ? m_dir->path() : m_profileFolder) + QStringLiteral("/Glyphwick/") +
               QCoreApplication::applicationName() + QStringLiteral(".conf");
    }

    // Writes the encoded list through QSettings in INI format, with the sync and status check
    // making sure it is on disk before a dialog opens.
    void SeedProfile(const QString& stored)
    {
        QSettings settings(ProfileFile(), QSettings::IniFormat);
        settings.setValue(kRecentKey, stored);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    // Writes raw bytes, making the folder first, for content QSettings would not produce.
    void WriteProfile(const QByteArray& bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(ProfileFile()).path()));
        QFile file(ProfileFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // All bytes must be written.
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // The profile directory of the current test, replaced in init.
    std::unique_ptr<TemporaryProfile> m_dir;
    QString m_profileFolder; // when not m_dir
    // Tmpfs mount point to detach in cleanup; empty when none.
    QString m_mounted;
    // Every question the answerer received, in order.
    QList<Question> m_questions;
    // Returned for every question until a test changes it.
    int m_answer = IDNO;
};

// Creates the application object and runs every test slot.
QTEST_MAIN(RecentDialogTest)
#include "RecentDialogTest.moc"
