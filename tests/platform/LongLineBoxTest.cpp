// The box lays out very long lines in pieces. Whatever the user does, it
// must look and behave as Qt's own plain text box does with the same text.

#include "platform/RichEdit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>

#include <random>

namespace {

// Words, now and then with a combining accent or a letter beyond the BMP (a
// piece must not end inside either) or a run of x longer than any word.
QString LongLine(int length, unsigned seed)
{
    static const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog"};
    std::mt19937 random(seed);
    QString text;
    while (text.size() < length) {
        text += QString::fromLatin1(words[random() % 8]);
        switch (random() % 7) {
        case 0:
            text += QChar(0x0301);
            break;
        case 1:
            text += QString::fromUcs4(U"\U00010400");
            break;
        default:
            break;
        }
        if (random() % 9 == 0)
            text += QString(70, QChar(u'x'));
        text += QChar(u' ');
    }
    return text;
}

// A rectangle of the view moved to where the line starts, so that boxes
// scrolled sideways differently compare.
QRect InTheText(const QPlainTextEdit& box, const QRect& rect)
{
    return rect.translated(box.horizontalScrollBar()->value(), 0);
}

// The fixed system font and the proportional one the dialog's boxes use.
void Fonts()
{
    QTest::addColumn<QFont>("font");
    QTest::newRow("fixed") << QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QTest::newRow("proportional") << QApplication::font();
}

// Our box and Qt's plain box side by side, given the same text and keys.
struct Pair {
    RichEditBox ours;
    QPlainTextEdit plain;

    Pair(const QString& text, const QFont& font)
    {
        for (QPlainTextEdit* box : Boxes()) {
            box->setLineWrapMode(QPlainTextEdit::NoWrap);
            box->setFont(font);
            box->resize(420, 160);
            box->setPlainText(text);
            box->show();
        }
        QApplication::setActiveWindow(&ours);
        Settle();
    }

    std::vector<QPlainTextEdit*> Boxes() { return {&ours, &plain}; }

    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        for (QPlainTextEdit* box : Boxes()) {
            box->setFocus();
            QTest::keyClick(box, key, modifiers);
        }
        Settle();
    }

    void Type(const QString& text)
    {
        for (QPlainTextEdit* box : Boxes()) {
            box->setFocus();
            QTest::keyClicks(box, text);
        }
        Settle();
    }

    void SetCaret(int position, int anchor = -1)
    {
        for (QPlainTextEdit* box : Boxes()) {
            QTextCursor cursor(box->document());
            cursor.setPosition(anchor < 0 ? position : anchor);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
            box->setTextCursor(cursor);
        }
        Settle();
    }

    // Shows the same stretch of text in both.
    void ScrollTo(int x, int line = -1)
    {
        for (QPlainTextEdit* box : Boxes()) {
            box->horizontalScrollBar()->setValue(x);
            if (line >= 0)
                box->verticalScrollBar()->setValue(line);
        }
        Settle();
    }

    // With the focus, so that the caret shows; it does not blink in tests.
    QImage Look(QPlainTextEdit& box)
    {
        QApplication::setActiveWindow(&box);
        box.setFocus();
        Settle();
        box.viewport()->repaint();
        return box.viewport()->grab().toImage();
    }

