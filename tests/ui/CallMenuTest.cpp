// Evaluate > Stack, Syntax Options, Match Flags and Locale in the real window.
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "ui/Resource.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSettings>

class CallMenuTest : public QObject {
    Q_OBJECT

    TemporaryProfile m_profile;

    // Triggering the action by id does what a menu click would. Idle then lets the dialog update
    // its checks and status bar.
    static void Choose(DialogDriver& d, int id)
    {
        d.Entry(id)->trigger();
        d.Idle();
    }

    // A long subject goes in as a user pastes it: typing it would take minutes.
    static void Paste(DialogDriver& d, const char* box, const QString& text)
    {
        // The click gives the box focus, Ctrl+A selects everything, and Ctrl+V replaces it with
        // the clipboard, as a user's paste does.
        QGuiApplication::clipboard()->setText(text);
        auto* edit = d.Find<QPlainTextEdit>(box);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        d.Idle();
    }

private slots:
    void initTestCase() { QVERIFY(m_profile.isValid()); }
    void init() { ClearProfile(); }

    void aRunDeeperThanTheStackIsTheProgramsCrash()
    {
        DialogDriver d;
        // The 8 MiB entry is the one checked in a fresh profile.
        QVERIFY(d.Entry(ID_STACK_8M)->isChecked());
        Choose(d, ID_STACK_1M);
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("(a|b)*"));
        // With a 1 MiB stack, the test expects "(a|b)*" over 3000 a's to end in the stack-overflow
        // message instead of a result.
        Paste(d, "IDC_SUBJECT_EDIT", QString(3000, QLatin1Char('a')));
        d.Click("IDC_EXACT_MATCH");
        QVERIFY2(d.Text("IDC_MATCH_TEXT")
                     .startsWith(QStringLiteral("Stack overflow: a program with a 1 MiB stack\ncrashes here (this "
                                                "run needed ")),
                 qPrintable(d.Text("IDC_MATCH_TEXT")));
        // The status summary gives a short form. Its tooltip holds the whole sentence, with no
        // line break, unlike the pane.
        QVERIFY2(d.Text("statusSummary").startsWith(QStringLiteral("Stack overflow: needs ")),
                 qPrintable(d.Text("statusSummary")));
        QVERIFY(d.Find<QLabel>("statusSummary")
                    ->toolTip()
                    .startsWith(QStringLiteral("Stack overflow: a program with a 1 MiB stack crashes here (this run "
                                               "needed ")));
        QVERIFY(d.Text("statusCall").contains(QStringLiteral("Stack: 1 MiB")));

