/*
 * The main dialog is exercised through DialogDriver as a user would: its state on opening, keys in
 * the pattern and subject boxes, Search and Exact Match, error messages, the recent list,
 * scrolling to a match, links, and which of Enter, Escape and Tab end the dialog. Each function
 * builds its own DialogDriver, so a new dialog opens and is destroyed with the function. All
 * functions share one TemporaryProfile for the class and nothing clears it between them, so saved
 * state can pass from one function to the next unless a test removes it, as
 * onlyEvaluatedPatternsJoinTheRecentList does with ChangeProfile. BoxText reads a box through the
 * rich edit wrapper with CR LF line breaks, while Text reads the widget's own plain text.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include <QClipboard>
#include <QGroupBox>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include "platform/StaticControls.h"
#include "ui/Resource.h"

#include <functional>

class DialogTest : public QObject {
    Q_OBJECT

private slots:
    // The folder must exist before any dialog opens, since the profile's constructor points
    // QSettings into it.
    void initTestCase() { QVERIFY(m_profile.isValid()); }

    void opensInItsInitialState()
    {
        DialogDriver d;
        // The match and group navigation, counters, index and length fields, and group legends
        // stay hidden until a run gives them something to show.
        for (const char* hidden :
             {"IDC_MATCH_PREV", "IDC_MATCH_NEXT", "IDC_GROUP_PREV", "IDC_GROUP_NEXT", "IDC_MATCH_COUNTER",
              "IDC_GROUP_COUNTER", "IDC_MATCH_INDEX", "IDC_MATCH_LENGTH", "IDC_GROUP_INDEX", "IDC_GROUP_LENGTH",
              "IDC_LEGEND_GROUP_SELECTED", "IDC_LEGEND_GROUP_OTHER", "IDC_LEGEND_GROUP_INACTIVE"})
            QVERIFY2(!d.Visible(hidden), hidden);
        for (const char* shown :
             {"IDC_LEGEND_MATCH_SELECTED", "IDC_LEGEND_MATCH_OTHER", "IDC_MATCHES_LABEL", "IDC_GROUPS_LABEL",
              "IDC_MATCH_TEXT", "IDC_GROUP_TEXT", "IDC_PATTERN_EDIT", "IDC_SUBJECT_EDIT"})
            QVERIFY2(d.Visible(shown), shown);
        // This function is the class's first, so the shared profile holds no recent entries yet,
        // and all four recent buttons must be disabled.
        for (const char* recent : {"IDC_RECENT_USE", "IDC_RECENT_COPY", "IDC_RECENT_REMOVE", "IDC_RECENT_CLEAR_ALL"})
            QVERIFY2(!d.Enabled(recent), recent);

        QCOMPARE(d.Find<QComboBox>("IDC_LANGUAGE")->currentText(), QStringLiteral("ECMAScript"));
        QVERIFY(d.Find<QAbstractButton>("IDC_HIGHLIGHT_MATCHES")->isChecked());
        for (const char* unticked : {"IDC_HIGHLIGHT_GROUPS", "IDC_IGNORE_CASE", "IDC_IGNORE_WHITESPACE"})
            QVERIFY2(!d.Find<QAbstractButton>(unticked)->isChecked(), unticked);
        QVERIFY(d.Text("IDC_PATTERN_EDIT").isEmpty());
        QVERIFY(d.Text("IDC_SUBJECT_EDIT").isEmpty());

        // Only Search and Exact Match carry weight 550. Use stays at the usual weight.
        QCOMPARE(d.Find("IDC_SEARCH")->font().weight(), QFont::Weight(550));
        QCOMPARE(d.Find("IDC_EXACT_MATCH")->font().weight(), QFont::Weight(550));
        QVERIFY(d.Find("IDC_RECENT_USE")->font().weight() != QFont::Weight(550));
        QCOMPARE(d.dialog().windowTitle(), QStringLiteral("Glyphwick"));
        QVERIFY(!d.dialog().windowIcon().isNull());
    }

    void noCheckBoxOrLabelIsCutOff()
    {
        DialogDriver d;
        for (QAbstractButton* box : d.dialog().findChildren<QAbstractButton*>())
            if (!qobject_cast<QGroupBox*>(box) && box->inherits("QCheckBox"))
                QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
    }

    void grammarListOffersSixItemsInOrder()
    {
        DialogDriver d;
        auto* combo = d.Find<QComboBox>("IDC_LANGUAGE");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // Other tests pick grammars by index, so the order counts: 0 is ECMAScript, 1 is BRE, 4 is
        // grep.
        QCOMPARE(items, (QStringList{"ECMAScript", "BRE", "ERE", "awk", "grep", "egrep"}));
    }

    void tabTypesFourSpacesInBothBoxes_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char* box : {"IDC_PATTERN_EDIT", "IDC_SUBJECT_EDIT"}) {
            QTest::addRow("%s tab", box) << QByteArray(box) << int(Qt::Key_Tab) << int(Qt::NoModifier);
            // Qt delivers Shift+Tab as Key_Backtab, so that row sends Backtab with Shift held.
            QTest::addRow("%s shift+tab", box) << QByteArray(box) << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
        }
    }

    void tabTypesFourSpacesInBothBoxes()
    {
        QFETCH(QByteArray, box);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        DialogDriver d;
        auto* edit = d.Find<QPlainTextEdit>(box.constData());
        edit->setFocus();
        QSignalSpy changes(edit, &QPlainTextEdit::textChanged);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->toPlainText(), QStringLiteral("    "));
        // The four spaces arrive as four separate edits. The cursor ends after them, and the focus
        // stays in the box instead of moving on.
        QCOMPARE(changes.count(), 4);
        QCOMPARE(edit->textCursor().position(), 4);
        QCOMPARE(QApplication::focusWidget(), edit);

        // A selection is replaced; nothing else moves.
        d.Retype(box.constData(), QStringLiteral("abcd"));
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(1);
        // This selects "bc" (positions 1 to 3). The spaces replace it, giving "a    d" with the
        // cursor at 5, just after them.
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->toPlainText(), QStringLiteral("a    d"));
        QCOMPARE(edit->textCursor().position(), 5);
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    void otherKeysBehaveAsInAPlainBox()
    {
        DialogDriver d;
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("ab\ncd"));
        // Type sends Return for the line feed, and BoxText reports that break as CR LF.
        QCOMPARE(d.BoxText("IDC_PATTERN_EDIT"), QStringLiteral("ab\r\ncd"));
        auto* edit = d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT");
        // Backspace removes "d". Two Lefts put the cursor before the line break, and Delete joins
        // the lines into "abc".
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(d.BoxText("IDC_PATTERN_EDIT"), QStringLiteral("abc"));
        QVERIFY(d.dialog().isVisible());
    }

    void boxesKeepEveryCharacterAndPastePlainText()
    {
        DialogDriver d;
        d.Type("IDC_PATTERN_EDIT", QStringLiteral(u"a\u00A0b"));
        // A no-break space is kept as typed, not turned into a plain space.
        QCOMPARE(d.BoxText("IDC_PATTERN_EDIT"), QStringLiteral(u"a\u00A0b"));

        auto* edit = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<b style='color:red'>bold</b>"));
        data->setText(QStringLiteral("bold\r\nline"));
        // The clipboard offers bold, coloured HTML and plain text. The paste must take the plain
        // text, with its CR LF kept and no bold weight in the document.
        QGuiApplication::clipboard()->setMimeData(data);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.BoxText("IDC_SUBJECT_EDIT"), QStringLiteral("bold\r\nline"));
        QVERIFY(!edit->document()->toHtml().contains(QStringLiteral("font-weight:700")));
    }

    void searchShowsTheFirstMatch()
    {
        DialogDriver d;
        d.Search(QStringLiteral("b+"), QStringLiteral("abbcb"));
        // The first match of b+ is the leftmost, "bb" at 1, not the later single "b".
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("bb"));
    }

    void exactMatchShowsTheMatchOrNothing()
    {
        DialogDriver d;
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("a.c"));
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("abc"));
        d.Click("IDC_EXACT_MATCH");
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("abc"));
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("abcd"));
        // "abcd" has a "d" the pattern cannot cover, so the exact match fails and the pane is left
        // empty.
        d.Click("IDC_EXACT_MATCH");
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
    }

    void rejectedInputShowsItsMessage_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("message");
        QTest::newRow("both empty") << QString() << QString() << QStringLiteral("Error: Please enter a string.");
        QTest::newRow("no pattern") << QString() << QStringLiteral("x")
                                    << QStringLiteral("Error: Please enter a regular expression.");
        QTest::newRow("unmatched paren")
            << QStringLiteral("(") << QStringLiteral("x")
            << QStringLiteral("Error:\nregular expression error\nThe expression contained an unmatched '(' or ')'\n"
                              "At 0: `(` is never closed by `)`");
    }

    void rejectedInputShowsItsMessage()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QString, message);
        DialogDriver d;
        d.Search(pattern, subject);
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), message);
    }

    // The status bar and the match pane describe what the window shows: an
    // error, an empty box or an edit leaves no summary of an earlier run.
    void statusBarAndPaneNeverTellOfAnEarlierRun()
    {
        DialogDriver d;
        auto ranAgain = [&d] {
            // "a" occurs three times in "banana", which the summary counts.
            d.Search(QStringLiteral("a"), QStringLiteral("banana"));
            QVERIFY(d.Text("statusSummary").startsWith(QStringLiteral("Search: 3 matches in ")));
        };
        ranAgain();
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("("));
        d.Click("IDC_SEARCH");
        QVERIFY(d.Text("IDC_MATCH_TEXT").contains(QStringLiteral("unmatched")));
        // An error run clears the summary left by the run before it.
        QCOMPARE(d.Text("statusSummary"), QString());
        // Typing after an error discards it as an edit would discard a result, so the pane
        // empties.
        d.Type("IDC_PATTERN_EDIT", QStringLiteral(")")); // an edit discards the error as it would a result
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());

        ranAgain();
        d.Retype("IDC_SUBJECT_EDIT", QString());
        // Emptying the subject is an edit, so the earlier run's summary goes before any new run.
        QCOMPARE(d.Text("statusSummary"), QString()); // the edit discarded the result
        d.Click("IDC_SEARCH");
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("Error: Please enter a string."));
        QCOMPARE(d.Text("statusSummary"), QString());
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("b"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
        // The counter stays hidden, since no run is on show after the edit.
        QVERIFY(!d.Visible("IDC_MATCH_COUNTER"));
    }

    void onlyEvaluatedPatternsJoinTheRecentList_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("recent");
        QTest::newRow("no pattern") << QString() << QStringLiteral("x") << QStringList();
        QTest::newRow("no string") << QStringLiteral("a+") << QString() << QStringList();
        QTest::newRow("both empty") << QString() << QString() << QStringList();
        // Ignore Whitespace is on in every row, so a pattern of blanks reads as empty and is never
        // evaluated.
        QTest::newRow("only blanks, ignored") << QStringLiteral("  ") << QStringLiteral("x") << QStringList();
        // A pattern that fails to compile still counts as evaluated and joins the list.
        QTest::newRow("an error is evaluated") << QStringLiteral("(") << QStringLiteral("x") << QStringList{"("};
        QTest::newRow("a run") << QStringLiteral("a+") << QStringLiteral("x") << QStringList{"a+"};
    }

    void onlyEvaluatedPatternsJoinTheRecentList()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QStringList, recent);
        // The list is removed first because the profile is shared, so only this row's run can
        // appear in it.
        ChangeProfile([](ProfileValues& values) { values.Remove("AppData", "RecentExpressions"); });
        DialogDriver d;
        d.Find<QAbstractButton>("IDC_IGNORE_WHITESPACE")->setChecked(true);
        d.Search(pattern, subject);
        QCOMPARE(RecentRows(d), recent);
    }

    // Whatever was in view before, a run shows its current match as a step does.
    void aRunScrollsToItsCurrentMatch_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("Search") << QStringLiteral("IDC_SEARCH") << QStringLiteral("first");
        QTest::newRow("Exact Match") << QStringLiteral("IDC_EXACT_MATCH") << QStringLiteral("first[\\s\\S]*");
    }

    void aRunScrollsToItsCurrentMatch()
    {
        QFETCH(QString, button);
        QFETCH(QString, pattern);
        DialogDriver d;
        d.Retype("IDC_PATTERN_EDIT", pattern);
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        // 500 lines put the start far out of view once the cursor sits at the end.
        subject->setPlainText(QStringLiteral("first") + QStringLiteral("\nline").repeated(500));
        subject->moveCursor(QTextCursor::End); // as after a paste
        subject->ensureCursorVisible();
        d.Idle();
        QVERIFY(subject->verticalScrollBar()->value() > 0);
        d.Click(qPrintable(button));
        QVERIFY(d.Visible("IDC_MATCH_COUNTER"));
        // Both patterns match at the start of the subject. After the run, a cursor at the start of
        // the document must lie inside the viewport.
        QVERIFY(subject->viewport()->rect().contains(subject->cursorRect(QTextCursor(subject->document()))));
    }

    // In grep and egrep a line break separates alternatives: the line breaks
    // chosen apply to the pattern as to the string, so with LF every line is one.
    void lineBreaksApplyToThePatternToo_data()
    {
        QTest::addColumn<int>("lineBreaks");
        QTest::addColumn<QString>("counter");
        // With LF the pattern is the two alternatives "ab" and "c+d", and in grep "+" is literal,
        // so the subject has two matches.
        QTest::newRow("LF") << int(ID_LINE_BREAKS_LF) << QStringLiteral("1 / 2");
        // With CR LF the first line is "ab" plus a CR, which the subject does not contain, so only
        // "c+d" matches.
        QTest::newRow("CR LF: the first line ends in CR") << int(ID_LINE_BREAKS_CRLF) << QStringLiteral("1 / 1");
    }

    void lineBreaksApplyToThePatternToo()
    {
        QFETCH(int, lineBreaks);
        QFETCH(QString, counter);
        DialogDriver d;
        // The line-break option is set by calling the command handler with its id directly, not
        // through the menu.
        d.dialog().OnOptionCommand(lineBreaks);
        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(4); // grep
        d.Search(QStringLiteral("ab\nc+d"), QStringLiteral("ab c+d"));
        QCOMPARE(d.Text("IDC_MATCH_COUNTER"), counter);
        // The same pattern leaves a single recent entry whichever line breaks the run used.
        QCOMPARE(RecentRows(d).size(), 1); // one entry, whichever line breaks ran
    }

    // Enter dismisses the message box a link opened; it does not open it again.
    void enterOnALinksMessageDismissesIt()
    {
        DialogDriver d;
        auto* donate = d.Find<LinkLabel>("IDC_LINK_DONATE"); // no address here: it says so in a box
        donate->setFocus();
        int boxes = 0;
        QString title;
        // For each message box seen, this presses Return in the box, releases the key on the link,
        // and looks again 20 ms later. A third box would be rejected to end the test. Only one box
        // may appear, since the release reaching the link must not open another.
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            // A user's Enter: pressed in the box, released where the focus went back to.
            if (++boxes < 3) {
                QTest::keyPress(box, Qt::Key_Return);
                QTimer::singleShot(0, qApp, [&] { QTest::keyRelease(donate, Qt::Key_Return); });
                QTimer::singleShot(20, qApp, answer);
            } else {
                box->reject();
            }
        };
        // Queued before the key press: the box that press opens runs its own event loop, and this
        // timer fires within it.
        QTimer::singleShot(0, qApp, answer);
        QTest::keyClick(donate, Qt::Key_Return);
        QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
        d.Idle();
        QCOMPARE(boxes, 1);
        QCOMPARE(title, QStringLiteral("Donate")); // no colon after a title
    }

    void grammarAndOptionsReachTheEngine()
    {
        DialogDriver d;
        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(1);
        // Index 1 is BRE, where \{2\} is an interval, so "aa" matches exactly.
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("a\\{2\\}"));
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("aa"));
        d.Click("IDC_EXACT_MATCH");
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("aa"));

        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(0);
        d.Click("IDC_IGNORE_CASE");
        d.Click("IDC_IGNORE_WHITESPACE");
        // With case ignored and whitespace ignored, "B C" reads as "bc" and matches the end of
        // "abc".
        d.Search(QStringLiteral("B C"), QStringLiteral("abc"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("bc"));
    }

    void escapeEndsTheDialog()
    {
        DialogDriver d;
        d.Find("IDC_PATTERN_EDIT")->setFocus();
        // Escape in a box ends the dialog with IDCANCEL.
        QTest::keyClick(d.Find("IDC_PATTERN_EDIT"), Qt::Key_Escape);
        QVERIFY(!d.dialog().isVisible());
        QCOMPARE(d.dialog().result(), int(IDCANCEL));
    }

    void enterEndsTheDialogOnlyWhereNoControlTakesIt_data()
    {
        QTest::addColumn<QByteArray>("focus");
        QTest::addColumn<bool>("ends");
        QTest::newRow("pattern box") << QByteArray("IDC_PATTERN_EDIT") << false;
        QTest::newRow("subject box") << QByteArray("IDC_SUBJECT_EDIT") << false;
        // A check box does not take Enter, so Enter ends the dialog with IDOK.
        QTest::newRow("check box") << QByteArray("IDC_IGNORE_CASE") << true;
        QTest::newRow("recent list") << QByteArray("IDC_RECENT_LIST") << false; // uses the selected entry
    }

    void enterEndsTheDialogOnlyWhereNoControlTakesIt()
    {
        QFETCH(QByteArray, focus);
        QFETCH(bool, ends);
        DialogDriver d;
        QWidget* target = d.Find(focus.constData());
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(!d.dialog().isVisible(), ends);
        if (ends)
            QCOMPARE(d.dialog().result(), int(IDOK));
    }

    void enterWithAModifierBreaksTheLineInBothBoxes_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char* box : {"IDC_PATTERN_EDIT", "IDC_SUBJECT_EDIT"}) {
            // Ctrl+Enter alone is the Search command (the menu bar's tests).
            QTest::addRow("%s ctrl+alt+enter", box)
                << QByteArray(box) << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier);
            QTest::addRow("%s alt+enter", box) << QByteArray(box) << int(Qt::Key_Return) << int(Qt::AltModifier);
            QTest::addRow("%s shift+enter", box) << QByteArray(box) << int(Qt::Key_Return) << int(Qt::ShiftModifier);
            QTest::addRow("%s ctrl+alt+keypad enter", box)
                << QByteArray(box) << int(Qt::Key_Enter)
                << int(Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
        }
    }

    void enterWithAModifierBreaksTheLineInBothBoxes()
    {
        QFETCH(QByteArray, box);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        DialogDriver d;
        d.Type(box.constData(), QStringLiteral("ab"));
        auto* edit = d.Find<QPlainTextEdit>(box.constData());
        QTextCursor cursor = edit->textCursor();
        // The cursor goes between "a" and "b". The break goes in there, and the cursor ends after
        // it at 2.
        cursor.setPosition(1);
        edit->setTextCursor(cursor);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        d.Idle();
        QVERIFY(d.dialog().isVisible());
        QCOMPARE(d.BoxText(box.constData()), QStringLiteral("a\r\nb"));
        QCOMPARE(edit->textCursor().position(), 2);
        // One undo takes back the whole line break, as after a plain Enter.
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.BoxText(box.constData()), QStringLiteral("ab"));
    }

    void enterOnAFocusedButtonPressesThatButtonOnly()
    {
        DialogDriver d;
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("a"));
        d.Retype("IDC_SUBJECT_EDIT", QStringLiteral("a"));
        d.Find("IDC_PATTERN_EDIT")->setFocus();
        QTest::keyClick(d.Find("IDC_PATTERN_EDIT"), Qt::Key_Return);
        // Enter in the pattern box types a line break instead of running. The Backspace below
        // takes the break back, leaving "a" for the run.
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString()); // Enter in a box never presses Search
        QTest::keyClick(d.Find("IDC_PATTERN_EDIT"), Qt::Key_Backspace);

        auto* search = d.Find<QPushButton>("IDC_SEARCH");
        // Search is neither default nor auto-default, so Enter reaches it only when it has the
        // focus, and clicks it without ending the dialog.
        QVERIFY(!search->isDefault() && !search->autoDefault());
        search->setFocus();
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(d.dialog().isVisible());
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("a"));
    }

    void dialogWithTheFocusIgnoresTabEnterAndEscape()
    {
        DialogDriver d;
        d.dialog().setFocus();
        // With the focus taken from every control, key presses go to the dialog itself.
        QApplication::focusWidget()->clearFocus();
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) {
            QTest::keyClick(&d.dialog(), key);
            QVERIFY(d.dialog().isVisible());
            // None of the three keys may end the dialog or hand the focus to a control.
            QVERIFY(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == &d.dialog());
        }
    }

    void ignoreWhitespaceTipWrapsAt200Pixels()
    {
        DialogDriver d;
        const QString tip = d.Find("IDC_IGNORE_WHITESPACE")->toolTip();
        // Joining the wrapped lines must give back the whole sentence.
        QCOMPARE(tip.split(QChar(u'\n')).join(QChar(u' ')),
                 QStringLiteral("You may opt to space out the regular expression and use multiple lines, in order to "
                                "view it in a more readable fashion."));
        QVERIFY(tip.contains(QChar(u'\n')));
        const QFontMetrics metrics(QToolTip::font());
        // Each line is measured in the tooltip's own font, since that is how the tip is drawn.
        for (const QString& line : tip.split(QChar(u'\n')))
            QVERIFY2(metrics.horizontalAdvance(line) <= 200, qPrintable(line));
    }

    void linksCarryTheirTooltipsAndAddresses()
    {
        DialogDriver d;
        auto* help = d.Find<LinkLabel>("IDC_LINK_HELP");
        auto* donate = d.Find<LinkLabel>("IDC_LINK_DONATE");
        QCOMPARE(help->toolTip(), QStringLiteral("View the Documentation for Glyphwick on the Harrowmere website"));
        QCOMPARE(donate->toolTip(),
                 QStringLiteral("Contribute to the further development of Glyphwick and other Harrowmere products"));
        // The tests' build names no web site: Web Help leads to the page shipped with the program.
        QVERIFY(help->Url().isLocalFile());
        QVERIFY(help->Url().toLocalFile().endsWith(QStringLiteral("/help/index.html")));
        QVERIFY(donate->Url().isEmpty());
    }

    void longTextScrollsSidewaysAndPanesAreReadOnly()
    {
        DialogDriver d;
        auto* subject = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        // With no wrapping, 400 x's run past the box's width and the horizontal scroll bar gets a
        // range.
        QCOMPARE(subject->lineWrapMode(), QPlainTextEdit::NoWrap);
        d.Search(QStringLiteral("x+"), QString(400, QChar(u'x')));
        QVERIFY(subject->horizontalScrollBar()->maximum() > 0);
        auto* pane = d.Find<QPlainTextEdit>("IDC_MATCH_TEXT");
        QVERIFY(pane->isReadOnly());
        QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The match pane is read-only but still lets the mouse select text.
        QVERIFY(pane->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

private:
    static QStringList RecentRows(DialogDriver& d)
    {
        QStringList rows;
        // Each row's pattern is read from Qt::UserRole of column 0, the value the tests compare
        // against the patterns they ran.
        QAbstractItemModel* model = d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data(Qt::UserRole).toString();
        return rows;
    }

    // A single profile is shared by every function in the class, and no init() clears it between
    // them.
    TemporaryProfile m_profile;
};

QTEST_MAIN(DialogTest)
#include "DialogTest.moc"
