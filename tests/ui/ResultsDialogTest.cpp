/*
 * Drives the results dialog through DialogDriver and checks what it shows after a search or an
 * exact match: the counters, the index and length fields, the match and group panes, the step
 * buttons and their states, and the colours laid on the subject and pattern boxes. Each test
 * builds its own DialogDriver, clicks controls by their resource names and reads back texts,
 * visibility, per-position foreground and background colours or grabbed pixels. Later tests cover
 * the discard rule, where an edit throws the result away and colouring is never an edit or an undo
 * step. They also cover colouring limited to lines near the view, repaint regions, long-line
 * handling and contrast on a dark palette. The profile member is checked once in initTestCase
 * before any test runs.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "platform/RichEdit.h"
#include "results/Contrast.h"
#include "ui/Resource.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Expected background of the current match; the tests compare box colours against these five
// constants exactly.
const QColor kMatchSelected(192, 255, 144);
// Expected background of every match other than the current one.
const QColor kMatchOther(186, 196, 254);
// Expected foreground of the current group's text in the subject box and of its parentheses in the
// pattern box.
const QColor kGroupSelected(255, 0, 0);
// Expected foreground of the other groups of the current match.
const QColor kGroupOther(0, 0, 255);
// Expected foreground of groups that belong to matches other than the current one.
const QColor kGroupInactive(120, 120, 120);

// Everything painted on a widget while it lives.
struct PaintRecorder : QObject {
    // Installing itself as an event filter ties recording to this object's lifetime, so a recorder
    // made after the widget has settled sees only the paints that follow.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    // Records each paint event's region into the union and lets the event through, so the widget
    // still paints normally.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        // Returning false leaves the event unhandled, so recording never suppresses a paint.
        return false;
    }
    // Union of every region painted since construction; contains() on it tells whether a point was
    // repainted.
    QRegion region;
};

} // namespace

// Each slot builds its own DialogDriver, so no dialog state carries from one test to the next;
// only m_profile and, briefly, the application palette are shared.
class ResultsDialogTest : public QObject {
    Q_OBJECT

    static QString Field(DialogDriver& d, const char* name)
    {
        // Hidden controls read as the marker "<hidden>", so a table row can tell a hidden field
        // from a visible but empty one.
        return d.Visible(name) ? d.Text(name) : QStringLiteral("<hidden>");
    }

private slots:
    // Every test relies on the temporary profile, so an invalid one stops the run before any
    // dialog is built.
    void initTestCase() { QVERIFY(m_profile.isValid()); }

    // Each row gives a pattern, a subject, whether to run an exact match instead of a search, and
    // the eight expected field texts.
    void countersAndPanesShowTheCurrentMatchAndGroup_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QStringList>("fields"); // counter, index, length of match then group; then both panes
        // Shorthand for fields the dialog hides; in the rows, hidden fields and empty fields ("")
        // mean different things.
        const QString h = QStringLiteral("<hidden>");
        // With no match, all six counter fields except the first are hidden and both panes are
        // empty; the search and the exact match word the counter differently.
        QTest::newRow("search without match") << "x"
                                              << "abc" << false << QStringList{"No matches", h, h, h, h, h, "", ""};
        QTest::newRow("exact without match") << "x"
                                             << "abc" << true << QStringList{"No match", h, h, h, h, h, "", ""};
        // An exact match shows no "1 / 1" counter, and a pattern without groups hides the group
        // counter and fields.
        QTest::newRow("exact match, no groups")
            << "a.c"
            << "abc" << true << QStringList{"Exact match", "Index: 0", "Length: 3", h, h, h, "abc", ""};
        // Group 1 "(a)" did not take part in matching "b", so its index and length are empty
        // rather than hidden and its pane shows the marker text.
        QTest::newRow("group that took no part")
            << "(a)|(b)"
            << "b" << false << QStringList{"1 / 1", "Index: 0", "Length: 1", "1 / 2", "", "", "b", "<<not matched>>"};
        // The match "ab" starts at 1 in "xab"; group 1 "a" also starts at 1 with length 1.
        QTest::newRow("group that took part")
            << "(a)(b)?"
            << "xab" << false
            << QStringList{"1 / 1", "Index: 1", "Length: 2", "1 / 2", "Index: 1", "Length: 1", "ab", "a"};
        // "x*" on "ab" matches empty at 0, 1 and 2 (the end), giving three matches of length 0.
        QTest::newRow("zero-length match")
            << "x*"
            << "ab" << false << QStringList{"1 / 3", "Index: 0", "Length: 0", h, h, h, "", ""};
        // In "a\nb" the "b" is at 2: the line break counts as one position.
        QTest::newRow("line break counts one (LF)")
            << "b"
            << "a\nb" << false << QStringList{"1 / 1", "Index: 2", "Length: 1", h, h, h, "b", ""};
        // Either alternative spans "a", the break and "b" from index 1, length 3, and the match
        // pane keeps the line break.
        QTest::newRow("match over a line break")
            << "a.b|a\\s+b"
            << "xa\nb" << false << QStringList{"1 / 1", "Index: 1", "Length: 3", h, h, h, "a\nb", ""};
    }

    void countersAndPanesShowTheCurrentMatchAndGroup()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(bool, exact);
        QFETCH(QStringList, fields);
        DialogDriver d;
        d.Retype("IDC_PATTERN_EDIT", pattern);
        d.Retype("IDC_SUBJECT_EDIT", subject);
        // Search and exact match are separate commands, so the row's flag picks which button the
        // driver clicks.
        d.Click(exact ? "IDC_EXACT_MATCH" : "IDC_SEARCH");
        // Collects the six counter fields through Field so hidden ones compare as the marker; the
        // two panes are read directly because their expected values are never the marker.
        const QStringList shown{Field(d, "IDC_MATCH_COUNTER"), Field(d, "IDC_MATCH_INDEX"),
                                Field(d, "IDC_MATCH_LENGTH"),  Field(d, "IDC_GROUP_COUNTER"),
                                Field(d, "IDC_GROUP_INDEX"),   Field(d, "IDC_GROUP_LENGTH"),
                                d.Text("IDC_MATCH_TEXT"),      d.Text("IDC_GROUP_TEXT")};
        QCOMPARE(shown, fields);
    }

    // In "(a)|(b)" on "b" only group 2 took part: stepping to it shows index 0, length 1 and text
    // "b".
    void groupStepShowsTheOtherGroup()
    {
        DialogDriver d;
        d.Search(QStringLiteral("(a)|(b)"), QStringLiteral("b"));
        d.Click("IDC_GROUP_NEXT");
        QCOMPARE(d.Text("IDC_GROUP_COUNTER"), QStringLiteral("2 / 2"));
        QCOMPARE(d.Text("IDC_GROUP_INDEX"), QStringLiteral("Index: 0"));
        QCOMPARE(d.Text("IDC_GROUP_LENGTH"), QStringLiteral("Length: 1"));
        QCOMPARE(d.Text("IDC_GROUP_TEXT"), QStringLiteral("b"));
    }

    // "a" in "aaa" gives three matches at 0, 1 and 2; the buttons disable at each end rather than
    // wrap around.
    void steppingStopsAtBothEnds()
    {
        DialogDriver d;
        d.Search(QStringLiteral("a"), QStringLiteral("aaa"));
        // Snapshot of the counter and both match buttons, "-" meaning disabled.
        auto state = [&] {
            return QStringList{d.Text("IDC_MATCH_COUNTER"), d.Enabled("IDC_MATCH_PREV") ? "prev" : "-",
                               d.Enabled("IDC_MATCH_NEXT") ? "next" : "-"};
        };
        QCOMPARE(state(), (QStringList{"1 / 3", "-", "next"}));
        QVERIFY(d.Visible("IDC_MATCH_PREV") && d.Visible("IDC_MATCH_NEXT"));
        // A pattern with no groups hides the group step buttons while the match step buttons stay
        // visible.
        QVERIFY(!d.Visible("IDC_GROUP_PREV") && !d.Visible("IDC_GROUP_NEXT"));
        d.Click("IDC_MATCH_NEXT");
        QCOMPARE(state(), (QStringList{"2 / 3", "prev", "next"}));
        d.Click("IDC_MATCH_NEXT");
        QCOMPARE(state(), (QStringList{"3 / 3", "prev", "-"}));
        // Calls the handler directly, bypassing the disabled button, to check that the command
        // itself leaves the state alone at the last match.
        d.dialog().OnBnClickedMatchNext(); // the command itself does nothing at the end
        QCOMPARE(state(), (QStringList{"3 / 3", "prev", "-"}));
        QCOMPARE(d.Text("IDC_MATCH_INDEX"), QStringLiteral("Index: 2"));
        d.Click("IDC_MATCH_PREV");
        d.Click("IDC_MATCH_PREV");
        QCOMPARE(state(), (QStringList{"1 / 3", "-", "next"}));
    }

    // "(a)(b)(c)" in "abcabc" matches at 0 and 3; after stepping to group 3 of the first match,
    // moving to the next match resets to group 1, at index 3 in the subject.
    void aNewMatchStartsAtItsFirstGroup()
    {
        DialogDriver d;
        d.Search(QStringLiteral("(a)(b)(c)"), QStringLiteral("abcabc"));
        d.Click("IDC_GROUP_NEXT");
        d.Click("IDC_GROUP_NEXT");
        QCOMPARE(d.Text("IDC_GROUP_COUNTER"), QStringLiteral("3 / 3"));
        QVERIFY(!d.Enabled("IDC_GROUP_NEXT"));
        d.Click("IDC_MATCH_NEXT");
        QCOMPARE(d.Text("IDC_GROUP_COUNTER"), QStringLiteral("1 / 3"));
        QCOMPARE(d.Text("IDC_GROUP_INDEX"), QStringLiteral("Index: 3"));
        QVERIFY(!d.Enabled("IDC_GROUP_PREV"));
    }

    // An exact match has one result, so both match step buttons stay visible but disabled.
    void exactMatchHasBothMatchButtonsDisabled()
    {
        DialogDriver d;
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("a+"));
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("aaa"));
        d.Click("IDC_EXACT_MATCH");
        QVERIFY(d.Visible("IDC_MATCH_PREV") && !d.Enabled("IDC_MATCH_PREV"));
        QVERIFY(d.Visible("IDC_MATCH_NEXT") && !d.Enabled("IDC_MATCH_NEXT"));
    }

    // The first search puts the only match at position 3; 2 (the line break) and 4 stay white.
    void matchesAreColouredWithTheCurrentOneApart()
    {
        DialogDriver d;
        d.Search(QStringLiteral("c"), QStringLiteral("ab\ncd"));
        // Stored at 3 (4 with CR LF); the box counts the line break once either way.
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 3), kMatchSelected);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 4), QColor(Qt::white));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 2), QColor(Qt::white));

        // "x" in "x-x-x" matches at 0, 2 and 4; one step makes the one at 2 current and leaves the
        // others in the other-match colour.
        d.Search(QStringLiteral("x"), QStringLiteral("x-x-x"));
        d.Click("IDC_MATCH_NEXT");
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 0), kMatchOther);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 1), QColor(Qt::white));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 2), kMatchSelected);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 4), kMatchOther);
    }

    // "b\s+c" on "ab\ncd" matches positions 1 to 3; its last character, the "c" at 3, is coloured
    // and the "d" at 4 is not.
    void matchOverALineBreakColoursUpToItsLastCharacter()
    {
        DialogDriver d;
        d.Search(QStringLiteral("b\\s+c"), QStringLiteral("ab\ncd"));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 1), kMatchSelected);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 3), kMatchSelected);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 4), QColor(Qt::white));
    }

    // Turns group colouring on before the search; "(a)(b)" in "ab-ab" matches at 0-1 and 3-4.
    void groupsAreColouredByRole()
    {
        DialogDriver d;
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Search(QStringLiteral("(a)(b)"), QStringLiteral("ab-ab"));
        // First match, group 1 current: "a" takes the current-group colour, "b" the other-group
        // colour, and the second match's groups are inactive.
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 0), kGroupSelected);
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 1), kGroupOther);
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 3), kGroupInactive);
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 4), kGroupInactive);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 0), kMatchSelected);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 3), kMatchOther);

        // Stepping to group 2 swaps the two foregrounds within the current match.
        d.Click("IDC_GROUP_NEXT");
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 0), kGroupOther);
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 1), kGroupSelected);
        // The next match makes the one at 3 current with its first group selected, and the first
        // match turns inactive and takes the other-match background.
        d.Click("IDC_MATCH_NEXT");
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 0), kGroupInactive);
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 1), kGroupInactive);
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 3), kGroupSelected);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 0), kMatchOther);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 3), kMatchSelected);
    }

    // Only group 2 took part in matching "b", yet group 1 is the current group: its parentheses at
    // 0 and 2 in the pattern take its colour while nothing in the subject does; the "|" at 3 stays
    // black.
    void groupThatTookNoPartIsNotColouredButItsParenthesesAre()
    {
        DialogDriver d;
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Search(QStringLiteral("(a)|(b)"), QStringLiteral("b"));
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 0), kGroupOther); // 'b' is group 2
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 0), kGroupSelected);
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 2), kGroupSelected);
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 3), QColor(Qt::black));
    }

    // Each row gives how many group steps to take and a mask of the pattern, with one character
    // per pattern position.
    void parenthesesOfTheCurrentGroup_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("coloured"); // 'x' where the pattern box shows the group colour
        // The outer group is group 1, so all seven pattern characters, including the inner
        // parentheses, take the colour.
        QTest::newRow("outer group") << "(a(b)c)"
                                     << "abc" << 0 << "xxxxxxx";
        // One step reaches group 2, the inner "(b)" at positions 2 to 4.
        QTest::newRow("inner group") << "(a(b)c)"
                                     << "abc" << 1 << "..xxx..";
        // "(?:" opens no group, so group 1 is "(y)" at 5 to 7.
        QTest::newRow("non-capturing first") << "(?:x)(y)"
                                             << "xy" << 0 << ".....xxx";
        // A "(" inside a bracket expression is a literal and opens no group; group 1 is "(b)" at 3
        // to 5.
        QTest::newRow("bracket holding a parenthesis") << "[(](b)"
                                                       << "(b" << 0 << "...xxx";
        // One step reaches group 2, "(b)" at 3 to 5.
        QTest::newRow("second of two") << "(a)(b)"
                                       << "ab" << 1 << "...xxx";
    }

    void parenthesesOfTheCurrentGroup()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(int, steps);
        QFETCH(QString, coloured);
        DialogDriver d;
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Search(pattern, subject);
        // Each click moves one group forward from group 1.
        for (int i = 0; i < steps; ++i)
            d.Click("IDC_GROUP_NEXT");
        QString seen;
        // Builds the mask by reading the pattern box's foreground at every position and writing
        // "x" only where it equals the current-group colour.
        for (int i = 0; i < pattern.size(); ++i)
            seen += d.Foreground("IDC_PATTERN_EDIT", i) == kGroupSelected ? QChar(u'x') : QChar(u'.');
        QCOMPARE(seen, coloured);
    }

    // Ignoring whitespace lets "(a)\n(b)" match "ab"; after one step, group 2's parentheses are on
    // the second line of the box.
    void parenthesesOfAPatternOverTwoLines()
    {
        DialogDriver d;
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Click("IDC_IGNORE_WHITESPACE");
        d.Search(QStringLiteral("(a)\n(b)"), QStringLiteral("ab"));
        d.Click("IDC_GROUP_NEXT");
        // Box positions: "(a)" 0-2, paragraph mark 3, "(b)" 4-6.
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 2), QColor(Qt::black));
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 4), kGroupSelected);
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 6), kGroupSelected);
    }

    // Match colouring is on and group colouring is off at the start; each highlight checkbox
    // toggles its colours and its legends together.
    void highlightBoxesSwitchColoursAndLegends()
    {
        DialogDriver d;
        d.Search(QStringLiteral("(a)"), QStringLiteral("a"));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 0), kMatchSelected);
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 0), QColor(Qt::black));

        // Turning match colouring off clears the match background and hides both match legends.
        d.Click("IDC_HIGHLIGHT_MATCHES");
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 0), QColor(Qt::white));
        QVERIFY(!d.Visible("IDC_LEGEND_MATCH_SELECTED") && !d.Visible("IDC_LEGEND_MATCH_OTHER"));

        // Turning group colouring on colours the subject and the pattern at once, from the held
        // result, without a new search.
        d.Click("IDC_HIGHLIGHT_GROUPS");
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 0), kGroupSelected);
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 0), kGroupSelected);
        for (const char* legend : {"IDC_LEGEND_GROUP_SELECTED", "IDC_LEGEND_GROUP_OTHER", "IDC_LEGEND_GROUP_INACTIVE"})
            QVERIFY2(d.Visible(legend), legend);
    }

    // Reads colours straight from the dialog's colour handler: match legends set a background,
    // group legends set a text colour.
    void legendsAndFieldsWearTheirColours()
    {
        DialogDriver d;
        CGlyphwickDlg& dialog = d.dialog();
        QCOMPARE(dialog.OnCtlColor(IDC_LEGEND_MATCH_SELECTED).background, kMatchSelected);
        QCOMPARE(dialog.OnCtlColor(IDC_LEGEND_MATCH_OTHER).background, kMatchOther);
        QCOMPARE(dialog.OnCtlColor(IDC_LEGEND_GROUP_SELECTED).text, kGroupSelected);
        QCOMPARE(dialog.OnCtlColor(IDC_LEGEND_GROUP_OTHER).text, kGroupOther);
        QCOMPARE(dialog.OnCtlColor(IDC_LEGEND_GROUP_INACTIVE).text, kGroupInactive);

        // After a search with no match, the counter takes its own text colour and a tinted fill,
        // the fill checked on a pixel of the grabbed widget near its corner.
        d.Search(QStringLiteral("x"), QStringLiteral("abc"));
        QCOMPARE(dialog.OnCtlColor(IDC_MATCH_COUNTER).text, QColor(130, 0, 0));
        const QImage field = d.Find("IDC_MATCH_COUNTER")->grab().toImage();
        QCOMPARE(QColor(field.pixel(3, 3)), QColor(230, 230, 255));
        // With a match, the counters and fields all share one text colour.
        d.Search(QStringLiteral("a"), QStringLiteral("abc"));
        for (int id : {IDC_MATCH_COUNTER, IDC_MATCH_INDEX, IDC_MATCH_LENGTH, IDC_GROUP_COUNTER})
            QCOMPARE(dialog.OnCtlColor(id).text, QColor(0, 0, 255));
    }

    // Sets a selection from 3 back to 1, then Shift+Right moves its active end to 2 while the
    // anchor stays at 3.
    void anEditDiscardsTheResultAndKeepsTheSelection()
    {
        DialogDriver d;
        d.Search(QStringLiteral("b"), QStringLiteral("abcb"));
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        QTextCursor cursor = subject->textCursor();
        cursor.setPosition(3);
        cursor.setPosition(1, QTextCursor::KeepAnchor);
        subject->setTextCursor(cursor);
        subject->setFocus();
        QTest::keyClick(subject, Qt::Key_Right, Qt::ShiftModifier); // selection now 3..2
        // Any typing in the pattern discards the result: panes cleared, counter fields and step
        // buttons hidden, colours removed, and neither box's caret or selection moved.
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("x"));

        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
        for (const char* gone : {"IDC_MATCH_COUNTER", "IDC_MATCH_INDEX", "IDC_MATCH_NEXT", "IDC_MATCH_PREV"})
            QVERIFY2(!d.Visible(gone), gone);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 1), QColor(Qt::white));
        QCOMPARE(subject->textCursor().anchor(), 3);
        QCOMPARE(subject->textCursor().position(), 2);
        auto* pattern = d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT");
        // The pattern "b" plus the typed "x" leaves the pattern caret at 2, after the new
        // character.
        QCOMPARE(pattern->textCursor().position(), 2);

        // Typing the character away again does not bring the result back.
        QTest::keyClick(pattern, Qt::Key_Backspace);
        // Lets queued work run so a re-check, if there were one, would have happened before the
        // asserts.
        d.Idle();
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
        QVERIFY(!d.Visible("IDC_MATCH_COUNTER"));
    }

    // Whitespace is ignored and groups are coloured; the Tab and Return typed after the "a" of
    // "a(b)" do not change what the pattern means, so the result stays.
    void whitespaceEditsKeepTheResultWhenWhitespaceIsIgnored()
    {
        DialogDriver d;
        d.Click("IDC_IGNORE_WHITESPACE");
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Search(QStringLiteral("a(b)"), QStringLiteral("ab"));
        auto* pattern = d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT");
        QTextCursor cursor = pattern->textCursor();
        cursor.setPosition(1);
        pattern->setTextCursor(cursor);
        QTest::keyClick(pattern, Qt::Key_Tab);
        QTest::keyClick(pattern, Qt::Key_Return);
        d.Idle();
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("ab"));
        QVERIFY(d.Visible("IDC_MATCH_COUNTER"));
        // The parentheses' colour stays on the parentheses: now on the second line.
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 6), kGroupSelected);
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 8), kGroupSelected);
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", 1), QColor(Qt::black));

        // A non-whitespace character still discards the result.
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("c"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
    }

    // "abc" is set as plain text, then "b" is typed, so the subject reads "abcb" with two matches
    // and the typed character is the last undo step.
    void undoTakesBackTypingNeverColour()
    {
        DialogDriver d;
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("b"));
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        subject->setPlainText(QStringLiteral("abc"));
        subject->moveCursor(QTextCursor::End);
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("b"));
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 2"));
        subject->setFocus();
        // Ctrl+Z takes back only the typed "b"; the colouring from the search is not an undo step,
        // and the edit made by undo discards the result like any other.
        QTest::keyClick(subject, Qt::Key_Z, Qt::ControlModifier);
        d.Idle();
        QCOMPARE(d.BoxText("IDC_SUBJECT_EDIT"), QStringLiteral("abc"));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 1), QColor(Qt::white));
        QVERIFY(!d.Visible("IDC_MATCH_COUNTER"));
    }

    // Searching, stepping and toggling highlights must change colours without emitting textChanged
    // or adding undo steps, both measured from the moment before the first click.
    void colouringIsNoEdit()
    {
        DialogDriver d;
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("(b)"));
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("abcb"));
        QSignalSpy changes(subject, &QPlainTextEdit::textChanged);
        const int undoSteps = subject->document()->availableUndoSteps();
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Click("IDC_SEARCH");
        d.Click("IDC_MATCH_NEXT");
        d.Click("IDC_HIGHLIGHT_MATCHES");
        QCOMPARE(changes.count(), 0);
        QCOMPARE(subject->document()->availableUndoSteps(), undoSteps);
        // Text typed next to a coloured match comes in uncoloured once the result is gone.
        subject->setFocus();
        QTextCursor cursor = subject->textCursor();
        cursor.setPosition(4);
        subject->setTextCursor(cursor);
        QTest::keyClicks(subject, QStringLiteral("z"));
        d.Idle();
        // The typed "z" is black, and the match at 3 lost its background when the edit discarded
        // the result.
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 4), QColor(Qt::black));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 3), QColor(Qt::white));
    }

    // Under the grammar at index 1, "\(b\)" is the group and "(a)" matches literally, so the group
    // text is "b".
    void parenthesesFollowTheGrammarOfTheRun()
    {
        DialogDriver d;
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(1); // BRE
        d.Search(QStringLiteral("(a)\\(b\\)"), QStringLiteral("(a)b"));
        QCOMPARE(d.Text("IDC_GROUP_TEXT"), QStringLiteral("b"));
        // Choosing another grammar afterwards changes nothing of the held result.
        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(0);
        d.Click("IDC_HIGHLIGHT_MATCHES");
        // In "(a)\(b\)" the group spans 3 to 7, from "\(" to "\)", giving the mask "...xxxxx".
        QString seen;
        for (int i = 0; i < 8; ++i)
            seen += d.Foreground("IDC_PATTERN_EDIT", i) == kGroupSelected ? QChar(u'x') : QChar(u'.');
        QCOMPARE(seen, QStringLiteral("...xxxxx"));
    }

    // A result over thousands of lines colours the lines in and near view
    // only; lines scrolled into view are coloured, those far behind lose it.
    void colouringFollowsTheView()
    {
        // 5000 lines of 13 positions each, with one match "xN" per line, starting at 5 on the
        // line.
        DialogDriver d;
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("x(\\d)"));
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        QString text;
        const int lines = 5000;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("word x%1 word\n").arg(i % 10);
        subject->setPlainText(text);
        // Selection from 2 to 9 before the search; it must survive the search, the scroll and the
        // colouring.
        QTextCursor cursor = subject->textCursor();
        cursor.setPosition(2);
        cursor.setPosition(9, QTextCursor::KeepAnchor);
        subject->setTextCursor(cursor);
        QSignalSpy changes(subject, &QPlainTextEdit::textChanged);
        const int undoSteps = subject->document()->availableUndoSteps();
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / %1").arg(lines));

        // Attaches a control wrapper to the subject box only to count lines that carry colour
        // formats.
        CRichEditCtrl probe;
        probe.Attach(subject);
        const int lineLength = 13; // "word x1 word" and its paragraph mark
        auto matchAt = [&](int line) { return line * lineLength + 5; };
        // Some lines are coloured but fewer than 200 of the 5000, so colouring stays near the
        // view.
        QVERIFY(probe.ColouredLineCount() > 0);
        QVERIFY2(probe.ColouredLineCount() < 200, qPrintable(QString::number(probe.ColouredLineCount())));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", matchAt(0)), kMatchSelected);
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", matchAt(0) + 1), kGroupSelected);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", matchAt(1)), kMatchOther);

        subject->verticalScrollBar()->setValue(subject->verticalScrollBar()->maximum());
        d.Idle();
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", matchAt(lines - 1)), kMatchOther);
        // The last match is not current, so its group digit is inactive; the space after the
        // digit, at +2, is outside the match and stays white.
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", matchAt(lines - 1) + 1), kGroupInactive);
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", matchAt(lines - 1) + 2), QColor(Qt::white));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", matchAt(0)), QColor(Qt::white)); // far away now: no formats
        QVERIFY(probe.ColouredLineCount() < 200);
        // What the user sees there, painted: the match colour under the 'x'.
        const QRect at = subject->cursorRect([&] {
            QTextCursor c(subject->document());
            c.setPosition(matchAt(lines - 2));
            return c;
        }());
        const QImage shown = subject->viewport()->grab().toImage();
        int matchPixels = 0;
        // Scans the caret's height over the five pixels to its right for any pixel in the
        // other-match colour.
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left() + 1; x < at.left() + 6; ++x)
                matchPixels += QColor(shown.pixel(x, y)) == kMatchOther ? 1 : 0;
        QVERIFY(matchPixels > 0);

        // Everything above changed formats only: no text change, no undo step, selection unmoved.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(subject->document()->availableUndoSteps(), undoSteps);
        QCOMPARE(subject->textCursor().anchor(), 2);
        QCOMPARE(subject->textCursor().position(), 9);

        // A discard clears what was coloured, wherever the view is.
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("y"));
        QCOMPARE(probe.ColouredLineCount(), 0);
    }

    // Colours change in the lines' layouts, out of the document's sight: a
    // step must still have the old and the new current match painted again.
    void aStepRepaintsWhatItRecolours()
    {
        // Matches start at 2, 9 and 16, one per line.
        DialogDriver d;
        d.Search(QStringLiteral("x\\d"), QStringLiteral("a x1 b\nc x2 d\ne x3 f"));
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        auto rectAt = [subject](int position) {
            QTextCursor c(subject->document());
            c.setPosition(position);
            return subject->cursorRect(c);
        };
        // Flushes the paints from the search before recording, so only paints caused by the step
        // count.
        d.Idle();
        PaintRecorder painted(subject->viewport());
        d.Click("IDC_MATCH_NEXT");
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("2 / 3"));
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 9), kMatchSelected);
        // Points 4 pixels right of the centre of each match's first character lie inside it; both
        // must be in the repainted region, since the colour change happens in line layouts and not
        // through the document.
        QVERIFY(painted.region.contains(rectAt(2).center() + QPoint(4, 0))); // the old current match
        QVERIFY(painted.region.contains(rectAt(9).center() + QPoint(4, 0))); // the new one
    }

    // Colouring lines far apart, then discarding the colours, must leave the
    // next keystrokes telling the layout about their own line only, not about
    // every line between the coloured ones.
    void aKeystrokeAfterColouringFarApartStaysLocal()
    {
        // 3000 lines of "line xN\n", 9 positions each, with the match at 5 on each line.
        DialogDriver d;
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("x\\d"));
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("line x%1\n").arg(i % 10);
        subject->setPlainText(text);
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 3000"));
        // Scrolling to the end colours the last lines while the first lines are also coloured from
        // the search, leaving far-apart coloured regions.
        subject->verticalScrollBar()->setValue(subject->verticalScrollBar()->maximum());
        d.Idle();
        // The text ends "x9\n", so size - 3 is the last "x".
        const int last = static_cast<int>(text.size()) - 3;
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", last), kMatchOther); // the far end is coloured

        int widest = 0;
        // Records the widest change, removed or added, that any document contents change reports
        // during the typing below.
        QObject::connect(subject->document(), &QTextDocument::contentsChange, subject,
                         [&widest](int, int removed, int added) {
                             widest = std::max({widest, removed, added});
                         });
        subject->setFocus();
        subject->moveCursor(QTextCursor::Start);
        // The first keystroke discards the result; both keystrokes must report changes of a few
        // characters, not a span reaching across the coloured lines.
        QTest::keyClicks(subject, QStringLiteral("zz"));
        d.Idle();
        // Position 7 is the first line's "x", shifted by the two "z"s; its match colour must be
        // gone.
        QVERIFY(d.Background("IDC_SUBJECT_EDIT", 7) != kMatchOther); // the result went with the first keystroke
        QVERIFY(subject->toPlainText().startsWith(QStringLiteral("zzline x0")));
        QVERIFY2(widest < 100, qPrintable(QStringLiteral("a keystroke changed %1 characters").arg(widest)));
    }

    // A very long line is drawn whole by every paint: the caret on it stays
    // lit instead of blinking, and blinks again once it leaves the line, the
    // box or the window; the line keeps its shaped glyphs between paints.
    void aLongLineHoldsTheCaretSteady()
    {
        // The caret blink is read through the application's cursor flash time: 0 while the caret
        // is on the long line, and the saved value elsewhere.
        DialogDriver d;
        QStyleHints* hints = QGuiApplication::styleHints();
        const int flashTime = hints->cursorFlashTime();
        QVERIFY(flashTime > 0);
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        subject->setFocus();
        subject->setPlainText(QStringLiteral("short\n") + QString(RichEditBox::kLongLine, QChar(u'a')));
        QVERIFY(subject->document()->lastBlock().layout()->cacheEnabled());
        QVERIFY(!subject->document()->firstBlock().layout()->cacheEnabled());
        QCOMPARE(hints->cursorFlashTime(), flashTime); // the caret is on the short line

        auto moveTo = [subject](int position) {
            QTextCursor cursor = subject->textCursor();
            cursor.setPosition(position);
            subject->setTextCursor(cursor);
        };
        // "short\n" takes positions 0 to 5, so 10 is on the long line and 1 is on the short one.
        moveTo(10);
        QCOMPARE(hints->cursorFlashTime(), 0);
        moveTo(1);
        QCOMPARE(hints->cursorFlashTime(), flashTime);
        moveTo(10);
        // Focus leaving the box restores the blink; focus returning to the box with the caret
        // still on the long line stops it again.
        d.Find("IDC_PATTERN_EDIT")->setFocus();
        QCOMPARE(hints->cursorFlashTime(), flashTime);
        subject->setFocus();
        QCOMPARE(hints->cursorFlashTime(), 0);
        // Typing the line short again brings the blink back.
        QTest::keyClick(subject, Qt::Key_Home);
        QTest::keyClick(subject, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(subject, Qt::Key_B);
        QCOMPARE(hints->cursorFlashTime(), flashTime);
        QCOMPARE(subject->document()->lastBlock().text(), QStringLiteral("b"));
    }

    // A line long enough to be drawn in pieces shows the same colours as any
    // other, after a step, after a click on a match (which has Qt lay the line
    // out) and after a step again; what is drawn matches what is set.
    void aLongLineShowsTheColoursOfEachStep()
    {
        DialogDriver d;
        QString line;
        // Builds a line at least three pieces long from 12-character chunks "wordN plain ", so a
        // five-character match "wordN" starts at every multiple of 12.
        while (line.size() < 3 * LongLineLayout::kPieceLine)
            line += QStringLiteral("word%1 plain ").arg(line.size() % 10); // a match every 12 characters
        d.Search(QStringLiteral("[a-z]+[0-9]"), line);
        auto* box = d.Find<RichEditBox>("IDC_SUBJECT_EDIT");
        // Confirms the line really is drawn in pieces; otherwise the test would check the ordinary
        // path.
        QVERIFY(box->Lines()->InPieces(box->document()->firstBlock()));
        // The colours at 0 (current match) and 12 (next match) must differ for the checks below to
        // mean anything.
        const QColor current = d.Background("IDC_SUBJECT_EDIT", 0);
        const QColor other = d.Background("IDC_SUBJECT_EDIT", 12);
        QVERIFY(current != other);
        // The colour on screen above the character at `position`, clear of its
        // strokes: what the window shows now, not a fresh drawing of the box.
        auto shown = [&](int position) {
            QTextCursor cursor(box->document());
            cursor.setPosition(position);
            const QRect caret = box->CaretRect(cursor);
            const QPoint at = box->viewport()->mapTo(box->window(), QPoint(caret.left() + 2, caret.top() + 1));
            // Grabs the whole window from the screen, so the colour comes from what was last
            // painted, not from rendering the box afresh.
            const QImage screen = box->screen()->grabWindow(box->window()->winId()).toImage();
            return screen.pixelColor(at);
        };
        // The first place in [start, start + 6] whose colour is not right, or -1.
        auto wrongAt = [&](int start) {
            // Positions start to start + 4 are the match and must show the current colour; start +
            // 5, the space after it, must not, both in the formats and on screen.
            for (int p = start; p <= start + 5; ++p) {
                const bool inMatch = p < start + 5;
                if ((d.Background("IDC_SUBJECT_EDIT", p) == current) != inMatch || (shown(p) == current) != inMatch)
                    return p;
            }
            return -1;
        };
        box->horizontalScrollBar()->setValue(0); // typing left the view at the line's end
        d.Idle();
        // Checks the current match at 0, then the match at 12 after one step.
        QCOMPARE(wrongAt(0), -1);
        d.Click("IDC_MATCH_NEXT");
        QCOMPARE(wrongAt(12), -1);
        // A click on the fourth match makes it current.
        QTextCursor cursor(box->document());
        // 38 is inside the fourth match, which starts at 36; clicking there makes it current,
        // which the counter confirms.
        cursor.setPosition(36 + 2);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->CaretRect(cursor).center() + QPoint(2, 0));
        d.Idle();
        QVERIFY(d.Text("IDC_MATCH_COUNTER").startsWith(QStringLiteral("4 / ")));
        QCOMPARE(wrongAt(36), -1);
        // One more step must bring the match at 48 right after the click's layout pass.
        d.Click("IDC_MATCH_NEXT");
        QCOMPARE(wrongAt(48), -1);
    }

    // Each step brings the current match into view, and the current group's
    // parentheses in the pattern box; caret and selection stay where they were.
    void stepsShowWhatTheyStepTo()
    {
        // With whitespace ignored, "(t)", 60 line breaks and "(a)" match "ta"; the subject has
        // "ta" at 0 and again after 3000 filler lines and 3000 dashes.
        DialogDriver d;
        d.Click("IDC_HIGHLIGHT_GROUPS");
        d.Click("IDC_IGNORE_WHITESPACE");
        auto* pattern = d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT");
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        pattern->setPlainText(QStringLiteral("(t)") + QString(60, QChar(u'\n')) + QStringLiteral("(a)"));
        QString text = QStringLiteral("ta\n");
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("filler\n");
        text += QString(3000, QChar(u'-')) + QStringLiteral("ta\n");
        subject->setPlainText(text);
        subject->moveCursor(QTextCursor::Start);
        pattern->moveCursor(QTextCursor::Start);
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), QStringLiteral("1 / 2"));

        // A position counts as in view when the centre of its caret rectangle lies in the
        // viewport.
        auto inView = [](QPlainTextEdit* box, int position) {
            QTextCursor c(box->document());
            c.setPosition(position);
            return box->viewport()->rect().contains(box->cursorRect(c).center());
        };
        // size - 3 is the "t" of the final "ta\n"; checking "a" too means the long dashes were
        // scrolled sideways far enough.
        const int second = static_cast<int>(text.size()) - 3;
        QVERIFY(!inView(subject, second));
        d.Click("IDC_MATCH_NEXT");
        QVERIFY(inView(subject, second));
        QVERIFY(inView(subject, second + 1));
        // Stepping scrolls the box without moving the caret or creating a selection.
        QCOMPARE(subject->textCursor().position(), 0);
        QVERIFY(!subject->textCursor().hasSelection());

        // size - 3 is the "(" of "(a)", 60 lines down in the pattern box.
        const int groupTwo = static_cast<int>(pattern->toPlainText().size()) - 3;
        QVERIFY(!inView(pattern, groupTwo));
        d.Click("IDC_GROUP_NEXT");
        QVERIFY(inView(pattern, groupTwo));
        QCOMPARE(d.Foreground("IDC_PATTERN_EDIT", groupTwo), kGroupSelected);
        QCOMPARE(pattern->textCursor().position(), 0);

        // Stepping back brings the first match, at 0, into view again.
        d.Click("IDC_MATCH_PREV");
        QVERIFY(inView(subject, 0));
    }

    void holdingAStepButtonRepeatsIt()
    {
        // 200 single-character matches give room for many repeats during a 1.5-second press.
        DialogDriver d;
        d.Search(QStringLiteral("a"), QString(200, QChar(u'a')));
        auto* next = d.Find<QAbstractButton>("IDC_MATCH_NEXT");
        QTest::mousePress(next, Qt::LeftButton, {}, next->rect().center());
        QTest::qWait(1500);
        QTest::mouseRelease(next, Qt::LeftButton, {}, next->rect().center());
        d.Idle();
        // The counter reads "N / 200"; the part before the first space is the current match
        // number, which must pass 3.
        const int shown = d.Text("IDC_MATCH_COUNTER").section(QChar(u' '), 0, 0).toInt();
        QVERIFY2(shown > 3, qPrintable(d.Text("IDC_MATCH_COUNTER")));
    }

    // On a dark palette every coloured text reads on what lies under it.
    void darkPaletteKeepsEveryColouredTextReadable()
    {
        // Keeps the light palette; Restore puts it back when the test leaves, including when a
        // failed check returns early.
        const QPalette light = QApplication::palette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 45));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(235, 235, 235));
        dark.setColor(QPalette::Button, QColor(50, 50, 50));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        dark.setColor(QPalette::Link, QColor(120, 170, 255));
        dark.setColor(QPalette::LinkVisited, QColor(200, 150, 255));
        QApplication::setPalette(dark);
        struct Restore {
            QPalette palette;
            ~Restore() { QApplication::setPalette(palette); }
        } restore{light};

        DialogDriver d;
        CGlyphwickDlg& dialog = d.dialog();
        auto rgb = [](const QColor& c) {
            return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                       static_cast<std::uint8_t>(c.blue())};
        };
        auto contrast = [&](const QColor& a, const QColor& b) { return ContrastRatio(rgb(a), rgb(b)); };
        // Controls that leave a colour unset fall back to the palette's window text and window
        // colours, and each pair must reach a contrast ratio of 4.5.
        for (int id : {IDC_LEGEND_MATCH_SELECTED, IDC_LEGEND_MATCH_OTHER, IDC_LEGEND_GROUP_SELECTED,
                       IDC_LEGEND_GROUP_OTHER, IDC_LEGEND_GROUP_INACTIVE, IDC_MATCH_COUNTER}) {
            const ControlColours colours = dialog.OnCtlColor(id);
            const QColor text = colours.text.value_or(dialog.palette().color(QPalette::WindowText));
            const QColor back = colours.background.value_or(dialog.palette().color(QPalette::Window));
            QVERIFY2(contrast(text, back) >= 4.5, qPrintable(QStringLiteral("control %1").arg(id)));
        }
        // Link labels are optional; any that exist must carry the dark palette's link colour in
        // their text.
        for (const char* name : {"IDC_LINK_HELP", "IDC_LINK_DONATE"}) {
            if (auto* link = dialog.findChild<QLabel*>(QString::fromLatin1(name)))
                QVERIFY2(link->text().contains(dark.color(QPalette::Link).name()), name);
        }

        d.Click("IDC_HIGHLIGHT_GROUPS");
        // "x(a)?(b)?" matches "xab" at 0, "xa" at 4 and "xb" at 9, so groups appear taking part,
        // not taking part, current, other and inactive.
        const QString subject = QStringLiteral("xab xa q xb");
        d.Search(QStringLiteral("x(a)?(b)?"), subject);
        // Every subject position is checked with match colouring on, then off, each at two group
        // steps; the pattern box's nine positions are checked alongside.
        for (bool matchesOn : {true, false}) {
            for (int step = 0; step < 2; ++step) {
                for (int i = 0; i < subject.size(); ++i) {
                    const QColor fg = d.Foreground("IDC_SUBJECT_EDIT", i);
                    const QColor bg = d.Background("IDC_SUBJECT_EDIT", i);
                    QVERIFY2(contrast(fg, bg) >= 4.5, qPrintable(QStringLiteral("at %1: %2 on %3, matches %4")
                                                                     .arg(i)
                                                                     .arg(fg.name(), bg.name())
                                                                     .arg(matchesOn)));
                }
                for (int i = 0; i < 9; ++i)
                    QVERIFY(contrast(d.Foreground("IDC_PATTERN_EDIT", i), d.Background("IDC_PATTERN_EDIT", i)) >= 4.5);
                d.Click("IDC_GROUP_NEXT");
            }
            // The second toggle turns match colouring back on, leaving the state checked below.
            d.Click("IDC_HIGHLIGHT_MATCHES");
        }
        // Inside a match, text no group colours is dark on the match colour.
        QCOMPARE(d.Foreground("IDC_SUBJECT_EDIT", 0), QColor(Qt::black));
    }

private:
    // Scratch profile for settings during the run; its validity is checked once in initTestCase.
    TemporaryProfile m_profile;
};

QTEST_MAIN(ResultsDialogTest)
#include "ResultsDialogTest.moc"
