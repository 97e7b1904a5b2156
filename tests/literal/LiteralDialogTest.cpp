// Literals here are ordinary ones: the meta-object compiler misreads raw literals that hold quotes.
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "platform/MessageBox.h"
#include "ui/Resource.h"

#include <QAction>
#include <QClipboard>

class LiteralDialogTest : public QObject {
    Q_OBJECT

    TemporaryProfile m_profile;
    // The text of every message box shown during the current test, filled by the answerer that
    // init sets.
    QStringList m_messages;

    static void PasteLiteralInto(DialogDriver& d, const char* box)
    {
        // The box is focused as if by a mouse click, then Ctrl+Shift+V is sent. Idle lets the
        // dialog act on it before the test reads the box.
        auto* edit = d.Find<QPlainTextEdit>(box);
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        d.Idle();
    }

    static void Command(DialogDriver& d, int id)
    {
        // Entry finds the menu action for the resource id. Triggering it and then idling runs the
        // command as choosing it from the menu would.
        QAction* action = d.Entry(id);
        action->trigger();
        d.Idle();
    }

private slots:
    void initTestCase() { QVERIFY(m_profile.isValid()); }

    void init()
    {
        m_messages.clear();
        // Every message is recorded and answered with IDYES, so no box waits for a user; cleanup
        // removes the answerer.
        MessageBoxSeam::SetAnswerer([this](const std::u16string& text, const std::u16string&) {
            m_messages << QString::fromStdU16String(text);
            return IDYES;
        });
    }

    void cleanup() { MessageBoxSeam::SetAnswerer({}); }

    void pasteGoesToTheBoxWithTheFocus_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("value");
        QTest::newRow("pattern, ordinary") << "IDC_PATTERN_EDIT"
                                           << "\"\\\\d+\\\"x\\\"\""
                                           << "\\d+\"x\"";
        QTest::newRow("subject, raw over lines") << "IDC_SUBJECT_EDIT"
                                                 << "R\"(a\nb)\""
                                                 << "a\nb";
        QTest::newRow("subject, joined") << "IDC_SUBJECT_EDIT"
                                         << "u8\"\\u00e9\"\n  \"\\t!\""
                                         << "\u00e9\t!";
    }

    void pasteGoesToTheBoxWithTheFocus()
    {
        QFETCH(QString, box);
        QFETCH(QString, literal);
        QFETCH(QString, value);
        DialogDriver d;
        // Both boxes start with "<". The pasted value must land after it in the focused box, while
        // the other box stays "<".
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("<"));
        d.Type("IDC_SUBJECT_EDIT", QStringLiteral("<"));
        QGuiApplication::clipboard()->setText(literal);
        PasteLiteralInto(d, qPrintable(box));
        QCOMPARE(d.Text(qPrintable(box)), QStringLiteral("<") + value);
        const char* other = box == QStringLiteral("IDC_PATTERN_EDIT") ? "IDC_SUBJECT_EDIT" : "IDC_PATTERN_EDIT";
        QCOMPARE(d.Text(other), QStringLiteral("<"));
        QVERIFY(m_messages.isEmpty());
    }

    void textThatIsNoLiteralIsRefused()
    {
        DialogDriver d;
        d.Type("IDC_PATTERN_EDIT", QStringLiteral("kept"));
        // The clipboard holds "\d+". The reader stops at index 1 for this text, so the message's
        // "at character 2" counts characters from one.
        QGuiApplication::clipboard()->setText(QStringLiteral("\"\\d+\""));
        PasteLiteralInto(d, "IDC_PATTERN_EDIT");
        QCOMPARE(d.Text("IDC_PATTERN_EDIT"), QStringLiteral("kept"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().contains(QStringLiteral("at character 2")), qPrintable(m_messages.front()));
        QVERIFY2(m_messages.front().contains(QStringLiteral("\\d is no escape sequence")),
                 qPrintable(m_messages.front()));
    }

    void copiedPatternPastesBackTheSame()
    {
        const QString pattern = QStringLiteral("(a)\"b\\ ?");
        // Both copy commands must give something other than the pattern itself that pastes back to
        // it exactly. The raw form is pinned too, with delimiter "re" because the pattern holds
        // )".
        for (int id : {ID_EDIT_COPY_PATTERN_LITERAL, ID_EDIT_COPY_PATTERN_ORDINARY_LITERAL}) {
            DialogDriver d;
            d.Type("IDC_PATTERN_EDIT", pattern);
            Command(d, id);
            const QString literal = QGuiApplication::clipboard()->text();
            QVERIFY(literal != pattern);
            // The box is emptied first, so after the paste it holds only what came from the
            // clipboard.
            d.Retype("IDC_PATTERN_EDIT", QString());
            PasteLiteralInto(d, "IDC_PATTERN_EDIT");
            QCOMPARE(d.Text("IDC_PATTERN_EDIT"), pattern);
            if (id == ID_EDIT_COPY_PATTERN_LITERAL)
                QCOMPARE(literal, QStringLiteral("R\"re((a)\"b\\ ?)re\""));
        }
        QVERIFY(m_messages.isEmpty());
    }
};

QTEST_MAIN(LiteralDialogTest)
#include "LiteralDialogTest.moc"
