/*
 * Drives the main dialog through DialogDriver to test the all-matches window: its table of matches
 * and groups, how it follows the main window and answers clicks, how its place survives a restart,
 * and its JSON and CSV exports. Small helpers find the table by object name, read cells and the
 * single selected row, fire a command only after checking that it is enabled, and point the file
 * chooser at a path in a temporary folder. m_profile and m_files are shared by all test functions,
 * and initTestCase checks both before any test runs. The JSON export is held to the command-line
 * tool's own output once the timing and stack figures are zeroed.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "files/FileChooser.h"
#include "matches/MatchesWindow.h"
#include "ui/Resource.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

class MatchesDialogTest : public QObject {
    Q_OBJECT

    TemporaryProfile m_profile;
    // Folder that the export tests write into; ExportTo builds each file's path inside it.
    QTemporaryDir m_files;

    // Fires the action registered under id, then calls Idle so the caller sees the command's
    // effects. QVERIFY here returns from this helper only: the calling test records the failure
    // but goes on running.
    static void Command(DialogDriver& d, int id)
    {
        QAction* action = d.Entry(id);
        QVERIFY(action->isEnabled());
        action->trigger();
        d.Idle();
    }

    // Yields null while no window named allMatchesWindow exists, so callers check for null before
    // use. The restart test relies on this to tell a window never made from one that is hidden.
    static QTableView* Table(DialogDriver& d)
    {
        auto* window = d.dialog().findChild<QWidget*>(QStringLiteral("allMatchesWindow"));
        return window ? window->findChild<QTableView*>(QStringLiteral("allMatchesTable")) : nullptr;
    }

    // Reads the display text through the model. An index outside the model is invalid, and its
    // data converts to an empty string rather than failing.
    static QString Cell(QTableView* table, int row, int column)
    {
        return table->model()->index(row, column).data().toString();
    }

    // Gives -1 both when no row and when several rows are selected, so a comparison with any row
    // number fails in either case.
    static int SelectedRow(QTableView* table)
    {
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }

    // The export as the tool writes it, the time it took left out.
    // The clock and the stack are measured anew by every run.
    static QByteArray WithoutTime(const QByteArray& json)
    {
        // The elapsedMs pattern takes digits, a point, e, + and -, so a value such as 1.5e-3 is
        // replaced whole. Both sides are rewritten, and everything else must match byte for byte.
        return QString::fromUtf8(json)
            .replace(QRegularExpression(QStringLiteral("\"elapsedMs\":[0-9.e+-]+")), QStringLiteral("\"elapsedMs\":0"))
            .replace(QRegularExpression(QStringLiteral("\"stackBytes\":[0-9]+")), QStringLiteral("\"stackBytes\":0"))
            .toUtf8();
    }

    // The seam answers only save requests, with the file path and the filter at index 1 for JSON
    // or index 0 otherwise. Gives the written file's text, or an empty string if no file was
    // written.
    QString ExportTo(DialogDriver& d, const QString& name, bool json)
    {
        const QString path = m_files.filePath(name);
        FileChooserSeam::Set([path, json](bool save, const QString&, const QString& filters) {
            const QStringList offered = filters.split(QStringLiteral(";;"));
            // QStringList::value returns an empty string when fewer filters are offered, instead
            // of indexing out of range.
            return save ? FileChoice{path, offered.value(json ? 1 : 0)} : FileChoice{};
        });
        Command(d, ID_FILE_EXPORT_RESULTS);
        // Reached even when Command fails its check and returns early, so later tests always get
        // the normal chooser back.
        FileChooserSeam::Set({});
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    // Runs once before every other test function, so a missing profile or folder stops the run at
    // the start.
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        QVERIFY(m_files.isValid());
    }

    void tableShowsEveryMatchAndFollowsTheMainWindow()
    {
        DialogDriver d;
        // Three matches: a at 0, b at 2, a at 5. Columns are 4 fixed plus 3 per group, and two
        // groups give 10.
        d.Search(QStringLiteral("(a)|(b)"), QStringLiteral("a b\nxa"));
        // Ctrl+L on the focused widget should open the window; the checks below fail if it does
        // not.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        d.Idle();
        QTableView* table = Table(d);
        QVERIFY(table);
        QVERIFY(table->window()->isVisible());
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->model()->columnCount(), 4 + 2 * 3);
        // Column 4 is group 1's index, 6 its text and 9 group 2's text. In row 1 group 1 took no
        // part, so its index and length cells are empty and its text reads "not matched"; group 2
        // has index 2 and length 1. Row 2 starts at 5 because "a b\n" is four characters.
        const struct {
            int row, column;
            const char* text;
        } cells[] = {
            {0, 0, "1"},           {0, 1, "0"}, {0, 3, "a"}, {0, 4, "0"}, {0, 6, "a"}, {0, 9, "not matched"},
            {1, 3, "b"},           {1, 4, ""},  {1, 5, ""},  {1, 7, "2"}, {1, 8, "1"}, {1, 9, "b"},
            {1, 6, "not matched"}, {2, 1, "5"}, // the line break counts one: LF
        };
        for (const auto& c : cells)
            QCOMPARE(Cell(table, c.row, c.column), QString::fromUtf8(c.text));
        // A fresh result selects the first match's row.
        QCOMPARE(SelectedRow(table), 0);

        // A step in the main window selects the row; a click on a row makes it current there.
        QApplication::setActiveWindow(&d.dialog());
        // F3 steps to the next match, which moves the table's selection to row 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        d.Idle();
        QCOMPARE(SelectedRow(table), 1);
        // Clicks the centre of a cell in row 2. m_currentMatch counts from 0 and the counter from
        // 1, so 2 shows as "3 / 3".
        const QRect row2 = table->visualRect(table->model()->index(2, 3));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row2.center());
        d.Idle();
        QCOMPARE(d.dialog().Store().m_currentMatch, 2);
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("3 / 3"));

        // An edit discards the result and empties the table; the next run fills it again.
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("b"));
        // The edit alone empties the table; no new run is needed for that.
        QCOMPARE(table->model()->rowCount(), 0);
        d.Search(QStringLiteral("x"), QStringLiteral("xx"));
        QCOMPARE(table->model()->rowCount(), 2);
        // "x" has no groups, so only the 4 fixed columns remain.
        QCOMPARE(table->model()->columnCount(), 4);
        QCOMPARE(SelectedRow(table), 0);
        // "(" fails to compile, and the table is left empty rather than keeping the previous run's
        // two rows.
        d.Search(QStringLiteral("("), QStringLiteral("xx"));
        QCOMPARE(table->model()->rowCount(), 0);
    }

    // The valid rows allow a negative number and an optional list of column widths after the four
    // numbers. Three numbers, a missing state word, a non-digit, a zero in the fourth place, a
    // zero width or empty text are each refused.
    void windowStateTextRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("open, with widths") << QStringLiteral("open,10,-20,300,400,40,55,60,200") << true;
        QTest::newRow("closed, no widths") << QStringLiteral("closed,0,0,1,1") << true;
        QTest::newRow("too few numbers") << QStringLiteral("open,10,20,300") << false;
        QTest::newRow("no state word") << QStringLiteral("10,20,300,400,50") << false;
        QTest::newRow("not a number") << QStringLiteral("open,10,20,3x0,400") << false;
        QTest::newRow("no size") << QStringLiteral("open,10,20,0,400") << false;
        QTest::newRow("a column of no width") << QStringLiteral("open,10,20,300,400,40,0") << false;
        QTest::newRow("empty") << QString() << false;
    }

    // The formatted form of a parsed state must equal the input exactly, so formatting keeps both
    // the order and the numbers.
    void windowStateTextRoundTrips()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto state = ParseMatchesWindowState(text.toStdU16String());
        QCOMPARE(state.has_value(), valid);
        if (state)
            QCOMPARE(QString::fromStdU16String(FormatMatchesWindowState(*state)), text);
    }

    // Open with its place and a width the user gave a column, it comes back
    // at the next start, beside a main window that keeps the focus; the
    // width holds for the next result too. Closed, it stays closed.
    void theWindowComesBackWithTheSession()
    {
        const QRect place(40, 60, 520, 330);
        {
            DialogDriver d;
            d.Search(QStringLiteral("(a)"), QStringLiteral("a a"));
            Command(d, ID_VIEW_ALL_MATCHES);
            QTableView* table = Table(d);
            QVERIFY(table);
            table->window()->setGeometry(place);
            // Section 1 is the Index column, given a width the user would set by dragging.
            table->horizontalHeader()->resizeSection(1, 140);
            d.Idle();
            // The session state is saved when the dialog closes; the block then ends the driver
            // before the next one is built.
            d.dialog().close();
        }
        {
            DialogDriver d;
            // Polls, because the window is restored some time after the dialog starts.
            QTRY_VERIFY(Table(d) && Table(d)->isVisible());
            QTableView* table = Table(d);
            QCOMPARE(table->window()->geometry(), place);
            QCOMPARE(table->columnWidth(1), 140);
            // The restored window must not take the focus from the main window.
            QVERIFY(QApplication::activeWindow() != table->window());
            // A result with another group count rebuilds the columns, yet column 1 keeps its 140.
            d.Search(QStringLiteral("(b)(c)"), QStringLiteral("bc bc bc"));
            QCOMPARE(table->model()->rowCount(), 3);
            QCOMPARE(table->columnWidth(1), 140);
            // The window is closed first, so the state saved with the dialog reads closed.
            table->window()->close();
            d.dialog().close();
        }
        DialogDriver d;
        // Gives a wrongly restored window 50 ms to appear, so its absence below means something.
        QTest::qWait(50);
        d.Idle();
        QVERIFY(!Table(d) || !Table(d)->isVisible());
        // Opened by the user, it takes the place the session kept.
        Command(d, ID_VIEW_ALL_MATCHES);
        QVERIFY(Table(d));
        QCOMPARE(Table(d)->window()->geometry(), place);
    }

    void jsonExportIsWhatTheToolWrites()
    {
        DialogDriver d;
        // The subject mixes é, a line break, a quote and a euro sign, so escaping and non-ASCII
        // text are both checked in the JSON.
        const QString pattern = QStringLiteral("(\\w)(\\d)?|\"");
        const QString subject = QStringLiteral("a1 \u00e9\nq\" \u20ac");
        // Typed keys are ASCII only: the rest comes as a paste would.
        d.Retype("IDC_PATTERN_EDIT", pattern);
        d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->setPlainText(subject);
        d.Click("IDC_SEARCH");
        // After the step m_currentMatch is 1, yet the export must still equal the tool's output,
        // which knows nothing of steps.
        d.Click("IDC_MATCH_NEXT"); // the export reports the run, as the tool does, not the steps since
        QCOMPARE(d.dialog().Store().m_currentMatch, 1);
        const QString exported = ExportTo(d, QStringLiteral("result.json"), true);
        QVERIFY(!exported.isEmpty());

        QProcess cli;
        // The window reads a line break as LF, as the tool does unless told otherwise.
        cli.start(QStringLiteral(GLYPHWICK_CLI_PATH), {QStringLiteral("--json"), pattern, subject});
        // Waits up to 30 seconds, and fails if the tool has not finished by then.
        QVERIFY(cli.waitForFinished(30000));
        const QByteArray expected = cli.readAllStandardOutput();
        // Guards against a match because both sides came out empty: the tool's output must list at
        // least one match.
        QVERIFY(expected.contains("\"matches\":[{"));
        QCOMPARE(WithoutTime(exported.toUtf8()), WithoutTime(expected));
    }

    void csvExportHasARowPerMatch()
    {
        DialogDriver d;
        // Match 1 is x," at 0 with length 3; its comma and quote force quoting, with the inner
        // quote doubled. Group 2's text, a lone quote, becomes four quotes. Match 2 is empty at 3:
        // group 1 took no part, so its cells are empty, while group 2 matched empty at 3.
        d.Search(QStringLiteral("(x)?,?(\"?)"), QStringLiteral("x,\""));
        QCOMPARE(ExportTo(d, QStringLiteral("result.csv"), false),
                 QStringLiteral("Match,Index,Length,Text,Group 1 Index,Group 1 Length,Group 1 Text,Group 2 Index,"
                                "Group 2 Length,Group 2 Text\r\n"
                                "1,0,3,\"x,\"\"\",0,1,x,2,1,\"\"\"\"\r\n"
                                "2,3,0,,,,,3,0,\r\n"));
        // Nothing to export once an edit has discarded the result.
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("y"));
        // Actions are found by the object name "command" followed by their id.
        QVERIFY(!d.dialog().findChild<QAction*>(QStringLiteral("command%1").arg(ID_FILE_EXPORT_RESULTS))->isEnabled());
    }
};

QTEST_MAIN(MatchesDialogTest)
#include "MatchesDialogTest.moc"