        // Unlimited, the result shows, and the status bar still says what the stack took.
        Choose(d, ID_STACK_UNLIMITED);
        d.Click("IDC_EXACT_MATCH");
        // With no limit, the exact match is the whole 3000-character subject.
        QCOMPARE(d.Text("IDC_MATCH_TEXT").size(), 3000);
        QVERIFY2(d.Text("statusSummary").contains(QStringLiteral(", stack ")), qPrintable(d.Text("statusSummary")));
        QVERIFY(d.Text("statusCall").contains(QStringLiteral("Stack: unlimited")));
    }

    // Every line of the sentence is seen whole in the pane and the status
    // bar at the usual font and at one and a half times it.
    void theStackOverflowReadsWholeAtEitherFontSize_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("1.5x") << 1.5;
    }

    void theStackOverflowReadsWholeAtEitherFontSize()
    {
        QFETCH(double, scale);
        const QFont usual = QApplication::font();
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * scale);
        // The scaled font is set before the DialogDriver is built so the dialog takes it up. It is
        // restored afterwards so later functions see the usual size.
        QApplication::setFont(font);
        {
            DialogDriver d;
            d.dialog().show();
            Choose(d, ID_STACK_512K);
            d.Retype("IDC_PATTERN_EDIT", QStringLiteral("(a|b)*"));
            // 20000 a's against a 512 KiB stack, so the overflow message shows.
            Paste(d, "IDC_SUBJECT_EDIT", QString(20000, QLatin1Char('a')));
            d.Click("IDC_EXACT_MATCH");
            auto* pane = d.Find<QPlainTextEdit>("IDC_MATCH_TEXT");
            const QStringList lines = pane->toPlainText().split(QLatin1Char('\n'));
            // The pane's message is two lines. Each must be narrower than the viewport, and the
            // summary no wider than its label's contents, or part of the text is cut off.
            QCOMPARE(lines.size(), 2);
            for (const QString& line : lines)
                QVERIFY2(pane->fontMetrics().horizontalAdvance(line) < pane->viewport()->width(), qPrintable(line));
            auto* summary = d.Find<QLabel>("statusSummary");
            QVERIFY2(summary->fontMetrics().horizontalAdvance(summary->text()) <= summary->contentsRect().width(),
                     qPrintable(summary->text()));
        }
        QApplication::setFont(usual);
    }

    void flagsAndLocaleReachTheRunTheCodeAndTheNextSession()
    {
        {
            DialogDriver d;
            // The status bar names the locale even before any run.
            QCOMPARE(d.Text("statusCall"), QStringLiteral("Locale: C.UTF-8"));
            // Without multiline, "^" matches only at the start of the string, so "b" after the
            // line break is not found.
            d.Search(QStringLiteral("^b"), QStringLiteral("a\nb"));
            QCOMPARE(d.Text("IDC_MATCH_TEXT"), QString());
            // The flag is reached by its offset from ID_SYNTAX_FIRST, so the test depends on the
            // order of the syntax entries.
            Choose(d, ID_SYNTAX_FIRST + 3); // multiline
            d.Click("IDC_SEARCH");
            QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("b"));
            Choose(d, ID_MATCH_FLAG_FIRST + 0); // match_not_bol: ^ still matches after the line break
            d.Click("IDC_SEARCH");
            // Locale and each option in force are joined by middle dots.
            QCOMPARE(d.Text("statusCall"), QStringLiteral("Locale: C.UTF-8 \u00B7 multiline \u00B7 match_not_bol"));

            d.Retype("IDC_PATTERN_EDIT", QStringLiteral("\\w+"));
            Paste(d, "IDC_SUBJECT_EDIT", QStringLiteral("\u00e9t\u00e9"));
            d.Click("IDC_SEARCH");
            // Under C.UTF-8, \w takes the accented letters, so the match is the whole word. Under
            // C, only the ASCII "t" counts as a word character, and it is the first match.
            QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("\u00e9t\u00e9"));
            Choose(d, ID_LOCALE_C);
            d.Click("IDC_SEARCH");
            QCOMPARE(d.Text("IDC_MATCH_TEXT"), QStringLiteral("t"));
            QVERIFY(d.Text("statusCall").startsWith(QStringLiteral("Locale: C \u00B7")));

            // The copied C++ program must carry the same syntax option, match flag and locale
            // choice the run used.
            d.Entry(ID_EDIT_COPY_CPP)->trigger();
            const QString program = QGuiApplication::clipboard()->text();
            QVERIFY(program.contains(QStringLiteral("std::regex_constants::multiline")));
            QVERIFY(program.contains(QStringLiteral("const auto matchFlags = std::regex_constants::match_not_bol;")));
            QVERIFY(program.contains(QStringLiteral("No locale set")));
            d.dialog().close();
        }
        // A new dialog after the close reads the options the first session saved.
        DialogDriver again;
        QVERIFY(again.Entry(ID_SYNTAX_FIRST + 3)->isChecked());
        QVERIFY(!again.Entry(ID_SYNTAX_FIRST)->isChecked());
        QVERIFY(again.Entry(ID_MATCH_FLAG_FIRST)->isChecked());
        QVERIFY(again.Entry(ID_LOCALE_C)->isChecked());
        QVERIFY(again.Entry(ID_STACK_8M)->isChecked());

        // Junk in the profile leaves the defaults.
        ChangeProfile([](ProfileValues& values) {
            values.Set("Session", "options.stack", u"deep");
            values.Set("Session", "options.matchFlags", u"not_bol,sideways");
            values.Set("Session", "options.locale", u"bad name");
        });
        DialogDriver junk;
        QVERIFY(junk.Entry(ID_STACK_8M)->isChecked());
        QVERIFY(!junk.Entry(ID_MATCH_FLAG_FIRST)->isChecked());
        // An unknown locale name falls back to the ID_LOCALE_USER entry.
        QVERIFY(junk.Entry(ID_LOCALE_USER)->isChecked());
    }
};

QTEST_MAIN(CallMenuTest)
#include "CallMenuTest.moc"
