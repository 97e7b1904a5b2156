/*
 * Drives the dialog by keyboard alone, with a DialogDriver per test on a TemporaryProfile that
 * init empties before each one. Press sends a key to whichever widget holds the focus, as a user's
 * keys go. FocusName reads that widget's object name, so the tests walk the focus with Tab,
 * Ctrl+Tab and Backtab and compare the names with kTabOrder. VerifyMarked grabs the dialog as an
 * image to check the focus mark at each stop. Mnemonic pulls the Alt letter out of a caption, so
 * every menu, button and label can be checked for a key of its own that presses or focuses it.
 * cleanup resets the message-box answerer and the application palette, which the dark row changes.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "platform/MessageBox.h"
#include "ui/Resource.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTextOption>

namespace {

// Reading order, as Tab walks it with every control shown and enabled.
const QStringList kTabOrder{
    "IDC_PATTERN_EDIT",  "IDC_SUBJECT_EDIT",     "IDC_RECENT_LIST", "IDC_RECENT_USE",        "IDC_RECENT_COPY",
    "IDC_RECENT_REMOVE", "IDC_RECENT_CLEAR_ALL", "IDC_LANGUAGE",    "IDC_IGNORE_CASE",       "IDC_IGNORE_WHITESPACE",
    "IDC_SEARCH",        "IDC_EXACT_MATCH",      "IDC_MATCH_PREV",  "IDC_MATCH_NEXT",        "IDC_GROUP_PREV",
    "IDC_GROUP_NEXT",    "IDC_MATCH_TEXT",       "IDC_GROUP_TEXT",  "IDC_HIGHLIGHT_MATCHES", "IDC_HIGHLIGHT_GROUPS",
    "IDC_LINK_HELP",     "IDC_LINK_DONATE",
};

// Activates the dialog first when no window is active, so the focus widget read next belongs to
// it. The key then goes to that widget, or to the dialog itself when nothing has the focus.
// d.Idle() follows the key, so the caller's next check sees what the key did.
void Press(DialogDriver& d, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!QApplication::activeWindow())
        QApplication::setActiveWindow(&d.dialog());
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &d.dialog();
    QTest::keyClick(target, key, modifiers);
    d.Idle();
}

// Gives an empty string when nothing has the focus, so a lost focus shows as an empty entry in a
// compared list instead of a null dereference.
QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

// The focused control wears the mark, whole and outside it, in the highlight colour.
void VerifyMarked(DialogDriver& d)
{
    QWidget* focus = QApplication::focusWidget();
    auto* mark = d.dialog().findChild<QWidget*>(QStringLiteral("focusMark"));
    // The mark is looked up by object name among all the dialog's descendants; either one missing
    // fails the check at once.
    QVERIFY(focus && mark);
    QVERIFY2(mark->isVisible(), qPrintable(focus->objectName()));
    // Containment plus inequality means the mark is larger than the control on at least one side,
    // so it is drawn around the control and not on top of it.
    QVERIFY2(mark->geometry().contains(focus->geometry()) && mark->geometry() != focus->geometry(),
             qPrintable(focus->objectName()));
    const QImage image = d.dialog().grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The grab is in device pixels, so widget coordinates are scaled by the ratio: on a 2x screen,
    // a mark at (10, 20) is read at (20, 40).
    const QPoint corner = mark->geometry().topLeft() * ratio;
    const QColor window = d.dialog().palette().color(QPalette::Window);
    // Samples one pixel in from the mark's left edge, halfway down, where the mark's own border is
    // expected rather than the control.
    const QColor seen = image.pixelColor(corner + QPoint(1, mark->height() / 2));
    QCOMPARE(seen, d.dialog().palette().color(QPalette::Active, QPalette::Highlight));
    // Guards against a highlight colour equal to the window colour, which would let the comparison
    // above pass with no mark to be seen.
    QVERIFY(seen != window);
}

// The letter after a single '&', lower case; none when there is none.
QChar Mnemonic(const QString& text)
{
    // Stops one short of the end so that text[i + 1] exists; a trailing '&' therefore yields no
    // key.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // '&&' is an escaped ampersand, so both characters are skipped. In "A&&B&c" the loop
        // passes the pair at 1 and 2, then returns 'c' from the '&' at 4.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Lower-cased, so the 'F' of "&File" and an 'f' elsewhere collide in the duplicate check.
        return text[i + 1].toLower();
    }
    // A null QChar, which take() in the mnemonic test reports as "has no key".
    return {};
}

} // namespace

// Each test builds its own DialogDriver. m_profile lives for the whole run and is checked once in
// initTestCase.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_profile.isValid()); }
    // Each test starts from an empty profile, so recent expressions or options saved by an earlier
    // test cannot change the focus order or which controls are enabled.
    void init() { ClearProfile(); }
    void cleanup()
    {
        // Drops any answerer a test installed, so it cannot answer message boxes in the next test.
        MessageBoxSeam::SetAnswerer({});
        // Undoes the dark palette, which the dark row sets for the whole application.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // Runs the walk under the default palette and under a dark one, so the mark's colour is
    // checked against both.
    void tabWalksEveryControlInReadingOrder_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void tabWalksEveryControlInReadingOrder()
    {
        QFETCH(bool, dark);
        if (dark) {
            // A dark palette: dark window, base and button colours, white text, and a highlight of
            // its own that VerifyMarked compares the mark against.
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
            QApplication::setPalette(palette);
        }
        DialogDriver d;
        // Three matches of three groups, the middle ones current: every step button can be pressed.
        d.Search(QStringLiteral("(a)(b)(c)"), QStringLiteral("abc abc abc"));
        // Stepping to the second match and its second group enables both Prev and Next for matches
        // and groups, so all four stay in the Tab chain.
        d.Click("IDC_MATCH_NEXT");
        d.Click("IDC_GROUP_NEXT");
        QCOMPARE(d.Text("IDC_GROUP_COUNTER"), QStringLiteral("2 / 3"));
        d.Find<QCheckBox>("IDC_HIGHLIGHT_GROUPS")->setChecked(true);

        // MouseFocusReason puts the focus in the pattern box as a click would; this is the first
        // entry of kTabOrder.
        d.Find("IDC_PATTERN_EDIT")->setFocus(Qt::MouseFocusReason);
        QStringList walked{FocusName()};
        // Out of the two boxes with Ctrl+Tab, then Tab.
        Press(d, Qt::Key_Tab, Qt::ControlModifier);
        walked << FocusName();
        Press(d, Qt::Key_Tab, Qt::ControlModifier);
        walked << FocusName();
        // The mark is checked from the third stop on, once the focus has left the two text boxes.
        VerifyMarked(d);
        // Plain Tab from here on. The loop stops once it has as many names as kTabOrder, so an
        // extra stop or a skipped control shows up as a mismatched list.
        while (walked.size() < kTabOrder.size()) {
            Press(d, Qt::Key_Tab);
            walked << FocusName();
            VerifyMarked(d);
        }
        QCOMPARE(walked, kTabOrder);

        // Back the same way into the subject box, and out of it with Ctrl+Shift+Tab.
        QStringList back{FocusName()};
        // Starts on the last control (IDC_LINK_DONATE) and prepends each Shift+Tab stop, so the
        // list reads forward. Stopping at size - 1 leaves the walk on the subject box,
        // kTabOrder[1], so the list equals kTabOrder without the pattern box.
        while (back.size() < kTabOrder.size() - 1) {
            Press(d, Qt::Key_Backtab, Qt::ShiftModifier);
            back.prepend(FocusName());
        }
        QCOMPARE(back, kTabOrder.mid(1));
        // Ctrl+Shift+Tab leaves the subject box backwards, into the pattern box.
        Press(d, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(FocusName(), QStringLiteral("IDC_PATTERN_EDIT"));
        // Round again, both ways.
        Press(d, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(FocusName(), kTabOrder.back());
        Press(d, Qt::Key_Tab);
        QCOMPARE(FocusName(), kTabOrder.front());
        // No Tab or Ctrl+Tab press in the walk typed a character into either box.
        QCOMPARE(d.Text("IDC_PATTERN_EDIT"), QStringLiteral("(a)(b)(c)"));
        QCOMPARE(d.Text("IDC_SUBJECT_EDIT"), QStringLiteral("abc abc abc"));
    }

    void tabSkipsWhatCannotBeUsed()
    {
        DialogDriver d; // no result, an empty recent list
        d.Find("IDC_SEARCH")->setFocus(Qt::MouseFocusReason);
        // With no result, the step buttons are disabled, so Tab from Search stops on Exact Match
        // and then skips the four Prev/Next buttons to reach the match text.
        Press(d, Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("IDC_EXACT_MATCH"));
        Press(d, Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("IDC_MATCH_TEXT"));
        d.Find("IDC_LANGUAGE")->setFocus(Qt::MouseFocusReason);
        // With an empty list, the four recent buttons are disabled, so Shift+Tab from the language
        // box skips them and lands on the list itself.
        Press(d, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusName(), QStringLiteral("IDC_RECENT_LIST"));
    }

    void everyLabelAndButtonHasAKeyOfItsOwn()
    {
        DialogDriver d;
        d.Search(QStringLiteral("a"), QStringLiteral("a")); // the recent buttons are enabled
        // Maps each lower-case key to the first owner that claimed it; a second claim fails with
        // both owners named.
        std::map<QChar, QString> taken;
        auto take = [&](QChar key, const QString& owner) {
            QVERIFY2(!key.isNull(), qPrintable(owner + QStringLiteral(" has no key")));
            QVERIFY2(!taken.count(key),
                     qPrintable(owner + QStringLiteral(" and ") + taken[key] + QStringLiteral(" share ") + key));
            taken[key] = owner;
        };
        // The menu titles claim their letters first, so a button or label reusing one of them,
        // such as the 'f' of "&File", is reported.
        for (QAction* menu : d.Find<QMenuBar>("menuBar")->actions())
            take(Mnemonic(menu->text()), menu->text());
        // Any message box a pressed button raises through the seam is answered No, so the buttons
        // can be pressed here without their confirmed action taking place.
        MessageBoxSeam::SetAnswerer([](const std::u16string&, const std::u16string&) { return IDNO; });
        // Direct children of the dialog only; buttons in other windows or nested deeper are not
        // part of the check.
        for (auto* button : d.dialog().findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (button->text().startsWith(QStringLiteral("<<")) || button->text().startsWith(QStringLiteral(">>")))
                continue; // F3 and F4 step
            if (button->objectName() == QStringLiteral("IDC_HIGHLIGHT_MATCHES"))
                continue; // View > Highlight Matches: the window's words have no letter left for it
            take(Mnemonic(button->text()), button->objectName());
            // Its key presses it.
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            // Each press starts from the subject box, so the Alt key is sent from the same place
            // every time.
            d.Find("IDC_SUBJECT_EDIT")->setFocus(Qt::MouseFocusReason);
            // Turns the key into a key code by its offset from 'a': for 'c', Key_A + 2 is Key_C.
            Press(d, Qt::Key(Qt::Key_A + (Mnemonic(button->text()).unicode() - u'a')), Qt::AltModifier);
            QTRY_VERIFY2(clicks.count() == 1, qPrintable(button->objectName())); // a key's click is animated
        }
        for (auto* label : d.dialog().findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!label->isVisibleTo(&d.dialog()) || label->objectName().startsWith(QStringLiteral("IDC_LINK")) ||
                label->text().isEmpty() || label->property("dialogControlId").toInt() > IDC_MATCHES_LABEL + 2)
                continue; // links, counters and legends are no labels of a control
            take(Mnemonic(label->text()), label->text());
            // A label's Alt key can only move the focus if the label has a buddy. Checking this
            // first gives a clearer failure than the focus comparison below.
            QVERIFY2(label->buddy(), qPrintable(label->text()));
            // The press starts from Search, so the focus seen afterwards must have been moved
            // there by the label's key.
            d.Find("IDC_SEARCH")->setFocus(Qt::MouseFocusReason);
            Press(d, Qt::Key(Qt::Key_A + (Mnemonic(label->text()).unicode() - u'a')), Qt::AltModifier);
            QVERIFY2(QApplication::focusWidget() == label->buddy(), qPrintable(label->text()));
        }
    }

    void inTheRecentListEnterUsesAndDeleteRemoves()
    {
        DialogDriver d;
        // Two runs put two expressions in the recent list. Which row holds which is read back from
        // the model, not assumed.
        d.Search(QStringLiteral("first"), QStringLiteral("x"));
        d.Search(QStringLiteral("second"), QStringLiteral("x"));
        auto* list = d.Find<QAbstractItemView>("IDC_RECENT_LIST");
        const QAbstractItemModel* rows = list->model();
        QCOMPARE(rows->rowCount(), 2);
        list->setFocus(Qt::MouseFocusReason);
        // Row 1 is chosen and its text read back, so the check holds whatever order the list
        // keeps.
        list->setCurrentIndex(rows->index(1, 0));
        const QString chosen = rows->index(1, 0).data().toString();
        // Enter on the list puts the chosen expression into the pattern box and leaves the focus
        // on the list.
        Press(d, Qt::Key_Return);
        QCOMPARE(d.Text("IDC_PATTERN_EDIT"), chosen);
        QVERIFY(d.dialog().isVisible()); // Enter did not end the window
        QCOMPARE(FocusName(), QStringLiteral("IDC_RECENT_LIST"));

        int asked = 0;
        int answer = IDNO;
        QString question;
        // Counts each question, keeps its text and returns whatever answer is set at that moment,
        // so the same answerer serves the No press and then the Yes press.
        MessageBoxSeam::SetAnswerer([&](const std::u16string& text, const std::u16string&) {
            ++asked;
            question = QString::fromStdU16String(text);
            return answer;
        });
        // The first Delete is answered No: one question is asked and both rows stay.
        Press(d, Qt::Key_Delete);
        QCOMPARE(asked, 1);
        QVERIFY(question.startsWith(QStringLiteral("Remove selected expression")));
        QCOMPARE(rows->rowCount(), 2);
        answer = IDYES;
        Press(d, Qt::Key_Delete);
        QCOMPARE(asked, 2);
        QCOMPARE(rows->rowCount(), 1);
        // After Yes, the removed expression appears in no row; match() looks from row 0 for one
        // exact display text.
        QVERIFY(rows->match(rows->index(0, 0), Qt::DisplayRole, chosen, 1, Qt::MatchExactly).isEmpty());
        // Elsewhere Enter keeps its meaning: it types a line break in a box.
        d.Find("IDC_SUBJECT_EDIT")->setFocus(Qt::MouseFocusReason);
        // The subject holds "x" from the two searches, so Return there appends a line break,
        // giving "x\n".
        Press(d, Qt::Key_Return);
        QCOMPARE(d.Text("IDC_SUBJECT_EDIT"), QStringLiteral("x\n"));
    }

    void menuEntriesTickAndSwitchTheBoxes_data()
    {
        // Each row pairs a menu command id with the object name of the check box it mirrors.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("box");
        QTest::newRow("ignore case") << int(ID_TOGGLE_IGNORE_CASE) << QByteArray("IDC_IGNORE_CASE");
        QTest::newRow("ignore whitespace") << int(ID_TOGGLE_IGNORE_WHITESPACE) << QByteArray("IDC_IGNORE_WHITESPACE");
        QTest::newRow("highlight matches") << int(ID_TOGGLE_HIGHLIGHT_MATCHES) << QByteArray("IDC_HIGHLIGHT_MATCHES");
        QTest::newRow("highlight groups") << int(ID_TOGGLE_HIGHLIGHT_GROUPS) << QByteArray("IDC_HIGHLIGHT_GROUPS");
    }

    void menuEntriesTickAndSwitchTheBoxes()
    {
        QFETCH(int, entry);
        QFETCH(QByteArray, box);
        DialogDriver d;
        QAction* action = d.dialog().GetMenuEntry(entry);
        // The entry must exist and be checkable, and it must start in the same state as its box.
        QVERIFY(action && action->isCheckable());
        auto* check = d.Find<QCheckBox>(box.constData());
        const bool before = check->isChecked();
        QCOMPARE(action->isChecked(), before);
        // Triggering the entry flips the box and the entry together.
        action->trigger();
        d.Idle();
        QCOMPARE(check->isChecked(), !before);
        QCOMPARE(action->isChecked(), !before);
        // A click on the box ticks the entry too.
        d.Click(box.constData());
        QCOMPARE(action->isChecked(), before);
    }

    void viewOptionsChangeNoTextAndComeBack()
    {
        {
            DialogDriver d;
            // The tab in the pattern gives ShowTabsAndSpaces something to show.
            d.Type("IDC_PATTERN_EDIT", QStringLiteral("a\tb"));
            auto* box = d.Find<QPlainTextEdit>("IDC_PATTERN_EDIT");
            QVERIFY(!QFontInfo(box->font()).fixedPitch());
            QSignalSpy changes(box, &QPlainTextEdit::textChanged);
            // The undo history is cleared, so any undo step found later could only come from the
            // view options.
            box->document()->clearUndoRedoStacks();
            d.dialog().GetMenuEntry(ID_VIEW_MONOSPACE_FONT)->trigger();
            d.dialog().GetMenuEntry(ID_VIEW_SHOW_BREAKS_AND_TABS)->trigger();
            d.Idle();
            QVERIFY(QFontInfo(box->font()).fixedPitch());
            QVERIFY(box->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
            QVERIFY(box->document()->defaultTextOption().flags() & QTextOption::ShowLineAndParagraphSeparators);
            // The font and the display flags changed with no textChanged signal and no undo step,
            // so the text itself is untouched.
            QCOMPARE(changes.count(), 0);
            QVERIFY(!box->document()->isUndoAvailable());
            QVERIFY(d.dialog().GetMenuEntry(ID_VIEW_MONOSPACE_FONT)->isChecked());
            // The first dialog is closed before the second one is built, so the second starts from
            // what the close left in the profile.
            d.dialog().close();
        }
        DialogDriver d;
        // Both text boxes come back monospaced with tabs shown, not only the one that was typed
        // in.
        for (const char* name : {"IDC_PATTERN_EDIT", "IDC_SUBJECT_EDIT"}) {
            auto* box = d.Find<QPlainTextEdit>(name);
            QVERIFY(QFontInfo(box->font()).fixedPitch());
            QVERIFY(box->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
        }
        QVERIFY(d.dialog().GetMenuEntry(ID_VIEW_SHOW_BREAKS_AND_TABS)->isChecked());
        // Triggering Monospace again puts the subject box back to a proportional font.
        d.dialog().GetMenuEntry(ID_VIEW_MONOSPACE_FONT)->trigger();
        d.Idle();
        QVERIFY(!QFontInfo(d.Find("IDC_SUBJECT_EDIT")->font()).fixedPitch());
    }

private:
    // One temporary profile for the whole run; init empties it before each test.
    TemporaryProfile m_profile;
};

// Generates main(), which builds the application object and runs each private slot as a test.
QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
