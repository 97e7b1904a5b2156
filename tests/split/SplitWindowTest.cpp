// Tools > Split in the real window: std::regex_token_iterator's tokens.
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "ui/Resource.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>

class SplitWindowTest : public QObject {
    Q_OBJECT

    TemporaryProfile m_profile;

    // The window is looked up among the application's children, not the dialog's. It is null until
    // it has been opened once.
    static QWidget* Split() { return qApp->findChild<QWidget*>(QStringLiteral("splitWindow")); }

    static void Open(DialogDriver& d)
    {
        // Actions are named "command" plus the command id, the same scheme DialogDriver::Entry
        // uses. Triggering the action opens the window, and Idle lets it lay itself out.
        QAction* entry = d.dialog().findChild<QAction*>(QStringLiteral("command%1").arg(ID_TOOLS_SPLIT));
        QVERIFY(entry);
        entry->trigger();
        d.Idle();
    }

    static QTableWidget* Tokens(DialogDriver& d)
    {
        auto* table = d.dialog().findChild<QTableWidget*>(QStringLiteral("splitTokens"));
        // qFatal stops the whole run rather than one function, since without the table no check
        // can proceed.
        if (!table)
            qFatal("no token table");
        return table;
    }

    // Each row as "submatch index length token".
    static QStringList Rows(DialogDriver& d)
    {
        QStringList rows;
        QTableWidget* table = Tokens(d);
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            // Column 0 is skipped. An empty token leaves a trailing space after the join, as in
            // "-1 2 0 ".
            for (int c = 1; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            rows << cells.join(QLatin1Char(' '));
        }
        return rows;
    }

    static void SetList(DialogDriver& d, const QString& list)
    {
        auto* edit = d.dialog().findChild<QLineEdit*>(QStringLiteral("splitSubmatches"));
        QVERIFY(edit);
        edit->selectAll();
        // selectAll then typing replaces the list keystroke by keystroke, so the window reacts to
        // each edit as it would for a user.
        QTest::keyClicks(edit, list);
        d.Idle();
    }

private slots:
    void initTestCase() { QVERIFY(m_profile.isValid()); }
    // Each function starts with no profile file, so a list saved by one test never reaches
    // another.
    void init() { ClearProfile(); }

    void listsTheTokensOfEachRunAndOfEachList()
    {
        DialogDriver d;
        Open(d);
        auto* note = d.dialog().findChild<QLabel*>(QStringLiteral("splitNote"));
        QVERIFY(note && note->text().startsWith(QStringLiteral("Press Search or Exact Match")));

        // With the default list -1, "," on "a,,b" gives the pieces between separators: "a" at 0,
        // an empty piece at 2 of length 0, and "b" at 3.
        d.Search(QStringLiteral(","), QStringLiteral("a,,b"));
        QCOMPARE(Rows(d),
                 (QStringList{QStringLiteral("-1 0 1 a"), QStringLiteral("-1 2 0 "), QStringLiteral("-1 3 1 b")}));
        SetList(d, QStringLiteral("-1,0"));
        // Adding 0 lists each "," as well, so three pieces and two separators make five rows. Row
        // 1 is the first "," at 1.
        QCOMPARE(Rows(d).size(), 5);
        QCOMPARE(Rows(d).at(1), QStringLiteral("0 1 1 ,"));

        // A group that took no part is a token of its own, with no place.
        d.Search(QStringLiteral("(x)?,"), QStringLiteral("a,b"));
        // For the one match, unmatched group 1 comes first, then the prefix "a". The trailing "b"
        // is the final -1 token.
        SetList(d, QStringLiteral("1,-1"));
        QCOMPARE(Rows(d), (QStringList{QStringLiteral("1 - 0 <not matched>"), QStringLiteral("-1 0 1 a"),
                                       QStringLiteral("-1 2 1 b")}));

        // "x" is not a list of submatch numbers, so the note asks for submatches and the table is
        // emptied.
        SetList(d, QStringLiteral("x"));
        QVERIFY(note->isVisible());
        QVERIFY(note->text().startsWith(QStringLiteral("Type the submatches")));
        QCOMPARE(Tokens(d)->rowCount(), 0);
    }

    // The box counts a line break once where the run, with CR LF, counts two.
    void aClickOnATokenSelectsItInTheString()
    {
        DialogDriver d;
        // The box holds "a", a line break, then "b" at 2. The row's index and the selection's
        // start must both give 2.
        d.Search(QStringLiteral("b"), QStringLiteral("a\nb c"));
        Open(d);
        SetList(d, QStringLiteral("0"));
        QCOMPARE(Rows(d), QStringList{QStringLiteral("0 2 1 b")});
        QTableWidget* table = Tokens(d);
        // Column 4 holds the token's text. Clicking its centre in the viewport acts as a user's
        // click on the row.
        const QRect cell = table->visualItemRect(table->item(0, 4));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        d.Idle();
        auto* box = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        QCOMPARE(box->textCursor().selectedText(), QStringLiteral("b"));
        QCOMPARE(box->textCursor().selectionStart(), 2);
    }

    // The list typed comes back with the next session, and lists the tokens
    // for it before the window is opened again; junk in the profile leaves
    // the default.
    void theListGoesWithTheSession()
    {
        {
            DialogDriver d;
            Open(d);
            SetList(d, QStringLiteral("-1,0"));
            d.dialog().close();
        }
        {
            DialogDriver again;
            // The search runs before the window opens, so the rows below come from the saved list
            // with nothing typed.
            again.Search(QStringLiteral(","), QStringLiteral("a,b"));
            Open(again);
            QCOMPARE(again.dialog().findChild<QLineEdit*>(QStringLiteral("splitSubmatches"))->text(),
                     QStringLiteral("-1,0"));
            QCOMPARE(Rows(again),
                     (QStringList{QStringLiteral("-1 0 1 a"), QStringLiteral("0 1 1 ,"), QStringLiteral("-1 2 1 b")}));
            again.dialog().close();
        }
        {
            // Kept even when the window was not opened in the session between.
            DialogDriver unopened;
            unopened.dialog().close();
        }
        // After the session that never opened the window, the profile still holds the list typed
        // two sessions ago.
        QCOMPARE(QSettings().value(QStringLiteral("Session/split.submatches")).toString(), QStringLiteral("-1,0"));
        // A value holding a line feed is not taken as a list, so the field shows the default -1.
        ChangeProfile([](ProfileValues& values) { values.Set("Session", "split.submatches", u"1\n2"); });
        DialogDriver junk;
        Open(junk);
        QCOMPARE(junk.dialog().findChild<QLineEdit*>(QStringLiteral("splitSubmatches"))->text(), QStringLiteral("-1"));
    }
};

QTEST_MAIN(SplitWindowTest)
#include "SplitWindowTest.moc"
