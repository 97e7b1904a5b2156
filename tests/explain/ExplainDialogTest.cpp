#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "ui/Resource.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QTreeWidget>

class ExplainDialogTest : public QObject {
    Q_OBJECT

    TemporaryProfile m_profile;

    // Keys go where a user's keys go: to the widget with the focus.
    static void Press(DialogDriver& d, QKeyCombination key)
    {
        QApplication::setActiveWindow(&d.dialog());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &d.dialog();
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        d.Idle();
    }

    static RichEditBox* Pattern(DialogDriver& d) { return d.Find<RichEditBox>("IDC_PATTERN_EDIT"); }

    // The underline colours of the pattern box, one per box position ("" where there is none).
    static QStringList Underlines(DialogDriver& d)
    {
        QTextDocument* document = Pattern(d)->document();
        QStringList out;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QStringList line(block.length(), QString());
            for (const QTextLayout::FormatRange& range : block.layout()->formats())
                if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline)
                    for (int i = range.start; i < range.start + range.length; ++i)
                        line[i] = range.format.underlineColor().name();
            out += line;
        }
        return out;
    }

    // Where the pattern box's character at a position is drawn.
    static QPoint CharacterCentre(DialogDriver& d, int position)
    {
        RichEditBox* box = Pattern(d);
        QTextCursor cursor(box->document());
        cursor.setPosition(position);
        const QRect left = box->CaretRect(cursor);
        cursor.setPosition(position + 1);
        const QRect right = box->CaretRect(cursor);
        return QPoint((left.center().x() + right.center().x()) / 2, left.center().y());
    }

    static QString HoverAt(DialogDriver& d, int position)
    {
        QToolTip::hideText(); // after a short delay
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("(the last tip never went)");
        QWidget* viewport = Pattern(d)->viewport();
        const QPoint at = CharacterCentre(d, position);
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        d.Idle();
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    static void ChooseGrammar(DialogDriver& d, int index)
    {
        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(index);
        d.Idle();
    }

private slots:
    void initTestCase() { QVERIFY(m_profile.isValid()); }
    void init() { ClearProfile(); }

    void refusedPatternIsUnderlinedAndF8PutsTheCaretThere()
    {
        DialogDriver d;
        d.Search(QStringLiteral("(\\w+)@[[:wrd:]]"), QStringLiteral("ada@example"));
        QCOMPARE(
            d.Text("IDC_MATCH_TEXT"),
            QStringLiteral("Error:\nregular expression error\nThe expression contained an invalid collating element "
                           "name\nAt 7: `[:wrd:]` names no character class; libstdc++ reports it as "
                           "error_collate\nlibstdc++: Invalid character class."));
        QStringList underlined = Underlines(d);
        const QString red = underlined.value(7);
        QVERIFY(!red.isEmpty());
        for (int i = 0; i < underlined.size(); ++i)
            QCOMPARE(underlined[i], i >= 7 && i < 14 ? red : QString());

        // F8 from anywhere: the caret goes to the error, in the pattern box.
        d.Find<QWidget>("IDC_SUBJECT_EDIT")->setFocus();
        Press(d, Qt::Key_F8);
        QCOMPARE(QApplication::focusWidget(), Pattern(d));
        QCOMPARE(Pattern(d)->textCursor().position(), 7);

        // An edit leaves the run behind, and its mark with it.
        QTest::keyClick(Pattern(d), Qt::Key_X);
        d.Idle();
        QVERIFY(!Underlines(d).contains(red));
    }

    void markAndF8CountALineBreakOnceAndStandOutOnDark()
    {
        DialogDriver d;
        QPalette dark = Pattern(d)->palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(220, 220, 220));
        Pattern(d)->setPalette(dark);
        d.dialog().findChild<QAction*>(QStringLiteral("command%1").arg(ID_LINE_BREAKS_CRLF))->trigger();
        d.Search(QStringLiteral("a\nb(c"), QStringLiteral("x")); // "a\r\nb(c": the '(' at 4, box position 3
        QVERIFY(d.Text("IDC_MATCH_TEXT").contains(QStringLiteral("At 4: `(` is never closed by `)`")));
        const QStringList underlined = Underlines(d); // a, line end, b, (, c, end
        QCOMPARE(underlined.indexOf(QRegularExpression(QStringLiteral(".+"))), 3);
        QVERIFY(QColor(underlined[3]).lightness() >= 150); // a light red on the dark background
        Press(d, Qt::Key_F8);
        QCOMPARE(Pattern(d)->textCursor().position(), 3);

        // A valid pattern has nowhere to go: the caret stays.
        d.Search(QStringLiteral("ab"), QStringLiteral("x"));
        Pattern(d)->moveCursor(QTextCursor::End);
        Press(d, Qt::Key_F8);
        QCOMPARE(Pattern(d)->textCursor().position(), 2);
        QCOMPARE(Underlines(d).indexOf(QRegularExpression(QStringLiteral(".+"))), -1);
    }

    // With libc++ chosen, the mark, F8, the hover text and the window follow
    // libc++'s parser: here it stops at the second '*' (its own code 17, which
    // this build cannot name), where libstdc++ blames the unclosed '('.
    void libcxxChosenShowsWhereLibcxxStops()
    {
        DialogDriver d;
        d.Entry(ID_LIBRARY_LIBCXX)->trigger();
        ChooseGrammar(d, 2); // ERE
        d.Search(QStringLiteral("a**b("), QStringLiteral("x"));
        const QString where = QStringLiteral("At 2: `*` has nothing to repeat here (libc++ repeats an expression once "
                                             "at most); libc++ stops reading there");
        QVERIFY2(d.Text("IDC_MATCH_TEXT").contains(where), qPrintable(d.Text("IDC_MATCH_TEXT")));
        QStringList underlined = Underlines(d);
        QCOMPARE(underlined.indexOf(QRegularExpression(QStringLiteral(".+"))), 2);
        QCOMPARE(underlined.lastIndexOf(QRegularExpression(QStringLiteral(".+"))), 2);
        Pattern(d)->moveCursor(QTextCursor::End);
        Press(d, Qt::Key_F8);
        QCOMPARE(Pattern(d)->textCursor().position(), 2);
        QVERIFY(HoverAt(d, 2).startsWith(where));

        Press(d, Qt::CTRL | Qt::Key_E);
        auto* summary = d.dialog().findChild<QLabel*>(QStringLiteral("explainSummary"));
        QVERIFY(summary->text().startsWith(QStringLiteral("ERE as libc++ reads it: refused.\n") + where));

        // A standard code: libstdc++ takes a repeated repeat, libc++ refuses it.
        ChooseGrammar(d, 0);
        d.Search(QStringLiteral("a{2}{3}"), QStringLiteral("aaaaaa"));
        QVERIFY(d.Text("IDC_MATCH_TEXT").contains(QStringLiteral("At 4: `{` has nothing to repeat here")));
        QCOMPARE(Underlines(d).indexOf(QRegularExpression(QStringLiteral(".+"))), 4);
        d.Entry(ID_LIBRARY_LIBSTDCXX)->trigger();
        QCOMPARE(summary->text(), QStringLiteral("ECMAScript as libstdc++ reads it, 0 capture groups"));
    }

    void hoverSaysWhatTheTokenMeansInTheGrammar()
    {
        DialogDriver d;
        const struct {
            int grammar; // index in the Language list
            QString pattern;
            int position;
            QString tip;
        } cases[] = {
            {0, QStringLiteral("a\\d{2}"), 2,
             QStringLiteral("`\\d` — a digit: a character of the locale's digit class")},
            {0, QStringLiteral("a\\d{2}"), 4, QStringLiteral("`{2}` — repeats what comes before exactly 2 times")},
            {0, QStringLiteral("(a)\\1"), 4,
             QStringLiteral("`\\1` — back-reference to group 1, which must have matched first")},
            {0, QStringLiteral("(a)\\1"), 0, QStringLiteral("`(` … `)` — capture group 1")},
            {1, QStringLiteral("a+"), 1, QStringLiteral("`+` — the character U+002B (+)")},
            {2, QStringLiteral("a+"), 1,
             QStringLiteral("`+` — repeats what comes before one or more times, as many as possible")},
            // A refused pattern: only its error has words.
            {0, QStringLiteral("a(?<=b)"), 2,
             QStringLiteral("At 1: `(?<=` — lookbehind is not part of ECMAScript in std::regex")},
            {0, QStringLiteral("a(?<=b)"), 0, QString()},
        };
        for (const auto& c : cases) {
            ChooseGrammar(d, c.grammar);
            d.Retype("IDC_PATTERN_EDIT", c.pattern);
            QCOMPARE(HoverAt(d, c.position), c.tip);
        }
    }

    void explainWindowAndPatternSelectEachOther()
    {
        DialogDriver d;
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("x(ab|c)+"));
        Press(d, Qt::CTRL | Qt::Key_E); // from the pattern box, where Ctrl+E would move to the line's end
        auto* window = d.dialog().findChild<QWidget*>(QStringLiteral("explainWindow"));
        QVERIFY(window && window->isVisible());
        auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("explainTree"));
        auto* summary = window->findChild<QLabel*>(QStringLiteral("explainSummary"));
        QCOMPARE(summary->text(), QStringLiteral("ECMAScript as libstdc++ reads it, 1 capture group"));

        // A line chosen selects its characters in the pattern.
        const QList<QTreeWidgetItem*> groups =
            tree->findItems(QStringLiteral("`(` … `)` — capture group 1"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(groups.size(), 1);
        tree->setCurrentItem(groups[0]);
        QCOMPARE(Pattern(d)->textCursor().selectionStart(), 1);
        QCOMPARE(Pattern(d)->textCursor().selectionEnd(), 7);

        // The caret in the pattern chooses the line of what is under it.
        Pattern(d)->setFocus();
        QTextCursor caret = Pattern(d)->textCursor();
        caret.setPosition(4); // the '|'
        Pattern(d)->setTextCursor(caret);
        d.Idle();
        QCOMPARE(tree->currentItem()->text(0),
                 QStringLiteral("`ab|c` — either of 2 alternatives, tried from the left"));
        caret.setPosition(5);
        Pattern(d)->setTextCursor(caret);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("`c` — the character U+0063 (c)"));

        // It follows the pattern as it is typed, and the grammar as it is chosen.
        Pattern(d)->moveCursor(QTextCursor::End);
        QTest::keyClicks(Pattern(d), QStringLiteral("(?<"));
        d.Idle();
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(summary->text().startsWith(QStringLiteral("ECMAScript as libstdc++ reads it: refused.\nAt 8: `(?<`")));
        ChooseGrammar(d, 2); // ERE: the '?' repeats nothing
        QVERIFY(summary->text().startsWith(QStringLiteral("ERE as libstdc++ reads it: refused.")));
        QTest::keyClick(Pattern(d), Qt::Key_Backspace);
        QTest::keyClick(Pattern(d), Qt::Key_Backspace);
        QTest::keyClick(Pattern(d), Qt::Key_Backspace);
        d.Idle();
        QCOMPARE(summary->text(), QStringLiteral("ERE as libstdc++ reads it, 1 capture group"));
        QVERIFY(tree->topLevelItemCount() == 1);

        // A pattern of too many parts to list is counted, not listed.
        Pattern(d)->setPlainText(QString(30000, QChar(u'a')));
        d.Idle();
        QCOMPARE(summary->text(),
                 QStringLiteral("ERE as libstdc++ reads it, 0 capture groups: 30001 parts, too many to list"));
        QCOMPARE(tree->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(ExplainDialogTest)
#include "ExplainDialogTest.moc"