    bool Agree(const char* where)
    {
        bool same = true;
        auto check = [&](bool ok, const QString& what) {
            if (!ok) {
                qWarning("%s: %s", where, qPrintable(what));
                same = false;
            }
        };
        check(ours.toPlainText() == plain.toPlainText(), QStringLiteral("the texts differ"));
        check(ours.textCursor().position() == plain.textCursor().position() &&
                  ours.textCursor().anchor() == plain.textCursor().anchor(),
              QStringLiteral("caret %1..%2 against %3..%4")
                  .arg(ours.textCursor().anchor())
                  .arg(ours.textCursor().position())
                  .arg(plain.textCursor().anchor())
                  .arg(plain.textCursor().position()));
        check(ours.verticalScrollBar()->maximum() == plain.verticalScrollBar()->maximum(),
              QStringLiteral("vertical range %1 against %2")
                  .arg(ours.verticalScrollBar()->maximum())
                  .arg(plain.verticalScrollBar()->maximum()));
        const bool oursInView = ours.viewport()->rect().contains(ours.CaretRect(ours.textCursor()).center());
        const bool plainInView = plain.viewport()->rect().contains(plain.cursorRect().center());
        check(oursInView == plainInView, QStringLiteral("the caret is in view in one box only"));
        // What an input method is told, from where the text starts.
        for (const auto query : {Qt::ImCursorRectangle, Qt::ImAnchorRectangle}) {
            const QRect mine = InTheText(ours, ours.inputMethodQuery(query).toRect());
            const QRect theirs = InTheText(plain, plain.inputMethodQuery(query).toRect());
            check(mine == theirs, QStringLiteral("input method %1: %2,%3 %4x%5 against %6,%7 %8x%9")
                                      .arg(query)
                                      .arg(mine.x())
                                      .arg(mine.y())
                                      .arg(mine.width())
                                      .arg(mine.height())
                                      .arg(theirs.x())
                                      .arg(theirs.y())
                                      .arg(theirs.width())
                                      .arg(theirs.height()));
        }
        return same;
    }
};

bool LaidOutByQt(const QPlainTextEdit& box, int blockNumber)
{
    return box.document()->findBlockByNumber(blockNumber).layout()->lineCount() > 0;
}

} // namespace

class LongLineBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::styleHints()->setCursorFlashTime(0); }

    // Every caret place agrees with Qt's layout of the whole line, also
    // after edits at and across the pieces' ends.
    void placesAgreeWithQtsLayoutAfterEdits_data() { Fonts(); }
    void placesAgreeWithQtsLayoutAfterEdits()
    {
        QFETCH(QFont, font);
        Pair pair(LongLine(40000, 1), font);
        const QTextBlock block = pair.ours.document()->firstBlock();
        QVERIFY(!LaidOutByQt(pair.ours, 0));
        // Before any edit, exactly where Qt puts it.
        const QString original = block.text();
        for (int position = 0; position <= original.size(); ++position) {
            if (position < original.size() && (original[position].isLowSurrogate() || original[position].isMark()))
                continue;
            QTextCursor ours(pair.ours.document());
            QTextCursor plain(pair.plain.document());
            ours.setPosition(position);
            plain.setPosition(position);
            QCOMPARE(pair.ours.CaretRect(ours).left(), pair.plain.cursorRect(plain).left());
        }
        std::mt19937 random(3);
        for (int edit = 0; edit < 40; ++edit) {
            const int length = pair.plain.document()->firstBlock().length() - 1;
            const int at = static_cast<int>(random() % static_cast<unsigned>(length));
            // Deletes a stretch that may cross a piece's end, types over one, or pastes a
            // stretch longer than a piece; the line stays long enough to be cut.
            const bool room = length > LongLineLayout::kPieceLine + 4000;
            pair.SetCaret(at, room ? std::min(length, at + static_cast<int>(random() % 3000)) : at);
            if (edit % 3 == 0 && room) {
                pair.Key(Qt::Key_Delete);
            } else if (edit % 3 == 1) {
                pair.Type(QStringLiteral("ab c"));
            } else {
                for (QPlainTextEdit* box : pair.Boxes())
                    box->insertPlainText(QString(1500, QChar(u'w')));
                pair.Settle();
            }
            QVERIFY(pair.Agree("after an edit"));
            QVERIFY2(!LaidOutByQt(pair.ours, 0), "an edit laid the whole line out");
        }
        const QString text = pair.plain.document()->firstBlock().text();
        for (int position = 0; position <= text.size(); position += 97) {
            if (text[std::min<qsizetype>(position, text.size() - 1)].isLowSurrogate())
                continue;
            QTextCursor ours(pair.ours.document());
            QTextCursor plain(pair.plain.document());
            ours.setPosition(position);
            plain.setPosition(position);
            pair.ScrollTo(0);
            const int expected = pair.plain.cursorRect(plain).left();
            const int got = pair.ours.CaretRect(ours).left();
            QVERIFY2(got == expected,
                     qPrintable(QStringLiteral("position %1: x %2, Qt's %3").arg(position).arg(got).arg(expected)));
        }

        // Enter breaks the line in two, both long: each keeps its places.
        for (QPlainTextEdit* box : pair.Boxes())
            box->insertPlainText(QString(2 * LongLineLayout::kPieceLine, QChar(u'w')));
        const int middle = pair.plain.document()->firstBlock().length() / 2;
        pair.SetCaret(middle);
        pair.Key(Qt::Key_Return);
        QVERIFY(pair.Agree("Enter"));
        for (int position = middle - 3000; position < middle + 3000; position += 7) {
            QTextCursor ours(pair.ours.document());
            QTextCursor plain(pair.plain.document());
            ours.setPosition(position);
            plain.setPosition(position);
            pair.ScrollTo(0);
            QCOMPARE(pair.ours.CaretRect(ours).left(), pair.plain.cursorRect(plain).left());
        }
        QVERIFY(!LaidOutByQt(pair.ours, 0) && !LaidOutByQt(pair.ours, 1));
    }

    // What the user sees is what Qt's box shows: text, colours, selection
    // and caret, at the start, across pieces and at the end of the line.
    void looksLikeQtsBox_data() { Fonts(); }
    void looksLikeQtsBox()
    {
        const QString line = LongLine(30000, 2);
        QFETCH(QFont, font);
        Pair pair(QStringLiteral("short line\n") + line + QStringLiteral("\nafter"), font);
        QTextCharFormat look;
        look.setBackground(QColor(200, 230, 255));
        look.setForeground(QColor(150, 0, 0));
        for (QPlainTextEdit* box : pair.Boxes()) {
            QTextBlock block = box->document()->findBlockByNumber(1);
            QList<QTextLayout::FormatRange> formats;
            for (int start = 5; start < line.size() - 40; start += 1011)
                formats.push_back({start, 37, look});
            block.layout()->setFormats(formats);
            box->document()->markContentsDirty(block.position(), block.length());
        }
        pair.Settle();
        const int lineStart = pair.ours.document()->findBlockByNumber(1).position();
        // Some 200,000 pixels out, Qt's drawing of the whole line puts glyphs
        // and selection edges up to a pixel from ours; caret places still agree.
        // In a proportional font that starts at 32,768 pixels, where Qt
        // draws a line cut by colour ranges unlike the same line without them.
        const std::vector<int> columns =
            QFontInfo(font).fixedPitch() ? std::vector<int>{0, 1000, 14000} : std::vector<int>{0, 1000, 4000};
        for (int column : columns) {
            pair.SetCaret(lineStart + column + 3, lineStart + column - std::min(column, 25));
            for (int x : {pair.plain.horizontalScrollBar()->value(), 0}) {
                pair.ScrollTo(x);
                QVERIFY2(pair.Look(pair.ours) == pair.Look(pair.plain),
                         qPrintable(QStringLiteral("column %1, scrolled to %2").arg(column).arg(x)));
            }
            QVERIFY(!LaidOutByQt(pair.ours, 1));
        }
    }

    // Keys that move the caret far and back, and clicks, do what they do in
    // Qt's box; the caret ends in view and nothing breaks.
    void keysAndClicksDoWhatTheyDoInQtsBox_data() { Fonts(); }
    void keysAndClicksDoWhatTheyDoInQtsBox()
    {
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        text += LongLine(50000, 4);
        text += QStringLiteral("\nbelow");
        QFETCH(QFont, font);
        Pair pair(text, font);
        pair.SetCaret(3);
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        const Step steps[] = {{Qt::Key_End, Qt::ControlModifier},
                              {Qt::Key_Up, {}},
                              {Qt::Key_End, {}},
                              {Qt::Key_X, {}},
                              {Qt::Key_Left, Qt::ControlModifier},
                              {Qt::Key_Home, Qt::ShiftModifier},
                              {Qt::Key_Backspace, {}},
                              {Qt::Key_Down, {}},
                              {Qt::Key_Up, {}},
                              {Qt::Key_Home, Qt::ControlModifier},
                              {Qt::Key_PageDown, {}},
                              {Qt::Key_PageDown, {}},
                              {Qt::Key_Z, Qt::ControlModifier},
                              {Qt::Key_Z, Qt::ControlModifier}};
        for (const Step& step : steps) {
            pair.Key(step.key, step.modifiers);
            QVERIFY2(pair.Agree(qPrintable(QKeySequence(step.key | step.modifiers).toString())), "after a key");
        }
        // The caret in the middle of the long line while it is out of view.
        const int middle = pair.plain.document()->findBlockByNumber(60).position() + 25000;
        pair.SetCaret(3);
        pair.ScrollTo(0, 0);
        pair.SetCaret(middle);
        QVERIFY(pair.Agree("the caret set far away"));
        pair.Type(QStringLiteral("typed"));
        QVERIFY(pair.Agree("typing there"));
        QVERIFY(!LaidOutByQt(pair.ours, 60));
        // Up and down through it keep the caret's x, selecting too.
        for (const Step& step :
             {Step{Qt::Key_Up, {}}, Step{Qt::Key_Down, {}}, Step{Qt::Key_Down, Qt::ShiftModifier},
              Step{Qt::Key_Up, Qt::ShiftModifier}, Step{Qt::Key_Up, Qt::ShiftModifier}, Step{Qt::Key_Down, {}}}) {
            pair.Key(step.key, step.modifiers);
            QVERIFY2(pair.Agree(qPrintable(QKeySequence(step.key | step.modifiers).toString())), "up or down");
            QVERIFY(!LaidOutByQt(pair.ours, 60));
        }

        // Typing after the view was scrolled away brings the caret back
        // (through Qt's lines, which Qt reads then); the next key goes back
        // to the pieces.
        pair.ScrollTo(0, 0);
        pair.Type(QStringLiteral("z"));
        QVERIFY(pair.Agree("typing with the caret out of view"));
        pair.Type(QStringLiteral("y"));
        QVERIFY(pair.Agree("typing again"));
        QVERIFY(!LaidOutByQt(pair.ours, 60));

        // The mouse: a click, a shift-click, a drag, a double and a triple
        // click land where they land in Qt's box.
        const QRect caret = pair.plain.cursorRect();
        pair.ScrollTo(pair.plain.horizontalScrollBar()->value(), pair.plain.verticalScrollBar()->value());
        const QPoint at = caret.center() + QPoint(43, 0);
        // The line is not laid out by Qt for any of it, except, perhaps, for
        // a press in the selection, which may start dragging it: Qt's.
        auto mouse = [&](const char* what, auto&& act, bool pressInSelection = false) {
            for (QPlainTextEdit* box : pair.Boxes()) {
                QApplication::setActiveWindow(box);
                act(box->viewport());
            }
            pair.Settle();
            QVERIFY2(pair.Agree(what), what);
            QVERIFY2(pressInSelection || !LaidOutByQt(pair.ours, 60), what);
        };
        mouse("a click", [&](QWidget* view) { QTest::mouseClick(view, Qt::LeftButton, {}, at); });
        mouse("a shift-click",
              [&](QWidget* view) { QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at + QPoint(60, 0)); });
        mouse("a drag", [&](QWidget* view) {
            QTest::mousePress(view, Qt::LeftButton, {}, at + QPoint(-30, 0));
            QTest::mouseMove(view, at + QPoint(-10, 0));
            QTest::mouseMove(view, at + QPoint(25, 0));
            QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(25, 0));
        });
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        pair.Key(Qt::Key_Right);
        mouse("a double click", [&](QWidget* view) {
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        });
        mouse("a triple click", [&](QWidget* view) { QTest::mouseClick(view, Qt::LeftButton, {}, at); });
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        mouse(
            "a click in the selection", [&](QWidget* view) { QTest::mouseClick(view, Qt::LeftButton, {}, at); }, true);
        pair.Type(QStringLiteral("!"));
        QVERIFY(pair.Agree("typing after the click"));

        // Text composed with an input method shows while it is composed.
        auto compose = [&](const QString& preedit, const QString& commit) {
            for (QPlainTextEdit* box : pair.Boxes()) {
                QInputMethodEvent event(preedit, {});
                event.setCommitString(commit);
                QApplication::sendEvent(box, &event);
            }
            pair.Settle();
        };
        compose(QStringLiteral("\u304B"), {});
        QVERIFY(pair.Agree("composing"));
        pair.ScrollTo(pair.plain.horizontalScrollBar()->value());
        QCOMPARE(pair.Look(pair.ours), pair.Look(pair.plain));
        compose({}, QStringLiteral("\u304B"));
        QVERIFY(pair.Agree("the composed text"));
        QVERIFY(!LaidOutByQt(pair.ours, 60));
    }

    // Qt keeps places in 26.6 fixed point, which ends about 33 million pixels
    // out; a line is drawn and scrolled whole past that. The text repeats every
    // 8 characters and is cut into pieces of 1024, each a whole number of
    // pixels wide (a multiple of 1/64 times 128): the view one or more pieces
    // further on looks the same, there as near the start. The text is set
    // into a box already shown, as the dialog sets it.
    void drawsAndScrollsPastQtsFixedPoint()
    {
        RichEditBox box;
        QFont font = QApplication::font();
        font.setPixelSize(150);
        box.setFont(font);
        box.setLineWrapMode(QPlainTextEdit::NoWrap);
        box.resize(700, 260);
        box.show();
        QString text;
        for (int i = 0; i < 80000; ++i)
            text += QStringLiteral("lorem,i ");
        box.setPlainText(text);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const QTextBlock line = box.document()->firstBlock();
        QVERIFY2(!LaidOutByQt(box, 0), "Qt laid the line out");
        LongLineLayout& lines = *box.Lines();
        const qreal piece = lines.CursorX(line, 1024) - lines.CursorX(line, 0);
        QCOMPARE(piece, std::round(piece));
        const qreal width = lines.CursorX(line, text.size()) - lines.CursorX(line, 0);
        QVERIFY2(width > 40e6, qPrintable(QString::number(width)));

        // The scroll bar reaches the end, and the caret there shows in view.
        QScrollBar* bar = box.horizontalScrollBar();
        QCOMPARE(bar->maximum(),
                 static_cast<int>(width + 2 * box.document()->documentMargin()) - box.viewport()->width());
        QTextCursor end(box.document());
        end.movePosition(QTextCursor::End);
        box.setTextCursor(end);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(box.viewport()->rect().contains(box.CaretRect(end).center()));

        QTextCursor start(box.document());
        box.setTextCursor(start);
        box.clearFocus();
        auto look = [&](int x) {
            bar->setValue(x);
            box.viewport()->repaint();
            return box.viewport()->grab().toImage();
        };
        const int near = static_cast<int>(3 * piece) + 17;
        const QImage nearLook = look(near);
        const int pieces = static_cast<int>((bar->maximum() - near) / piece) - 1;
        for (int further : {pieces / 2, pieces * 4 / 5, pieces}) {
            const int x = near + static_cast<int>(further * piece);
            QVERIFY2(look(x) == nearLook, qPrintable(QStringLiteral("at %1 pixels").arg(x)));
        }

        // A page down hands the line to Qt while it moves the caret; the
        // line is drawn from the pieces again after it.
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_PageDown);
        QVERIFY2(!LaidOutByQt(box, 0), "the line stayed with Qt's layout");
        box.clearFocus();
        const int far = near + static_cast<int>(pieces * piece);
        QVERIFY(look(far) == nearLook);
    }

    // Alone in its box, a long line leaves nothing to scroll vertically; a
    // line with a tab stays with Qt's layout, whose tab stops it needs.
    void theBoxAroundALongLineFitsIt_data() { Fonts(); }
    void theBoxAroundALongLineFitsIt()
    {
        QFETCH(QFont, font);
        Pair alone(LongLine(20000, 5), font);
        QCOMPARE(alone.ours.verticalScrollBar()->maximum(), 0);
        QCOMPARE(alone.ours.horizontalScrollBar()->maximum(), alone.plain.horizontalScrollBar()->maximum());

        Pair tabbed(LongLine(20000, 6).replace(100, 1, QChar(u'\t')), font);
        tabbed.SetCaret(15000);
        tabbed.Type(QStringLiteral("x"));
        QVERIFY(LaidOutByQt(tabbed.ours, 0));
        QCOMPARE(tabbed.Look(tabbed.ours), tabbed.Look(tabbed.plain));
    }
};

QTEST_MAIN(LongLineBoxTest)
#include "LongLineBoxTest.moc"
