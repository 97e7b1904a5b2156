/*
 * Exercises the menu bar, the status bar and the windows they open: shortcuts, which entries are
 * enabled, Go To Match, Replace, the library comparison, the libc++ engine program and options
 * kept in the profile. Each test builds a DialogDriver on a TemporaryProfile that init empties,
 * and Press sends keys to the focused widget as a user's keys go. A command that opens a modal
 * window does not return until that window ends. So WhenModal and WhenProgressShows schedule their
 * answers on the event loop before the command runs, and the answers run from inside the modal
 * window's loop. cleanup puts back the message-box answerer, the progress delay and the
 * engine-path environment variable that some tests change.
 */
#include "ChildProcesses.h"
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "eval/EvaluationProgress.h"
#include "platform/MessageBox.h"
#include "ui/Resource.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

#include <functional>
#include <utility>

#include <unistd.h>

// Receives the addresses the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open(), in the order the program asked for them.
    QList<QUrl> urls;
public slots:
    // Registered through QDesktopServices::setUrlHandler, which calls this slot by name with the
    // URL. The test thus sees what would be opened, and no browser starts.
    void open(const QUrl& url) { urls.push_back(url); }
};

class MenuBarTest : public QObject {
    Q_OBJECT

    TemporaryProfile m_profile;

    // Keys go where a user's keys go: to the widget with the focus.
    static void Press(DialogDriver& d, QKeyCombination key)
    {
        // A window manager gives the focus back to the window when a modal one closes.
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(&d.dialog());
        // Falls back to the dialog when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &d.dialog();
        // The key combination is split for keyClick: Qt::CTRL | Qt::Key_G gives Key_G with
        // ControlModifier.
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        d.Idle();
    }

    // The match counter reads "current / total", such as "1 / 3".
    static QString Counter(DialogDriver& d) { return d.Text("IDC_MATCH_COUNTER"); }

    // Answers the next modal window once it is up.
    static void WhenModal(std::function<void(QWidget*)> answer)
    {
        // Posted with zero delay, so it runs only when the event loop next runs, which the modal
        // window's own loop does; by then activeModalWidget() is that window. The answer has to
        // end the window, or the command that opened it does not return.
        QTimer::singleShot(0, qApp, [answer = std::move(answer)] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            answer(modal);
        });
    }

    // Runs act once the progress window of the run about to start is up.
    static void WhenProgressShows(std::function<void(QWidget*)> act)
    {
        // Parented to qApp, not to a test object. It polls every 20 ms because the progress window
        // can show some time after the run starts.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, act = std::move(act)] {
            // Only a visible EvaluationProgress top-level window counts. The timer is stopped
            // before act runs, so act, which may spin the event loop with qWait, fires once.
            // deleteLater is used because the timer is inside its own timeout handler.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<EvaluationProgress*>(window) && window->isVisible()) {
                    poll->deleteLater();
                    poll->stop();
                    act(window);
                    return;
                }
        });
        poll->start(20);
    }

