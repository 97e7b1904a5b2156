// The subject's copy that runs started by themselves read: whatever edits
// reach the box, a snapshot is the box's raw text, and a snapshot handed out
// never changes afterwards.

#include "platform/TextMirror.h"
#include "platform/RichEdit.h"

#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <random>

namespace {

using Edit = std::function<void(QPlainTextEdit&)>;

// Inserts through a fresh cursor on the document, so the box's own cursor stays where it was and
// no key events are involved.
void Insert(QPlainTextEdit& box, int at, const QString& text)
{
    QTextCursor cursor(box.document());
    cursor.setPosition(at);
    cursor.insertText(text);
}

// Selects from `from` to `to` with KeepAnchor and deletes. A range that spans a line break removes
// the break as well.
void Remove(QPlainTextEdit& box, int from, int to)
{
    QTextCursor cursor(box.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// toRawText keeps the document's own separators, for example U+2029 between paragraphs, so the
// mirror is held to that form rather than to plain text.
std::u16string Raw(const QPlainTextEdit& box)
{
    return box.document()->toRawText().toStdU16String();
}

} // namespace

class TextMirrorTest : public QObject {
    Q_OBJECT

private slots:
    void snapshotFollowsEveryKindOfEdit_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<Edit>("edit");
        // This text is 17 characters long: "one" and a break take positions 0 to 3, "two two"
        // starts at 4, and "three" starts at 12.
        const QString lines = QStringLiteral("one\ntwo\u00a0two\nthree");
        // One 100000-character paragraph, followed by "\nend".
        const QString big = QString(100000, QChar(u'b')) + QStringLiteral("\nend");
        QTest::newRow("typed at the end") << lines << Edit([](QPlainTextEdit& b) {
            b.moveCursor(QTextCursor::End);
            QTest::keyClicks(&b, QStringLiteral("xy"));
        });
        QTest::newRow("typed at the start") << lines << Edit([](QPlainTextEdit& b) {
            b.moveCursor(QTextCursor::Start);
            QTest::keyClicks(&b, QStringLiteral("xy"));
        });
        QTest::newRow("Enter in the middle") << lines << Edit([](QPlainTextEdit& b) {
            b.textCursor().setPosition(5);
            QTextCursor c = b.textCursor();
            c.setPosition(5);
            // textCursor() returns a copy, so the Enter lands at position 5 only once
            // setTextCursor installs the moved cursor.
            b.setTextCursor(c);
            QTest::keyClick(&b, Qt::Key_Return);
        });
        QTest::newRow("Backspace joins lines") << lines << Edit([](QPlainTextEdit& b) {
            QTextCursor c = b.textCursor();
            // Position 4 is the start of "two", so Backspace there removes the break after "one".
            c.setPosition(4);
            b.setTextCursor(c);
            QTest::keyClick(&b, Qt::Key_Backspace);
        });
        QTest::newRow("a range over lines removed") << lines << Edit([](QPlainTextEdit& b) { Remove(b, 2, 10); });
        // 17 is the whole length of the text, so nothing is left.
        QTest::newRow("everything removed") << lines << Edit([](QPlainTextEdit& b) { Remove(b, 0, 17); });
        QTest::newRow("text set anew") << lines << Edit([](QPlainTextEdit& b) { b.setPlainText("a\nb"); });
        QTest::newRow("set to empty") << lines << Edit([](QPlainTextEdit& b) { b.clear(); });
        // Starts from empty text, with characters that the raw text must carry as they are.
        QTest::newRow("a line separator and a no-break space")
            << QString() << Edit([](QPlainTextEdit& b) { Insert(b, 0, QStringLiteral("a\u2028b\u00a0c")); });
        QTest::newRow("undo and redo") << lines << Edit([](QPlainTextEdit& b) {
            Insert(b, 3, QStringLiteral("xyz\nw"));
            Remove(b, 0, 2);
            // The first undo reverts the removal and the second reverts the insert. The redo
            // brings the insert back, so changes run both ways.
            b.undo();
            b.undo();
            b.redo();
        });
        // Three separate places change inside one edit block: before "three", at the start and at
        // the end.
        QTest::newRow("several edits in one block") << lines << Edit([](QPlainTextEdit& b) {
            QTextCursor c(b.document());
            c.beginEditBlock();
            c.setPosition(12);
            c.insertText(QStringLiteral("mid"));
            c.setPosition(0);
            c.insertText(QStringLiteral("head\n"));
            c.movePosition(QTextCursor::End);
            c.insertText(QStringLiteral("tail"));
            c.endEditBlock();
        });
        // Only formatting changes, so the text, and so the snapshot, must stay the same.
        QTest::newRow("a format change only") << lines << Edit([](QPlainTextEdit& b) {
            QTextCursor c(b.document());
            c.setPosition(2);
            c.setPosition(9, QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            c.mergeCharFormat(bold);
        });
        QTest::newRow("a large paste in the middle, read at once")
            << lines << Edit([big](QPlainTextEdit& b) { Insert(b, 6, big); });
        QTest::newRow("a large stretch removed, then typing") << big + lines << Edit([](QPlainTextEdit& b) {
            // Removes from position 10 to 90000, inside the run of b's, and then inserts near the
            // start.
            Remove(b, 10, 90000);
            Insert(b, 5, QStringLiteral("k"));
        });
    }

    // A snapshot before the edit, so that the mirror knows the old text,
    // then one after it.
    void snapshotFollowsEveryKindOfEdit()
    {
        QFETCH(QString, start);
        QFETCH(Edit, edit);
        RichEditBox box;
        box.setPlainText(start);
        CRichEditCtrl control;
        control.Attach(&box);
        control.KeepRawText();
        // This first snapshot is taken before any edit.
        QCOMPARE(*control.RawText(), Raw(box));
        edit(box);
        QCOMPARE(*control.RawText(), Raw(box));
        // The control's window text must be the snapshot with its breaks turned into CR LF.
        QCOMPARE(TextWithCrLf(*control.RawText()), control.GetWindowText());
    }

    // Edits at random places, of random sizes, with snapshots now and then:
    // the splicing must never drift from the box.
    void randomEditsNeverDrift()
    {
        QPlainTextEdit box;
        box.setPlainText(QStringLiteral("start\nof the\ntext"));
        TextMirror mirror(box.document());
        // The fixed seed makes the failing round number repeatable.
        std::mt19937 random(7);
        const QString pieces[] = {QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("word "),
                                  QStringLiteral("two\nlines"), QString(70000, QChar(u'z'))};
        std::shared_ptr<const std::u16string> kept;
        std::u16string keptText;
        for (int round = 0; round < 400; ++round) {
            // characterCount includes the final paragraph separator, so subtracting one gives the
            // text's length.
            const int length = box.document()->characterCount() - 1;
            const int at = static_cast<int>(random() % static_cast<unsigned>(length + 1));
            if (random() % 3 == 0 && length > 0) {
                // Removes up to 19 characters, clamped to the end of the text. It only runs when
                // there is text.
                Remove(box, at, std::min(length, at + static_cast<int>(random() % 20)));
            } else {
                // The 70000-character piece is chosen about once in 60 inserts; otherwise one of
                // the first four pieces is used.
                const auto piece = random() % 60 == 0 ? 4 : random() % 4;
                Insert(box, at, pieces[piece]);
            }
            if (random() % 4 == 0) {
                const auto snapshot = mirror.Snapshot();
                QVERIFY2(*snapshot == Raw(box), qPrintable(QStringLiteral("round %1").arg(round)));
                // Holds the first snapshot after each reset, along with a copy of its text, so
                // later edits can be shown not to reach it.
                if (!kept) {
                    kept = snapshot;
                    keptText = *snapshot;
                }
            }
            if (round % 100 == 99) {
                // A snapshot still held elsewhere is left as it was.
                QVERIFY(kept && *kept == keptText);
                kept.reset();
            }
        }
    }

    void textWithCrLf_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no break") << QStringLiteral("abc") << QStringLiteral("abc");
        // Both U+2029 and U+2028 become CR LF, while a lone CR or LF already in the text is left
        // unchanged.
        QTest::newRow("paragraphs") << QStringLiteral("a\u2029b\u2029") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("line separator") << QStringLiteral("\u2028a") << QStringLiteral("\r\na");
        QTest::newRow("lone CR and LF stay") << QStringLiteral("a\rb\nc") << QStringLiteral("a\rb\nc");
    }

    void textWithCrLf()
    {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        // The conversion works on std::u16string, so each row is converted in and out of QString.
        QCOMPARE(QString::fromStdU16String(TextWithCrLf(raw.toStdU16String())), text);
    }
};

// QTEST_MAIN supplies main, which sets up the application object the widgets need and runs each
// private slot as a test.
QTEST_MAIN(TextMirrorTest)
#include "TextMirrorTest.moc"