private slots:
    void initTestCase() { QVERIFY(m_profile.isValid()); }

    // Every test starts from an empty profile.
    void init() { ClearProfile(); }
    void cleanup()
    {
        MessageBoxSeam::SetAnswerer({});
        // Restores the usual progress delay after the cancel test sets it to zero.
        ProgressSeam::SetDelay(kProgressDelay);
        // Removes the bad engine path set by the missing-engine test, so later tests find the real
        // program.
        qunsetenv("GLYPHWICK_ENGINE_LIBCXX");
    }

    void barsFrameTheDialogWithoutMovingItsControls()
    {
        DialogDriver d;
        auto* bar = d.Find<QMenuBar>("menuBar");
        auto* status = d.Find<QStatusBar>("statusBar");
        QStringList titles;
        for (QAction* menu : bar->actions())
            titles << menu->text();
        // The menu titles in bar order, with their '&' marks.
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "Vie&w", "E&valuate", "&Tools", "&Help"}));

        const QRect pattern = d.Find("IDC_PATTERN_EDIT")->geometry();
        const QRect subject = d.Find("IDC_SUBJECT_EDIT")->geometry();
        // The controls sit between the bars: the pattern box below the menu bar, the last link
        // above the status bar, and the status bar ending on the dialog's last pixel row, height -
        // 1, because QRect::bottom is inclusive.
        QVERIFY(pattern.top() >= bar->geometry().bottom());
        QVERIFY(d.Find("IDC_LINK_DONATE")->geometry().bottom() <= status->geometry().top());
        QCOMPARE(status->geometry().bottom(), d.dialog().height() - 1);
        QCOMPARE(pattern.left(), subject.left()); // the template's places, shifted as one
        // Every visible direct child lies wholly inside the dialog, so adding the bars pushed no
        // control out.
        for (QWidget* child : d.dialog().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(&d.dialog()))
                QVERIFY2(d.dialog().rect().contains(child->geometry()), qPrintable(child->objectName()));
    }

    void shortcutsRunTheButtonsCommands()
    {
        DialogDriver d;
        // The pattern has two groups, a first word character and the rest, so "ab cd ef" gives
        // three matches of two groups each.
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("(\\w)(\\w*)"));
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("ab cd ef"));
        // Ctrl+Return runs Search from inside the subject box.
        Press(d, Qt::CTRL | Qt::Key_Return);
        QCOMPARE(Counter(d), QStringLiteral("1 / 3"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("ab"));
        QCOMPARE(d.Text("IDC_SUBJECT_EDIT"), QStringLiteral("ab cd ef")); // no line break typed

        // Two F3 presses step from match 1 to match 3 of 3.
        Press(d, Qt::Key_F3);
        Press(d, Qt::Key_F3);
        QCOMPARE(Counter(d), QStringLiteral("3 / 3"));
        Press(d, Qt::Key_F3); // at the end: the entry is disabled, nothing moves
        QCOMPARE(Counter(d), QStringLiteral("3 / 3"));
        Press(d, Qt::SHIFT | Qt::Key_F3);
        QCOMPARE(Counter(d), QStringLiteral("2 / 3"));
        // From match 2, "cd", F4 steps to group 2, "d"; Shift+F4 then goes back to group 1.
        Press(d, Qt::Key_F4);
        QCOMPARE(d.Text("IDC_GROUP_COUNTER"), QStringLiteral("2 / 2"));
        QCOMPARE(d.Text("IDC_GROUP_TEXT"), QStringLiteral("d"));
        Press(d, Qt::SHIFT | Qt::Key_F4);
        QCOMPARE(d.Text("IDC_GROUP_COUNTER"), QStringLiteral("1 / 2"));

        // Ctrl+Shift+Return is Exact Match, and the whole subject does not match the pattern.
        Press(d, Qt::CTRL | Qt::SHIFT | Qt::Key_Return);
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString()); // no exact match: empty pane, no counters
        QVERIFY(!d.Visible("IDC_MATCH_NEXT"));
        // F5 runs a plain search again, back to match 1 of 3.
        Press(d, Qt::Key_F5);
        QCOMPARE(Counter(d), QStringLiteral("1 / 3"));
    }

    void entriesAreEnabledWhereTheButtonsAre()
    {
        DialogDriver d;
        // With no result, each step entry, Go To Match, Copy Match and Use is disabled, while
        // Search and Exact Match stay enabled.
        for (int id : std::initializer_list<int>{IDC_MATCH_NEXT, IDC_MATCH_PREV, IDC_GROUP_NEXT, IDC_GROUP_PREV,
                                                 ID_EVALUATE_GO_TO_MATCH, ID_EDIT_COPY_MATCH, IDC_RECENT_USE})
            QVERIFY2(!d.Entry(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(d.Entry(IDC_SEARCH)->isEnabled());
        QVERIFY(d.Entry(IDC_EXACT_MATCH)->isEnabled());

        // "a(b)?" on "a ab" gives two matches. Only Next Match is enabled, and Next Group stays
        // disabled because the pattern has only one group.
        d.Search(QStringLiteral("a(b)?"), QStringLiteral("a ab"));
        QVERIFY(d.Entry(IDC_MATCH_NEXT)->isEnabled());
        QVERIFY(!d.Entry(IDC_MATCH_PREV)->isEnabled());
        QVERIFY(!d.Entry(IDC_GROUP_NEXT)->isEnabled());
        QVERIFY(d.Entry(ID_EVALUATE_GO_TO_MATCH)->isEnabled());
        QVERIFY(d.Entry(ID_EDIT_COPY_MATCH)->isEnabled());
        QVERIFY(d.Entry(IDC_RECENT_USE)->isEnabled());

        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("!")); // an edit discards the result
        QVERIFY(!d.Entry(IDC_MATCH_NEXT)->isEnabled());
        QVERIFY(!d.Entry(ID_EVALUATE_GO_TO_MATCH)->isEnabled());
        QVERIFY(!d.Entry(ID_EDIT_COPY_MATCH)->isEnabled());
    }

    void menuEntriesRunTheirCommands()
    {
        DialogDriver d;
        // The pattern spans the line break, so the copied match contains one.
        d.Search(QStringLiteral("b\\r?\\nc"), QStringLiteral("ab\ncd"));
        d.Entry(ID_EDIT_COPY_MATCH)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b\nc")); // the platform's line break

        // Ctrl+Shift+C in the pattern box copies a C++ program. The program holds the pattern as a
        // raw string, uses std::wsregex_iterator and names the library.
        QTest::keyClick(d.Find<QWidget>("IDC_PATTERN_EDIT"), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QString program = QGuiApplication::clipboard()->text();
        QVERIFY2(program.contains(QStringLiteral("R\"(b\\r?\\nc)\"")), qPrintable(program));
        QVERIFY(program.contains(QStringLiteral("std::wsregex_iterator")));
        QVERIFY(program.contains(QStringLiteral("libstdc++")));

        // The pattern is retyped before Use, so getting the searched expression back shows that
        // Use reads the recent list and not the box.
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("zz"));
        auto* recent = d.Find<QAbstractItemView>("IDC_RECENT_LIST");
        recent->setCurrentIndex(recent->model()->index(0, 0));
        d.Entry(IDC_RECENT_USE)->trigger();
        d.Idle();
        QCOMPARE(d.Text("IDC_PATTERN_EDIT"), QStringLiteral("b\\r?\\nc"));

        QStringList said;
        // Caption and text are joined with '|', so one string check covers both.
        MessageBoxSeam::SetAnswerer([&said](const std::u16string& text, const std::u16string& caption) {
            said << ToQString(caption) + QLatin1Char('|') + ToQString(text);
            return IDYES;
        });
        d.Entry(ID_HELP_ABOUT)->trigger();
        QCOMPARE(said.size(), 1);
        QVERIFY(said[0].startsWith(QStringLiteral("About Glyphwick|Glyphwick ")));
        QVERIFY(said[0].contains(QStringLiteral("Qt " QT_VERSION_STR)));
        QVERIFY(said[0].contains(QStringLiteral("libstdc++")));

        UrlCatcher catcher;
        // Handlers for both https and file catch what F1 opens, so exactly one address of either
        // kind must be asked for. They are removed straight after so later tests are not affected.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        Press(d, Qt::Key_F1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls.size(), 1);
    }

    void altLetterOpensAMenu()
    {
        DialogDriver d;
        d.Find("IDC_PATTERN_EDIT")->setFocus();
        // Alt+V opens Evaluate, whose title "E&valuate" marks v; View's title "Vie&w" marks w
        // instead.
        Press(d, Qt::ALT | Qt::Key_V);
        // The popup can appear only after the key's events settle, so the check waits for it.
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("E&valuate"));
        // The first Escape closes the menu and the second leaves the menu bar; neither closes the
        // dialog.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(d.Find<QMenuBar>("menuBar"), Qt::Key_Escape);
        d.Idle();
        QVERIFY(d.dialog().isVisible()); // Escape closed the menu, not the window
    }

    void quitSavesAndEnds()
    {
        auto d = std::make_unique<DialogDriver>();
        d->Search(QStringLiteral("q+"), QStringLiteral("aqq"));
        QSignalSpy finished(&d->dialog(), &QDialog::finished);
        // Ctrl+Q ends the dialog during the press itself. The recent list is then already in
        // QSettings as the one expression with a trailing line break.
        Press(*d, Qt::CTRL | Qt::Key_Q);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(QSettings().value(QStringLiteral("AppData/RecentExpressions")).toString(), QStringLiteral("q+\n"));
    }

    void goToMatchAtBothEndsAndOutOfRange()
    {
        DialogDriver d;
        // Twelve single digits, each one a match, so the counter starts at 1 / 12.
        d.Search(QStringLiteral("\\d"), QStringLiteral("1 2 3 4 5 6 7 8 9 0 1 2"));
        QCOMPARE(Counter(d), QStringLiteral("1 / 12"));

        // Arms WhenModal, presses Ctrl+G and returns the error text the window showed, or an empty
        // string if the number was accepted.
        auto goTo = [&d](const QString& typed) {
            QString error;
            WhenModal([typed, &error](QWidget* modal) {
                auto* number = modal->findChild<QLineEdit*>(QStringLiteral("goToMatchNumber"));
                // Ctrl+A selects whatever the field holds, so the typed text replaces it.
                QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(number, typed);
                QTest::keyClick(number, Qt::Key_Return);
                // Still visible after Return means the number was refused. The error label is read
                // before Escape closes the window.
                if (modal->isVisible()) { // said no: note why and give up
                    error = modal->findChild<QLabel*>(QStringLiteral("goToMatchError"))->text();
                    QTest::keyClick(number, Qt::Key_Escape);
                }
            });
            Press(d, Qt::CTRL | Qt::Key_G);
            return error;
        };
        // 12, the last match, is accepted. Its text is the final "2", and Next Match is disabled
        // at the end.
        QCOMPARE(goTo(QStringLiteral("12")), QString());
        QCOMPARE(Counter(d), QStringLiteral("12 / 12"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("2"));
        QVERIFY(!d.Enabled("IDC_MATCH_NEXT"));
        // Spaces around the number are accepted; match 1 is at index 0.
        QCOMPARE(goTo(QStringLiteral(" 1 ")), QString());
        QCOMPARE(Counter(d), QStringLiteral("1 / 12"));
        QCOMPARE(d.Text("IDC_MATCH_INDEX"), QStringLiteral("Index: 0"));

        // 13 and 0 fall outside 1 to 12, and "x1" is not a number. Each gets its own message, and
        // the current match stays where it was.
        QCOMPARE(goTo(QStringLiteral("13")), QStringLiteral("There is no match 13. Type a match number from 1 to 12."));
        QCOMPARE(goTo(QStringLiteral("0")), QStringLiteral("There is no match 0. Type a match number from 1 to 12."));
        QCOMPARE(goTo(QStringLiteral("x1")),
                 QStringLiteral("\u201Cx1\u201D is not a number. Type a match number from 1 to 12."));
        QCOMPARE(Counter(d), QStringLiteral("1 / 12")); // nothing moved
    }

    // The out-of-range message is seen whole, at the desktop's font and at 1.5 times it.
    void goToMatchMessageFitsItsText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("desktop font") << 1.0;
        QTest::newRow("1.5 times") << 1.5;
    }

    void goToMatchMessageFitsItsText()
    {
        QFETCH(double, scale);
        const QFont desktop = QApplication::font();
        QFont larger = desktop;
        // Scaled from the desktop point size: 10 pt becomes 15 pt at 1.5.
        larger.setPointSizeF(desktop.pointSizeF() * scale);
        QApplication::setFont(larger);
        {
            DialogDriver d;
            // There is only one match, so typing 2 is out of range and brings up the error label.
            d.Search(QStringLiteral("\\d"), QStringLiteral("1"));
            QRect shown, needed, window;
            WhenModal([&](QWidget* modal) {
                auto* number = modal->findChild<QLineEdit*>(QStringLiteral("goToMatchNumber"));
                QTest::keyClicks(number, QStringLiteral("2"));
                QTest::keyClick(number, Qt::Key_Return);
                // Lets the label lay out its new text before its geometry is read.
                QCoreApplication::processEvents();
                auto* error = modal->findChild<QLabel*>(QStringLiteral("goToMatchError"));
                shown = error->geometry();
                // The size the text takes when wrapped at the label's current width; the large
                // height only keeps the bounding rectangle from clipping.
                needed = error->fontMetrics().boundingRect(QRect(0, 0, shown.width(), 100000), Qt::TextWordWrap,
                                                           error->text());
                window = modal->rect();
                QTest::keyClick(number, Qt::Key_Escape);
            });
            Press(d, Qt::CTRL | Qt::Key_G);
            // The label must be at least as large as the wrapped text in both directions, and it
            // must lie inside the window.
            QVERIFY2(shown.width() >= needed.width() && shown.height() >= needed.height(),
                     qPrintable(QStringLiteral("%1x%2 shown, %3x%4 needed")
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(needed.width())
                                    .arg(needed.height())));
            QVERIFY(window.contains(shown));
        }
        QApplication::setFont(desktop);
    }

    void clickOnAMatchMakesItCurrent_data()
    {
        QTest::addColumn<int>("lineBreaks");
        QTest::addColumn<QString>("index");
        // "three" starts after "one", one line break and "two ": 3 + 1 + 4 = 8 with LF, and 9 when
        // the break counts as CR LF.
        QTest::newRow("LF") << int(ID_LINE_BREAKS_LF) << QStringLiteral("Index: 8");
        QTest::newRow("CR LF counts two") << int(ID_LINE_BREAKS_CRLF) << QStringLiteral("Index: 9");
    }

    void clickOnAMatchMakesItCurrent()
    {
        QFETCH(int, lineBreaks);
        QFETCH(QString, index);
        DialogDriver d;
        // The line-break entry is set before the search, so the run counts its indices that way.
        d.Entry(lineBreaks)->trigger();
        d.Find<QAbstractButton>("IDC_HIGHLIGHT_GROUPS")->click();
        d.Search(QStringLiteral("(\\w)(\\w*)"), QStringLiteral("one\ntwo three"));
        d.Click("IDC_GROUP_NEXT");
        auto* box = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        // Places a cursor at a block and column, takes its caret rectangle, and clicks 2 px right
        // of the caret's middle, so the click lands on the character after the caret.
        auto clickAt = [&](int blockNumber, int column) {
            QTextCursor cursor(box->document()->findBlockByNumber(blockNumber));
            cursor.setPosition(cursor.position() + column);
            const QRect caret = box->cursorRect(cursor);
            // A little right of the caret place: on the character after it.
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, caret.center() + QPoint(2, 0));
            d.Idle();
        };
        clickAt(1, 5); // the 'h' of "three", on the second line
        // The click makes match 3 current with its group counter back at group 1, "t", even though
        // the 'h' lies in group 2.
        QCOMPARE(Counter(d), QStringLiteral("3 / 3"));
        QCOMPARE(d.Text("IDC_MATCH_INDEX"), index);
        QCOMPARE(d.Text("IDC_GROUP_COUNTER"), QStringLiteral("1 / 2"));
        QCOMPARE(d.Text("IDC_GROUP_TEXT"), QStringLiteral("t"));

        clickAt(1, 3); // the space between two matches: only the caret moves
        QCOMPARE(Counter(d), QStringLiteral("3 / 3"));
        QCOMPARE(box->textCursor().blockNumber(), 1); // the caret went there
        // Column 0 of the first line is the 'o' of "one", in match 1.
        clickAt(0, 0);
        QCOMPARE(Counter(d), QStringLiteral("1 / 3"));
        QCOMPARE(d.Text("IDC_PATTERN_EDIT"), QStringLiteral("(\\w)(\\w*)")); // nothing typed anywhere
    }

    void f6WalksThePanesInOrder()
    {
        DialogDriver d;
        d.Find("IDC_PATTERN_EDIT")->setFocus();
        // F6 visits only the panes, skipping buttons and check boxes, and wraps from the group
        // text back to the pattern box.
        const QStringList order{"IDC_SUBJECT_EDIT", "IDC_RECENT_LIST", "IDC_LANGUAGE",
                                "IDC_MATCH_TEXT",   "IDC_GROUP_TEXT",  "IDC_PATTERN_EDIT"};
        for (const QString& name : order) {
            Press(d, Qt::Key_F6);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
        // Shift+F6 walks the same panes backwards.
        Press(d, Qt::SHIFT | Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("IDC_GROUP_TEXT"));
        Press(d, Qt::SHIFT | Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("IDC_MATCH_TEXT"));

        // Tab still types its four spaces.
        d.Find("IDC_PATTERN_EDIT")->setFocus();
        // Inside the pattern box, Tab inserts four spaces and keeps the focus there, unlike F6.
        Press(d, Qt::Key_Tab);
        QCOMPARE(d.Text("IDC_PATTERN_EDIT"), QStringLiteral("    "));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("IDC_PATTERN_EDIT"));
    }

    void everyControlHasAnAccessibleName()
    {
        DialogDriver d;
        for (QWidget* child : d.dialog().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Only widgets with a positive dialogControlId are checked for a name; other children
            // are skipped.
            const int id = child->property("dialogControlId").toInt();
            if (id > 0)
                QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
        }
        QCOMPARE(d.Find("IDC_MATCH_NEXT")->accessibleName(), QStringLiteral("Next Match"));
        QCOMPARE(d.Find("IDC_SUBJECT_EDIT")->accessibleName(), QStringLiteral("String"));
    }

    void statusBarShowsTheRunAndItsOptions()
    {
        DialogDriver d;
        // Before any run, the status fields show the defaults: the iterator rule, LF and
        // libstdc++.
        QCOMPARE(d.Text("statusRule"), QStringLiteral("Rule: regex_iterator"));
        QCOMPARE(d.Text("statusLineBreaks"), QStringLiteral("Line breaks: LF"));
        QCOMPARE(d.Text("statusLibrary"), QStringLiteral("libstdc++"));
        d.Search(QStringLiteral("a"), QStringLiteral("banana"));
        // "a" occurs three times in "banana".
        QVERIFY(d.Text("statusSummary").startsWith(QStringLiteral("Search: 3 matches in ")));
        QCOMPARE(d.Find("IDC_MATCH_COUNTER")->toolTip().isEmpty(), false);

        // A choice made after the run shows with the next run, not on the result it did not make.
        d.Entry(ID_RULE_FRESH_START)->trigger();
        d.Idle();
        QCOMPARE(d.Text("statusRule"), QStringLiteral("Rule: regex_iterator"));
        // Rule changes reach only the next run, so F5 runs again to show the new rule.
        Press(d, Qt::Key_F5);
        QCOMPARE(d.Text("statusRule"), QStringLiteral("Rule: fresh start"));
    }

    void ruleAndLineBreaksReachTheRun()
    {
        DialogDriver d;
        // With the iterator rule, "^\d" on "2024" matches once, as the existing note says; under
        // fresh start the same input gives 4 matches.
        d.Search(QStringLiteral("^\\d"), QStringLiteral("2024"));
        QCOMPARE(Counter(d), QStringLiteral("1 / 1")); // as std::regex_iterator gives it
        d.Entry(ID_RULE_FRESH_START)->trigger();
        Press(d, Qt::Key_F5);
        QCOMPARE(Counter(d), QStringLiteral("1 / 4"));

        // "b" in "a\nb" is at index 2 with LF, and at 3 once CR LF counts the break as two.
        d.Search(QStringLiteral("b"), QStringLiteral("a\nb"));
        QCOMPARE(d.Text("IDC_MATCH_INDEX"), QStringLiteral("Index: 2")); // LF unless told
        d.Entry(ID_LINE_BREAKS_CRLF)->trigger();
        Press(d, Qt::Key_F5);
        QCOMPARE(d.Text("IDC_MATCH_INDEX"), QStringLiteral("Index: 3")); // CR LF counts two
        QCOMPARE(d.Text("statusLineBreaks"), QStringLiteral("Line breaks: CR LF"));
        // The colour is read at the box's own character 2, which is the 'b' because the box holds
        // a single \n.
        QCOMPARE(d.Background("IDC_SUBJECT_EDIT", 2), QColor(192, 255, 144)); // the box still colours the 'b'
        QVERIFY(d.Visible("IDC_MATCH_INDEX"));
        d.Type("IDC_SUBJECT_EDIT", QString()); // no edit, no discard
        QVERIFY(d.Visible("IDC_MATCH_INDEX"));
    }

    void replaceWindowFollowsTheFormatAndEachRun()
    {
        DialogDriver d;
        // Replace opens a window that is not modal, so the test keeps driving the dialog while it
        // stays open.
        d.Entry(ID_TOOLS_REPLACE)->trigger();
        d.Idle();
        auto* window = d.dialog().findChild<QWidget*>(QStringLiteral("replaceWindow"));
        QVERIFY(window && window->isVisible());
        QVERIFY(!window->isModal());
        auto* format = window->findChild<QLineEdit*>(QStringLiteral("replaceFormat"));
        auto* result = window->findChild<QPlainTextEdit*>(QStringLiteral("replaceResult"));
        auto* copy = window->findChild<QAbstractButton*>(QStringLiteral("replaceCopy"));
        QVERIFY(!copy->isEnabled()); // nothing evaluated yet: a note, nothing to copy

        d.Search(QStringLiteral("(\\w)(\\w*)"), QStringLiteral("ab cd\nef"));
        auto retype = [format](const QString& text) {
            QTest::keyClick(format, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(format, text);
        };
        // "$2$1" moves each word's first letter to its end: "ab" gives "ba", "cd" gives "dc", "ef"
        // gives "fe".
        retype(QStringLiteral("$2$1"));
        QCOMPARE(result->toPlainText(), QStringLiteral("ba dc\nfe"));
        QVERIFY(copy->isEnabled());
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ba dc\nfe"));

        window->findChild<QAbstractButton*>(QStringLiteral("replaceStyleSed"))->click();
        // In sed style, $2$1 is copied as it stands for each match.
        QCOMPARE(result->toPlainText(), QStringLiteral("$2$1 $2$1\n$2$1")); // no $ in sed's formats
        // In sed style, \2 is group 2 and & the whole match, so "ab" gives "<bab>".
        retype(QStringLiteral("<\\2&>"));
        QCOMPARE(result->toPlainText(), QStringLiteral("<bab> <dcd>\n<fef>"));
        // First only replaces just the first match and keeps the rest of the text. No copy then
        // drops the text between matches as well, leaving only "<bab>".
        window->findChild<QAbstractButton*>(QStringLiteral("replaceFirstOnly"))->click();
        QCOMPARE(result->toPlainText(), QStringLiteral("<bab> cd\nef"));
        window->findChild<QAbstractButton*>(QStringLiteral("replaceNoCopy"))->click();
        QCOMPARE(result->toPlainText(), QStringLiteral("<bab>"));

        d.Search(QStringLiteral("(x"), QStringLiteral("ab")); // each run, errors too
        QVERIFY(result->toPlainText().contains(QStringLiteral("unmatched")));
        // An invalid pattern puts its error text in the result, which leaves nothing to copy.
        QVERIFY(!copy->isEnabled());
        window->close();
        d.dialog().close(); // the format and flags go with the session

        // A new driver reads the profile the closed dialog left, so the format and the three
        // options must come back.
        DialogDriver again;
        again.Entry(ID_TOOLS_REPLACE)->trigger();
        again.Idle();
        auto* restored = again.dialog().findChild<QWidget*>(QStringLiteral("replaceWindow"));
        QCOMPARE(restored->findChild<QLineEdit*>(QStringLiteral("replaceFormat"))->text(), QStringLiteral("<\\2&>"));
        QVERIFY(restored->findChild<QAbstractButton*>(QStringLiteral("replaceStyleSed"))->isChecked());
        QVERIFY(restored->findChild<QAbstractButton*>(QStringLiteral("replaceFirstOnly"))->isChecked());
        QVERIFY(restored->findChild<QAbstractButton*>(QStringLiteral("replaceNoCopy"))->isChecked());
    }

    // Beside the main window where the screen has room, else covering less of
    // it than on top of its middle; an ordinary window, not one kept above.
    void replaceOpensBesideTheMainWindow()
    {
        DialogDriver d;
        const QRect screen = d.dialog().screen()->availableGeometry();
        // The dialog is put at the screen's top-left, so room beside it is to its right.
        d.dialog().move(screen.topLeft());
        d.Entry(ID_TOOLS_REPLACE)->trigger();
        d.Idle();
        auto* window = d.dialog().findChild<QWidget*>(QStringLiteral("replaceWindow"));
        // An ordinary top-level window: of type Qt::Window, with no transient parent to keep it
        // above the dialog.
        QCOMPARE(window->windowType(), Qt::Window);
        QVERIFY(window->windowHandle());
        QVERIFY(!window->windowHandle()->transientParent());

        const QRect main = d.dialog().frameGeometry();
        const QRect replace = window->frameGeometry();
        QVERIFY(screen.contains(replace));
        // Empty intersections count as 0, since an empty QRect's width times height need not be
        // zero.
        auto area = [](const QRect& r) { return r.isEmpty() ? 0 : r.width() * r.height(); };
        // When both frames fit side by side across the screen they must not overlap. A 1920-wide
        // screen, for example, fits a 700-wide dialog and a 500-wide Replace window.
        if (screen.width() >= main.width() + replace.width()) {
            QCOMPARE(area(main.intersected(replace)), 0);
        } else {
            // Otherwise the Replace window must cover less of the dialog than a window of its size
            // centred on the dialog would.
            QRect middle(QPoint(), replace.size());
            middle.moveCenter(main.center());
            QVERIFY(area(main.intersected(replace)) < area(main.intersected(middle)));
        }
    }

    void compareSaysWhetherTheOtherLibraryAgrees()
    {
        DialogDriver d;
        // Compare is turned on before the search, so the run is also given to the other library.
        // Its verdict arrives later, hence the retrying check with a 20 s bound.
        d.Entry(ID_COMPARE_LIBRARIES)->trigger();
        d.Search(QStringLiteral("a(b)?"), QStringLiteral("ab a"));
        QTRY_COMPARE_WITH_TIMEOUT(d.Text("statusComparison"), QStringLiteral("libc++ agrees"), 20000);
        QVERIFY(d.Visible("statusComparison"));

        // The two libraries' leftmost-longest answers differ in ERE.
        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(2);
        // libstdc++ gives 0 to 8, "WXconcat", and libc++ gives 0 to 13, "WXconcatenate".
        d.Search(QStringLiteral(".*(cat|concatenate)"), QStringLiteral("WXconcatenateYZ"));
        QTRY_VERIFY_WITH_TIMEOUT(d.Text("statusComparison").startsWith(QStringLiteral("libc++ differs: match 1")),
                                 20000);
        // A difference sets the field's standsOut property.
        QVERIFY(d.Find("statusComparison")->property("standsOut").toBool());
        // The field says where; its tooltip says what.
        QCOMPARE(d.Text("statusComparison"), QStringLiteral("libc++ differs: match 1"));
        QVERIFY(d.Find("statusComparison")
                    ->toolTip()
                    .startsWith(QStringLiteral("libc++ differs: match 1: libstdc++ 0 to 8, libc++ 0 to 13\n")));

        // Clicking the field opens the compare window: one row for each match and group, marked
        // with a not-equal sign and bold where the libraries differ.
        QTest::mouseClick(d.Find("statusComparison"), Qt::LeftButton);
        auto* window = d.dialog().findChild<QWidget*>(QStringLiteral("compareWindow"));
        QVERIFY(window && window->isVisible());
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("compareTable"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("\u2260 Match 1"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("0 to 8   WXconcat"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("0 to 13   WXconcatenate"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("\u2260 group 1"));
        QVERIFY(table->item(0, 0)->font().bold());
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("compareDifferences"))->text(),
                 QStringLiteral("One difference: match 1: libstdc++ 0 to 8, libc++ 0 to 13."));

        window->close();

        // The other way round: libc++ answers, libstdc++ is the other library.
        d.Entry(ID_LIBRARY_LIBCXX)->trigger();
        Press(d, Qt::Key_F5);
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("WXconcatenate"));
        QTRY_VERIFY_WITH_TIMEOUT(d.Text("statusComparison").startsWith(QStringLiteral("libstdc++ differs: match 1")),
                                 20000);
        QTest::mouseClick(d.Find("statusComparison"), Qt::LeftButton);
        window = d.dialog().findChild<QWidget*>(QStringLiteral("compareWindow"));
        table = window->findChild<QTableWidget*>(QStringLiteral("compareTable"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("libc++"));
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("libstdc++"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("0 to 13   WXconcatenate"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("0 to 8   WXconcat"));
        window->close();

        // Fresh start is compared under that rule on both sides: 4 matches each, where the iterator finds 1.
        d.Entry(ID_RULE_FRESH_START)->trigger();
        // Each library in turn, with the language box back at index 0 and the same input: 4
        // matches, and the other library agrees.
        for (int library : {ID_LIBRARY_LIBCXX, ID_LIBRARY_LIBSTDCXX}) {
            d.Entry(library)->trigger();
            d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(0);
            d.Search(QStringLiteral("^\\d"), QStringLiteral("2024"));
            QCOMPARE(Counter(d), QStringLiteral("1 / 4"));
            QTRY_COMPARE_WITH_TIMEOUT(d.Text("statusComparison"),
                                      library == ID_LIBRARY_LIBCXX ? QStringLiteral("libstdc++ agrees")
                                                                   : QStringLiteral("libc++ agrees"),
                                      20000);
        }

        d.Entry(ID_COMPARE_LIBRARIES)->trigger(); // off: the field goes
        d.Idle();
        QVERIFY(!d.Visible("statusComparison"));
    }

    // With libc++ chosen, the engine program's answer is the result on show.
    void theChosenLibraryGivesTheResult()
    {
        DialogDriver d;
        d.Entry(ID_LIBRARY_LIBCXX)->trigger();
        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(2); // ERE: the two leftmost-longest answers differ
        d.Search(QStringLiteral(".*(cat|concatenate)"), QStringLiteral("WXconcatenateYZ"));
        QCOMPARE(Counter(d), QStringLiteral("1 / 1"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("WXconcatenate"));
        // Group 1 of the libc++ match is "concatenate", starting at index 2, after "WX".
        QCOMPARE(d.Text("IDC_GROUP_TEXT"), QStringLiteral("concatenate"));
        QCOMPARE(d.Text("IDC_GROUP_INDEX"), QStringLiteral("Index: 2"));
        QCOMPARE(d.Text("statusLibrary"), QStringLiteral("libc++"));
        QVERIFY(d.Text("statusSummary").startsWith(QStringLiteral("Search: 1 match in ")));
        // The Replace window and the C++ code follow the library of the result.
        d.Entry(ID_TOOLS_REPLACE)->trigger();
        auto* replaceWindow = d.dialog().findChild<QWidget*>(QStringLiteral("replaceWindow"));
        auto* format = replaceWindow->findChild<QLineEdit*>(QStringLiteral("replaceFormat"));
        QTest::keyClick(format, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(format, QStringLiteral("[$1]"));
        auto* replaced = replaceWindow->findChild<QPlainTextEdit*>(QStringLiteral("replaceResult"));
        // The Replace window follows the libc++ result: "WXconcatenate" becomes "[concatenate]",
        // and "YZ" is kept.
        QCOMPARE(replaced->toPlainText(), QStringLiteral("[concatenate]YZ"));
        d.Entry(ID_EDIT_COPY_CPP)->trigger();
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("taken from libc++")));

        d.Entry(ID_LIBRARY_LIBSTDCXX)->trigger();
        d.Click("IDC_SEARCH"); // the focus is in the Replace window
        // Back on libstdc++: the shorter match "WXconcat", with group "cat" at index 5 (2 for "WX"
        // plus 3 for "con"). The open Replace window updates to "[cat]enateYZ".
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("WXconcat"));
        QCOMPARE(d.Text("IDC_GROUP_TEXT"), QStringLiteral("cat"));
        QCOMPARE(d.Text("IDC_GROUP_INDEX"), QStringLiteral("Index: 5"));
        QCOMPARE(d.Text("statusLibrary"), QStringLiteral("libstdc++"));
        QCOMPARE(replaced->toPlainText(), QStringLiteral("[cat]enateYZ"));
        replaceWindow->close();

        // Where the two agree: several matches, an unmatched group, a character outside the BMP, stepping.
        d.Entry(ID_LIBRARY_LIBCXX)->trigger();
        d.Find<QComboBox>("IDC_LANGUAGE")->setCurrentIndex(0);
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("a(b)?"));
        d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")
            ->setPlainText(QStringLiteral("ab \U0001F600a")); // keys cannot type it
        d.Click("IDC_SEARCH");
        // "a(b)?" on "ab", a space, the emoji and "a" matches "ab" at 0 and "a" at 5. The emoji
        // takes two UTF-16 units: 2 + 1 + 2 = 5.
        QCOMPARE(Counter(d), QStringLiteral("1 / 2"));
        Press(d, Qt::Key_F3);
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("a"));
        QCOMPARE(d.Text("IDC_MATCH_INDEX"), QStringLiteral("Index: 5"));
        // The second match's group 1 took no part, and the store records it as unmatched.
        QVERIFY(d.dialog().Store().Group(1, 0).matched == false);
        Press(d, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Return)); // Exact Match
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
        QVERIFY(d.dialog().Store().m_exactMode);

        // A pattern only libc++ refuses, in libc++'s words.
        d.Search(QStringLiteral("a**"), QStringLiteral("aaa"));
        QVERIFY2(d.Text("IDC_MATCH_TEXT").contains(QStringLiteral("A repeat expression")),
                 qPrintable(d.Text("IDC_MATCH_TEXT")));
        QVERIFY(!d.Visible("IDC_MATCH_COUNTER"));
    }

    // The engine program's run ends with Cancel and with the window; nothing of it is left behind.
    void cancelAndClosingEndTheEngineProgram()
    {
        const QString slowOnLibcxx = QString(20000, QChar(u'a')); // .*x on it takes libc++ many seconds
        // Zero delay makes the progress window show as soon as the run starts, so the poll finds
        // it.
        ProgressSeam::SetDelay(std::chrono::milliseconds(0));
        {
            DialogDriver d;
            d.Entry(ID_LIBRARY_LIBCXX)->trigger();
            d.Search(QStringLiteral("b"), QStringLiteral("abc"));
            QElapsedTimer clock;
            qint64 cancelledAt = -1;
            QString status;
            // Runs from inside the blocking Search click: records the status text, waits 200 ms,
            // notes the time and clicks Cancel.
            WhenProgressShows([&](QWidget* progress) {
                status = progress->findChild<QLabel*>("evaluationStatus")->text();
                QTest::qWait(200); // the program is running by now
                cancelledAt = clock.elapsed();
                QTest::mouseClick(progress->findChild<QPushButton*>("evaluationCancel"), Qt::LeftButton);
            });
            d.Retype("IDC_PATTERN_EDIT", QStringLiteral(".*x"));
            d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->setPlainText(slowOnLibcxx);
            clock.start();
            d.Click("IDC_SEARCH");
            // A value of 0 or more means the progress window showed and Cancel was clicked.
            QVERIFY(cancelledAt >= 0);
            QCOMPARE(status, QStringLiteral("Evaluating on libc++\u2026"));
            // Generous, for loaded machines: a run left to finish takes far longer.
            QVERIFY2(clock.elapsed() - cancelledAt < 3000, qPrintable(QString::number(clock.elapsed() - cancelledAt)));
            QVERIFY(d.Text("IDC_MATCH_TEXT").contains(QStringLiteral("error_complexity")) ||
                    d.Text("IDC_MATCH_TEXT").contains(QStringLiteral("complex")));
            QCOMPARE(d.dialog().Store().MatchCount(), 0);
            // No engine process remains after the cancel.
            QCOMPARE(ChildProcesses(), 0);
            // A short search afterwards checks that the next run still works.
            d.Search(QStringLiteral("b"), QStringLiteral("abcb")); // and the next run works
            QCOMPARE(Counter(d), QStringLiteral("1 / 2"));
        }
        DialogDriver d;
        d.Entry(ID_LIBRARY_LIBCXX)->trigger();
        QElapsedTimer clock;
        // This time the dialog is closed while the run is going; that too must end the run quickly
        // and leave no child process.
        WhenProgressShows([&](QWidget*) {
            QTest::qWait(200);
            clock.start();
            d.dialog().close();
        });
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral(".*x"));
        d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT")->setPlainText(slowOnLibcxx);
        d.Click("IDC_SEARCH");
        // The clock is valid only if the close ran from the progress callback.
        QVERIFY(clock.isValid());
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!d.dialog().isVisible());
        QCOMPARE(ChildProcesses(), 0);
    }

    void aMissingEngineProgramIsSaidAndLosesNothing()
    {
        DialogDriver d;
        d.Search(QStringLiteral("b"), QStringLiteral("abcb"));
        d.Entry(ID_LIBRARY_LIBCXX)->trigger();
        d.Entry(ID_COMPARE_LIBRARIES)->trigger();
        // Points the engine path at a file that does not exist; the answerer collects the message
        // that names it.
        qputenv("GLYPHWICK_ENGINE_LIBCXX", "/nonexistent/glyphwick-engine-libc++");
        QStringList said;
        MessageBoxSeam::SetAnswerer([&](const std::u16string& text, const std::u16string&) {
            said << QString::fromStdU16String(text);
            return 0;
        });
        // F5 with libc++ chosen tries the missing program. The failure is told once, and the
        // libstdc++ result on show stays.
        Press(d, Qt::Key_F5);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(QStringLiteral("/nonexistent/glyphwick-engine-libc++")), qPrintable(said[0]));
        // The result on show stays, and the library it came from.
        QCOMPARE(Counter(d), QStringLiteral("1 / 2"));
        QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("b"));
        QCOMPARE(d.Text("statusLibrary"), QStringLiteral("libstdc++"));

        // Compare from libstdc++ says so in the status bar.
        d.Entry(ID_LIBRARY_LIBSTDCXX)->trigger();
        Press(d, Qt::Key_F3);
        Press(d, Qt::Key_F5);
        QCOMPARE(Counter(d), QStringLiteral("1 / 2")); // a new run
        QCOMPARE(d.Text("statusComparison"), QStringLiteral("libc++ engine program missing"));
    }

    void optionsAreCheckedAndRestoredAfterARestart()
    {
        {
            DialogDriver d;
            // A fresh profile starts with the defaults: the iterator rule, LF, libstdc++ and no
            // comparison.
            QVERIFY(d.Entry(ID_RULE_ITERATOR)->isChecked());
            QVERIFY(d.Entry(ID_LINE_BREAKS_LF)->isChecked());
            QVERIFY(d.Entry(ID_LIBRARY_LIBSTDCXX)->isChecked());
            QVERIFY(!d.Entry(ID_COMPARE_LIBRARIES)->isChecked());
            // CR LF, no longer the default, is kept as any other choice.
            for (int id : {ID_RULE_FRESH_START, ID_LINE_BREAKS_CRLF, ID_LIBRARY_LIBCXX, ID_COMPARE_LIBRARIES})
                d.Entry(id)->trigger();
            d.Idle();
            QVERIFY(d.Entry(ID_RULE_FRESH_START)->isChecked());
            QVERIFY(!d.Entry(ID_RULE_ITERATOR)->isChecked());
            d.dialog().close();
        }
        // A second driver reads what closing the first one left in the profile.
        DialogDriver again;
        QVERIFY(again.Entry(ID_RULE_FRESH_START)->isChecked());
        QVERIFY(again.Entry(ID_LINE_BREAKS_CRLF)->isChecked());
        QVERIFY(again.Entry(ID_LIBRARY_LIBCXX)->isChecked());
        QVERIFY(again.Entry(ID_COMPARE_LIBRARIES)->isChecked());
        QCOMPARE(again.Text("statusRule"), QStringLiteral("Rule: fresh start"));

        // Junk in the profile leaves the defaults.
        ChangeProfile([](ProfileValues& values) {
            values.Set("Session", "options.rule", u"sideways");
            values.Set("Session", "options.compare", u"7");
        });
        DialogDriver junk;
        QVERIFY(junk.Entry(ID_RULE_ITERATOR)->isChecked());
        QVERIFY(!junk.Entry(ID_COMPARE_LIBRARIES)->isChecked());
    }
};

// Generates main(), which builds the application object and runs each private slot as a test.
QTEST_MAIN(MenuBarTest)
#include "MenuBarTest.moc"
