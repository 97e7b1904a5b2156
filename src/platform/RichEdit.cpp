#include "RichEdit.h"

#include "TextMirror.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>

namespace {

// The application's flash time while a box holds its caret steady.
int t_flashTime = 0;

// A place in a line in whole pixels, cut as a cast would; the scroll bar
// reaches no further than an int does.
int Pixels(qreal x)
{
    return static_cast<int>(std::clamp(x, qreal(INT_MIN), qreal(INT_MAX)));
}

} // namespace

RichEditBox::RichEditBox(QWidget* parent) : QPlainTextEdit(parent)
{
    auto* text = new QTextDocument(this);
    auto* lines = new LongLineLayout(text);
    text->setDocumentLayout(lines);
    setDocument(text);
    text->setDefaultFont(font());
    lines->setPaintDevice(viewport());
    lines->SetNeedsQtLines([this](const QTextBlock& block) { return CaretLineOutOfView(block); });
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { KeepLongLinesShaped(position, added); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { FollowCaretLine(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { CountLinesInPieces(); });
    m_tripleClick.setSingleShot(true);
}

RichEditBox::~RichEditBox()
{
    Lines()->SetNeedsQtLines(nullptr);
    if (m_steadyCaret)
        QGuiApplication::styleHints()->setCursorFlashTime(t_flashTime);
}

// Without its own cache a line is shaped again for every paint and every
// caret measurement: a line of a million characters took a fifth of a
// second each time. Told before the layout runs, so the first one keeps them.
void RichEditBox::KeepLongLinesShaped(int position, int added)
{
    const QTextBlock last = document()->findBlock(position + added);
    for (QTextBlock block = document()->findBlock(position); block.isValid(); block = block.next()) {
        if (block.length() >= kLongLine && block.layout())
            block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
    FollowCaretLine();
}

// The blink repaints the caret's line, and a long line is drawn whole
// whatever the clip: the caret stays lit there, so an idle window is idle.
// The flash time is the application's; only the box with the focus sets it.
void RichEditBox::FollowCaretLine()
{
    const bool steady = hasFocus() && textCursor().block().length() >= kLongLine;
    if (steady == m_steadyCaret)
        return;
    m_steadyCaret = steady;
    QStyleHints* hints = QGuiApplication::styleHints();
    if (steady) {
        t_flashTime = hints->cursorFlashTime();
        hints->setCursorFlashTime(0);
    } else {
        hints->setCursorFlashTime(t_flashTime);
    }
}

void RichEditBox::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    FollowCaretLine();
    if (Lines()->AnyInPieces())
        viewport()->update();
}

void RichEditBox::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    FollowCaretLine();
    if (Lines()->AnyInPieces())
        viewport()->update();
}

LongLineLayout* RichEditBox::Lines() const
{
    return static_cast<LongLineLayout*>(document()->documentLayout());
}

// Qt scrolls to the caret through the lines of Qt's own layout and has none
// for a line in pieces: such a line gets them before the view moves to it.
// Errs towards true; a wrong false would let Qt read a line that is not there.
bool RichEditBox::CaretLineOutOfView(const QTextBlock& block) const
{
    const int caret = textCursor().position();
    if (caret < block.position() || caret >= block.position() + block.length())
        return false;
    // Qt scrolls when the caret's box, 10 pixels tall at the line's top
    // without Qt's lines, leaves the view; a little margin on either side.
    const qreal bottom = viewport()->height();
    QTextBlock line = firstVisibleBlock();
    if (block.blockNumber() < line.blockNumber())
        return true;
    qreal top = contentOffset().y();
    for (; line.isValid() && line != block; line = line.next()) {
        top += blockBoundingRect(line).height();
        if (top > bottom)
            return true;
    }
    return top < 1 || top + 12 > bottom;
}

void RichEditBox::UseQtLinesAt(const QPoint& point)
{
    LongLineLayout* lines = Lines();
    if (!lines->AnyInPieces())
        return;
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingRect(block).translated(offset);
        if (box.top() > point.y())
            break;
        if (box.bottom() >= point.y()) {
            lines->UseQtLines(block);
            viewport()->update();
            return;
        }
        offset.ry() += box.height();
    }
}

// A page up or down keeps the caret's x through Qt's lines of the line it
// leaves and those next to it.
void RichEditBox::UseQtLinesNearCaret()
{
    LongLineLayout* lines = Lines();
    if (!lines->AnyInPieces())
        return;
    const QTextBlock block = textCursor().block();
    for (const QTextBlock& near : {block.previous(), block, block.next()}) {
        if (near.isValid())
            lines->UseQtLines(near);
    }
    viewport()->update();
}

// Once Qt is done with the lines it was handed, they are drawn from their
// pieces again, and the view follows the caret by them.
void RichEditBox::DropQtLines()
{
    if (Lines()->AnyInPieces() && Lines()->DropQtLines())
        viewport()->update();
}

// Qt takes the caret on a line in pieces for one at the line's start when it
// scrolls to it; this puts the view back where it was (`before`), or, when
// the caret is out of view from there, centres it as Qt does.
void RichEditBox::KeepCaretInView(int before)
{
    LongLineLayout* lines = Lines();
    if (!lines->AnyInPieces())
        return;
    const QTextCursor caret = textCursor();
    if (!lines->InPieces(caret.block()))
        return;
    const qreal x = lines->CursorX(caret.block(), caret.positionInBlock());
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    if (x < before || x + cursorWidth() > before + width)
        bar->setValue(Pixels(x) - width / 2);
    else
        bar->setValue(before);
    viewport()->update();
}

QRect RichEditBox::CaretRect(const QTextCursor& cursor) const
{
    QRect rect = cursorRect(cursor);
    LongLineLayout* lines = Lines();
    if (!cursor.isNull() && lines->AnyInPieces() && lines->InPieces(cursor.block())) {
        const qreal x = lines->CursorX(cursor.block(), cursor.positionInBlock());
        rect.moveLeft(Pixels(std::round(x)) - horizontalScrollBar()->value());
        rect.setHeight(static_cast<int>(lines->LineHeight(cursor.block())));
    }
    return rect;
}

QVariant RichEditBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return inputMethodQuery(query, QVariant());
}

QVariant RichEditBox::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const
{
    LongLineLayout* lines = Lines();
    const QTextCursor caret = textCursor();
    if (!lines->AnyInPieces())
        return QPlainTextEdit::inputMethodQuery(query, argument);
    auto rectAt = [&](int position) -> QVariant {
        QTextCursor at(document());
        at.setPosition(position);
        if (!lines->InPieces(at.block()))
            return QPlainTextEdit::inputMethodQuery(query, argument);
        return QRectF(CaretRect(at));
    };
    switch (query) {
    case Qt::ImCursorRectangle:
        return rectAt(caret.position());
    case Qt::ImAnchorRectangle:
        return rectAt(caret.anchor());
    case Qt::ImCursorPosition:
        if (argument.canConvert<QPointF>() && !argument.toPointF().isNull()) {
            const QPoint point = argument.toPointF().toPoint();
            if (LineInPiecesAt(point).isValid())
                return CursorAt(point).position() - caret.block().position();
        }
        break;
    default:
        break;
    }
    return QPlainTextEdit::inputMethodQuery(query, argument);
}

void RichEditBox::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    LongLineLayout* lines = Lines();
    if (!lines->AnyInPieces())
        return;
    QPainter painter(viewport());
    const QRectF clip = event->rect();
    painter.setClipRect(clip);
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    painter.setPen(context.palette.text().color());
    const bool showCaret = !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QPointF offset = contentOffset();
    const qreal bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= bottom; block = block.next()) {
        const QRectF box = blockBoundingRect(block).translated(offset);
        if (box.bottom() >= clip.top() && box.top() <= clip.bottom() && lines->InPieces(block)) {
            LongLineLayout::Look look;
            const int from = block.position();
            for (const auto& selection : context.selections) {
                const int start = selection.cursor.selectionStart() - from;
                const int end = selection.cursor.selectionEnd() - from;
                if (end > start && start < block.length() && end > 0)
                    look.selections.push_back({start, end - start, selection.format});
            }
            if (showCaret && context.cursorPosition >= from && context.cursorPosition < from + block.length())
                look.cursor = context.cursorPosition - from;
            look.cursorWidth = cursorWidth();
            lines->DrawPieces(painter, block, box.topLeft(), clip, look);
        }
        offset.ry() += box.height();
    }
}

// Up or down from or to a line in pieces, keeping the caret's x as Qt does.
// False when no such line is involved, or at the first or last line.
bool RichEditBox::MoveVertically(bool up, bool select)
{
    LongLineLayout* lines = Lines();
    if (!lines->AnyInPieces() || !(textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard)))
        return false;
    QTextCursor caret = textCursor();
    const QTextBlock from = caret.block();
    const QTextBlock to = up ? from.previous() : from.next();
    if (!to.isValid() || !(lines->InPieces(from) || lines->InPieces(to)))
        return false;
    auto qtLine = [&](const QTextBlock& block, bool last) {
        blockBoundingRect(block); // lays a short line out
        const QTextLayout* layout = block.layout();
        return layout->lineCount() > 0 ? layout->lineAt(last ? layout->lineCount() - 1 : 0) : QTextLine();
    };
    qreal x = caret.verticalMovementX();
    if (x < 0) {
        if (lines->InPieces(from)) {
            x = lines->CursorX(from, caret.positionInBlock());
        } else {
            const QTextLine line = from.layout()->lineForTextPosition(caret.positionInBlock());
            x = line.isValid() ? line.cursorToX(caret.positionInBlock()) : 0;
        }
    }
    int at = 0;
    if (lines->InPieces(to)) {
        at = lines->PositionAtX(to, x);
    } else {
        const QTextLine line = qtLine(to, up);
        at = line.isValid() ? line.xToCursor(x) : 0;
    }
    // The view follows a step over its edge by a line, as Qt's would.
    const int number = to.blockNumber();
    const auto [top, bottom] = VisibleBlocks();
    QScrollBar* bar = verticalScrollBar();
    if (number < firstVisibleBlock().blockNumber())
        bar->setValue(bar->value() - 1);
    else if (number >= bottom && bottom > top)
        bar->setValue(bar->value() + 1);
    caret.setPosition(to.position() + at, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    caret.setVerticalMovementX(Pixels(x));
    setTextCursor(caret);
    return true;
}

void RichEditBox::keyPressEvent(QKeyEvent* event)
{
    const int before = horizontalScrollBar()->value();
    for (const auto& [key, up, select] : {std::tuple{QKeySequence::MoveToPreviousLine, true, false},
                                          std::tuple{QKeySequence::MoveToNextLine, false, false},
                                          std::tuple{QKeySequence::SelectPreviousLine, true, true},
                                          std::tuple{QKeySequence::SelectNextLine, false, true}}) {
        if (event->matches(key) && MoveVertically(up, select)) {
            KeepCaretInView(before);
            event->accept();
            return;
        }
    }
    static const QKeySequence::StandardKey pages[] = {QKeySequence::MoveToPreviousPage, QKeySequence::MoveToNextPage,
                                                      QKeySequence::SelectPreviousPage, QKeySequence::SelectNextPage};
    if (std::any_of(std::begin(pages), std::end(pages), [event](auto key) { return event->matches(key); }))
        UseQtLinesNearCaret();
    QPlainTextEdit::keyPressEvent(event);
    DropQtLines();
    KeepCaretInView(before);
}

void RichEditBox::inputMethodEvent(QInputMethodEvent* event)
{
    const int before = horizontalScrollBar()->value();
    QPlainTextEdit::inputMethodEvent(event);
    // Text still being composed lives in Qt's layout of the line only: while
    // there is some, Qt lays the line out and draws it.
    const QTextBlock block = textCursor().block();
    if (!event->preeditString().isEmpty() && Lines()->AnyInPieces() && Lines()->InPieces(block)) {
        Lines()->UseQtLines(block);
        viewport()->update();
        return;
    }
    DropQtLines();
    KeepCaretInView(before);
}

QTextBlock RichEditBox::LineInPiecesAt(const QPoint& point) const
{
    const LongLineLayout* lines = Lines();
    if (!lines->AnyInPieces())
        return {};
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingRect(block).translated(offset);
        if (box.top() > point.y())
            break;
        if (box.bottom() >= point.y())
            return lines->InPieces(block) ? block : QTextBlock();
        offset.ry() += box.height();
    }
    return {};
}

QTextCursor RichEditBox::CursorAt(const QPoint& point) const
{
    const QTextBlock line = LineInPiecesAt(point);
    if (!line.isValid())
        return cursorForPosition(point);
    QTextCursor cursor(document());
    cursor.setPosition(line.position() + Lines()->PositionAtX(line, point.x() + horizontalScrollBar()->value()));
    return cursor;
}

// A press on a line in pieces places the caret from the pieces, as Qt would
// from its lines, which the line then need not get. A press in the
// selection may start dragging it: that is left to Qt.
void RichEditBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool shift = event->modifiers() == Qt::ShiftModifier;
    if (event->button() == Qt::LeftButton && (event->modifiers() == Qt::NoModifier || shift) &&
        LineInPiecesAt(point).isValid()) {
        QTextCursor caret = textCursor();
        const int at = CursorAt(point).position();
        const bool tripleClick = m_tripleClick.isActive() && (point - m_doubleClickAt).manhattanLength() <
                                                                 QGuiApplication::styleHints()->startDragDistance();
        const bool inSelection = caret.hasSelection() && at >= caret.selectionStart() && at < caret.selectionEnd();
        if (tripleClick || !inSelection || shift) {
            m_tripleClick.stop();
            caret.setPosition(at, shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            if (tripleClick) { // the line and its line break, as Qt selects it
                caret.movePosition(QTextCursor::StartOfBlock);
                caret.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                caret.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            }
            setTextCursor(caret);
            m_dragging = tripleClick ? Dragging::Line : Dragging::Characters;
            event->accept();
            return;
        }
    }
    UseQtLinesAt(point);
    QPlainTextEdit::mousePressEvent(event);
    // Kept while the button is down: a drag from here asks Qt's lines.
}

// A double click or a drag sets the caret where the user looks: the view
// stays, as in Qt's own box.
void RichEditBox::SetCaretByMouse(const QTextCursor& caret)
{
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    setTextCursor(caret);
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void RichEditBox::SelectTo(const QPoint& point)
{
    // Past the view's edge, the view follows.
    const QRect view = viewport()->rect();
    if (point.x() < view.left() || point.x() > view.right())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + (point.x() < view.left() ? -20 : 20));
    if (point.y() < view.top() || point.y() > view.bottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (point.y() < view.top() ? -1 : 1));
    const QPoint inside(std::clamp(point.x(), view.left(), view.right()),
                        std::clamp(point.y(), view.top(), view.bottom()));
    QTextCursor caret = CursorAt(inside);
    const int at = caret.position();
    if (m_dragging == Dragging::Words) {
        // Whole words from the one double-clicked, as Qt does.
        caret.select(QTextCursor::WordUnderCursor);
        const int from = at < m_word.first ? m_word.second : m_word.first;
        const int to = at < m_word.first ? std::min(caret.selectionStart(), at) : std::max(caret.selectionEnd(), at);
        caret.setPosition(from);
        caret.setPosition(at >= m_word.first && at < m_word.second ? m_word.second : to, QTextCursor::KeepAnchor);
    } else {
        caret = textCursor();
        caret.setPosition(at, QTextCursor::KeepAnchor);
    }
    SetCaretByMouse(caret);
}

void RichEditBox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging != Dragging::None && (event->buttons() & Qt::LeftButton)) {
        if (m_dragging != Dragging::Line)
            SelectTo(event->position().toPoint());
        event->accept();
        return;
    }
    if (event->buttons() != Qt::NoButton)
        UseQtLinesAt(event->position().toPoint());
    QPlainTextEdit::mouseMoveEvent(event);
}

void RichEditBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging != Dragging::None && event->button() == Qt::LeftButton) {
        m_dragging = Dragging::None;
        // What Qt does at the end of a selection with the mouse.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (textCursor().hasSelection() && clipboard->supportsSelection())
            clipboard->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'),
                               QClipboard::Selection);
    }
    QPlainTextEdit::mouseReleaseEvent(event);
    DropQtLines();
}

void RichEditBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && LineInPiecesAt(point).isValid()) {
        QTextCursor caret = CursorAt(point);
        caret.select(QTextCursor::WordUnderCursor);
        SetCaretByMouse(caret);
        m_dragging = Dragging::Words;
        m_word = {caret.selectionStart(), caret.selectionEnd()};
        m_doubleClickAt = point;
        m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        event->accept();
        return;
    }
    UseQtLinesAt(point);
    QPlainTextEdit::mouseDoubleClickEvent(event);
    DropQtLines();
}

void RichEditBox::dragMoveEvent(QDragMoveEvent* event)
{
    UseQtLinesAt(event->position().toPoint());
    QPlainTextEdit::dragMoveEvent(event);
}

void RichEditBox::dropEvent(QDropEvent* event)
{
    UseQtLinesAt(event->position().toPoint());
    const int before = horizontalScrollBar()->value();
    QPlainTextEdit::dropEvent(event);
    DropQtLines();
    KeepCaretInView(before);
}

void RichEditBox::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    CountLinesInPieces();
}

// Qt sets the vertical range from the lines of its own layout, which a line
// in pieces has none of: it would leave room to scroll past the last line.
// Worked out here as Qt does, with such a line counted as the one it is.
void RichEditBox::CountLinesInPieces()
{
    LongLineLayout* lines = Lines();
    if (m_countingLines || !lines->AnyInPieces() || centerOnScroll())
        return;
    // Measuring a line may have Qt lay it out, which sets the range again.
    m_countingLines = true;
    const qreal room = viewport()->rect().height() - document()->documentMargin() - 1;
    qreal height = 0;
    int fitting = 0;
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        if (!block.isVisible())
            continue;
        height += blockBoundingRect(block).height();
        if (height > room)
            break;
        fitting += lines->InPieces(block) ? 1 : block.layout()->lineCount();
    }
    QScrollBar* bar = verticalScrollBar();
    const int maximum = std::max(0, document()->lineCount() - fitting);
    if (bar->maximum() != maximum)
        bar->setMaximum(maximum);
    m_countingLines = false;
}

void RichEditBox::doSetTextCursor(const QTextCursor& cursor)
{
    const int before = horizontalScrollBar()->value();
    QPlainTextEdit::doSetTextCursor(cursor);
    DropQtLines();
    KeepCaretInView(before);
}

std::pair<int, int> RichEditBox::VisibleBlocks() const
{
    QTextBlock block = firstVisibleBlock();
    const int first = std::max(0, block.blockNumber());
    int last = first;
    const QPointF offset = contentOffset();
    const qreal bottom = viewport()->height();
    for (; block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(offset).top() > bottom)
            break;
        last = block.blockNumber();
    }
    return {first, last};
}

void RichEditBox::insertFromMimeData(const QMimeData* source)
{
    const int before = horizontalScrollBar()->value();
    if (source && source->hasText())
        insertPlainText(source->text());
    KeepCaretInView(before);
}

// Colours the lines that come into view before they are painted: a scroll
// moves the scroll bar first, and a paint or a resize catches the rest.
class CRichEditCtrl::ViewWatcher : public QObject {
public:
    explicit ViewWatcher(CRichEditCtrl& control) : m_control(control) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Resize)
            m_control.ColourInView(false);
        return false;
    }

private:
    CRichEditCtrl& m_control;
};

CRichEditCtrl::CRichEditCtrl() = default;

// The box may outlive this control: it must not ask it for colours then.
CRichEditCtrl::~CRichEditCtrl()
{
    if (m_watcher && box())
        box()->Lines()->SetColours({});
}

void CRichEditCtrl::Attach(QWidget* widget)
{
    if (m_watcher && box())
        box()->Lines()->SetColours({});
    m_watcher.reset();
    m_coloured.clear();
    m_colouring = nullptr;
    CWnd::Attach(widget);
}

// Only a control that colours watches its box, so that a second control
// attached to the same box for a look at it changes nothing.
void CRichEditCtrl::Watch()
{
    if (m_watcher || !box())
        return;
    m_watcher = std::make_unique<ViewWatcher>(*this);
    box()->viewport()->installEventFilter(m_watcher.get());
    m_blockCount = box()->document()->blockCount();
    QObject::connect(box()->verticalScrollBar(), &QScrollBar::valueChanged, m_watcher.get(),
                     [this] { ColourInView(false); });
    QObject::connect(box()->document(), &QTextDocument::contentsChange, m_watcher.get(),
                     [this](int position, int, int) { FollowEdit(position); });
}

// Layout formats stay with their lines when lines are added or removed;
// keep the numbers of the lines that carry formats in step so a later clear finds them.
void CRichEditCtrl::FollowEdit(int position)
{
    const int count = box()->document()->blockCount();
    const int delta = count - m_blockCount;
    m_blockCount = count;
    if (m_coloured.empty() || delta == 0)
        return;
    const int edited = box()->document()->findBlock(position).blockNumber();
    std::vector<int> moved;
    moved.reserve(m_coloured.size() + static_cast<std::size_t>(std::max(delta, 0)) + 1);
    for (int number : m_coloured) {
        if (number <= edited)
            moved.push_back(number);
        else if (number > edited - std::min(delta, 0))
            moved.push_back(number + delta);
    }
    // Either side of a split may have kept the old layout.
    for (int number = edited; number <= edited + std::max(delta, 0); ++number)
        moved.push_back(number);
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    m_coloured = std::move(moved);
}

void CRichEditCtrl::SetColouring(const BoxColouring* colouring)
{
    if (!box() || (!colouring && !m_colouring && m_coloured.empty()))
        return;
    m_colouring = colouring;
    if (colouring)
        Watch();
    // Lines in pieces ask for their colours as they are drawn.
    LongLineLayout::Colours colours;
    if (colouring) {
        colours = [this](int from, int to) {
            QList<QTextLayout::FormatRange> out;
            if (!m_colouring)
                return out;
            m_pieceSpans.clear();
            m_colouring->SpansIn(from, to, m_pieceSpans);
            for (const FormatSpan& span : m_pieceSpans) {
                const int start = std::max(span.start, from);
                const int end = std::min(span.end, to);
                if (end > start)
                    out.push_back({start - from, end - start, span.format});
            }
            return out;
        };
    }
    box()->Lines()->SetColours(std::move(colours));
    ColourInView(true);
}

void CRichEditCtrl::Recolour()
{
    if (box() && m_colouring)
        ColourInView(true);
}

int CRichEditCtrl::ColouredLineCount() const
{
    if (!box())
        return 0;
    const LongLineLayout* lines = box()->Lines();
    int count = 0;
    for (QTextBlock b = box()->document()->begin(); b.isValid(); b = b.next()) {
        if (lines->AnyInPieces() && lines->InPieces(b))
            count += lines->ColoursIn(b, 0, b.length() - 1).isEmpty() ? 0 : 1;
        else
            count += b.layout() && !b.layout()->formats().isEmpty() ? 1 : 0;
    }
    return count;
}

void CRichEditCtrl::ColourInView(bool recolour)
{
    if (!box())
        return;
    QTextDocument* document = box()->document();
    const int count = document->blockCount();
    // Setting a line's formats leaves its stretch with the document as
    // changed until something tells the layout, and the document joins such
    // stretches into one: left alone, lines coloured at both ends of the text
    // made the next keystroke lay out everything in between. Each run of
    // neighbouring lines is told on its own as soon as it ends.
    bool changed = false;
    int stretchFrom = 0;
    int stretchTo = 0;
    auto tell = [&] {
        if (stretchTo > stretchFrom)
            document->markContentsDirty(stretchFrom, stretchTo - stretchFrom);
        stretchFrom = stretchTo = 0;
    };
    auto apply = [&](const QTextBlock& block, const QList<QTextLayout::FormatRange>& formats) {
        QTextLayout* layout = block.layout();
        if (!layout || layout->formats() == formats)
            return;
        const int from = block.position();
        const int to = from + block.length();
        if (stretchTo > stretchFrom && from != stretchTo && to != stretchFrom)
            tell();
        layout->setFormats(formats);
        stretchFrom = stretchTo > stretchFrom ? std::min(stretchFrom, from) : from;
        stretchTo = std::max(stretchTo, to);
        changed = true;
    };

    // Lines that went far out of view, or all of them when colouring ends, lose their formats.
    int wantFrom = 0;
    int wantTo = -1;
    int keepFrom = 0;
    int keepTo = -1;
    if (m_colouring) {
        const auto [first, last] = box()->VisibleBlocks();
        const int page = std::max(1, last - first + 1);
        wantFrom = std::max(0, first - page);
        wantTo = std::min(count - 1, last + page);
        keepFrom = first - 3 * page;
        keepTo = last + 3 * page;
    }
    std::vector<int> kept;
    kept.reserve(m_coloured.size());
    for (int number : m_coloured) {
        if (number >= keepFrom && number <= keepTo && number < count)
            kept.push_back(number);
        else if (number < count)
            apply(document->findBlockByNumber(number), {});
    }

    // The lines to work out: those coming into view, and on a recolour those kept too.
    std::vector<int> todo;
    for (int number = wantFrom; number <= wantTo; ++number) {
        if (recolour || !std::binary_search(kept.begin(), kept.end(), number))
            todo.push_back(number);
    }
    if (recolour) {
        std::vector<int> both;
        both.reserve(todo.size() + kept.size());
        std::set_union(todo.begin(), todo.end(), kept.begin(), kept.end(), std::back_inserter(both));
        todo = std::move(both);
    }

    // A line in pieces carries no formats: it asks as it is drawn, so it
    // only needs drawing again. The others: one question to the colouring per
    // run of neighbouring lines.
    LongLineLayout* lines = box()->Lines();
    auto inPieces = [&](int number) {
        return lines->AnyInPieces() && lines->InPieces(document->findBlockByNumber(number));
    };
    for (std::size_t i = 0; i < todo.size();) {
        if (inPieces(todo[i])) {
            apply(document->findBlockByNumber(todo[i]), {});
            changed = true;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < todo.size() && todo[j] == todo[j - 1] + 1 && !inPieces(todo[j]))
            ++j;
        QTextBlock block = document->findBlockByNumber(todo[i]);
        const QTextBlock lastBlock = document->findBlockByNumber(todo[j - 1]);
        m_spans.clear();
        m_colouring->SpansIn(block.position(), lastBlock.position() + lastBlock.length(), m_spans);
        std::size_t span = 0;
        for (std::size_t k = i; k < j && block.isValid(); ++k, block = block.next()) {
            const int from = block.position();
            const int to = from + block.length() - 1; // the paragraph mark has no glyph
            while (span < m_spans.size() && m_spans[span].end <= from)
                ++span;
            QList<QTextLayout::FormatRange> formats;
            for (std::size_t s = span; s < m_spans.size() && m_spans[s].start < to; ++s) {
                const int start = std::max(m_spans[s].start, from);
                const int end = std::min(m_spans[s].end, to);
                if (end > start)
                    formats.push_back({start - from, end - start, m_spans[s].format});
            }
            apply(block, formats);
        }
        i = j;
    }

    std::vector<int> coloured;
    coloured.reserve(kept.size() + todo.size());
    std::set_union(kept.begin(), kept.end(), todo.begin(), todo.end(), std::back_inserter(coloured));
    m_coloured = std::move(coloured);
    tell();
    if (changed)
        box()->viewport()->update();
}

void CRichEditCtrl::ShowRange(int start, int end)
{
    RichEditBox* b = box();
    if (!b)
        return;
    const int last = b->document()->characterCount() - 1;
    auto cursorAt = [&](int position) {
        QTextCursor cursor(b->document());
        cursor.setPosition(std::clamp(position, 0, last));
        return cursor;
    };
    const QRect view = b->viewport()->rect();
    // Decide by line numbers first: the box measures a position's place by
    // walking every line from the top of the view to it.
    const QTextCursor at = cursorAt(start);
    const auto [top, bottom] = b->VisibleBlocks();
    const int number = at.block().blockNumber();
    if (number < top || number >= bottom) {
        const int lineHeight = std::max(1, b->fontMetrics().lineSpacing());
        const int lines = view.height() / lineHeight;
        const QTextLayout* layout = at.block().layout();
        const int line =
            at.block().firstLineNumber() +
            (layout && layout->lineCount() > 0 ? layout->lineForTextPosition(at.positionInBlock()).lineNumber() : 0);
        b->verticalScrollBar()->setValue(std::max(0, line - lines / 3));
    }
    const QRect first = b->CaretRect(at);
    // A range over several lines is shown from its start.
    const QTextCursor after = cursorAt(end);
    const QRect past = after.block() == at.block() ? b->CaretRect(after) : first;
    if (first.left() < view.left() || past.right() > view.right()) {
        const int width = past.right() - first.left();
        const int margin = width < view.width() * 3 / 4 ? view.width() / 4 : 8;
        QScrollBar* bar = b->horizontalScrollBar();
        bar->setValue(bar->value() + first.left() - margin);
    }
}

std::u16string CRichEditCtrl::GetWindowText() const
{
    if (!box())
        return {};
    // toPlainText() would turn no-break spaces into spaces; the raw text keeps them.
    const QString raw = box()->document()->toRawText();
    return TextWithCrLf(
        std::u16string_view(reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(raw.size())));
}

void CRichEditCtrl::KeepRawText()
{
    if (box() && (!m_mirror || m_mirror->parent() != box()->document()))
        m_mirror = new TextMirror(box()->document());
}

std::shared_ptr<const std::u16string> CRichEditCtrl::RawText()
{
    KeepRawText();
    if (!m_mirror)
        return std::make_shared<const std::u16string>();
    return m_mirror->Snapshot();
}

bool CRichEditCtrl::TextEquals(std::u16string_view text) const
{
    if (!box())
        return text.empty();
    const QTextDocument* document = box()->document();
    // Each paragraph break reads as CR LF: a text that is longer than the one
    // compared with differs at once, whatever else it holds.
    const auto atLeast = static_cast<std::size_t>(document->characterCount() - 1 + document->blockCount() - 1);
    if (atLeast > text.size())
        return false;
    const QString raw = document->toRawText();
    std::size_t at = 0;
    for (QChar c : raw) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator) {
            if (text.substr(at, 2) != u"\r\n")
                return false;
            at += 2;
        } else {
            if (at >= text.size() || text[at] != u)
                return false;
            ++at;
        }
    }
    return at == text.size();
}

void CRichEditCtrl::SetWindowText(const std::u16string& text)
{
    if (!box())
        return;
    ClearColours();
    QString plain = ToQString(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QChar(u'\r'), QChar(u'\n'));
    box()->setPlainText(plain);
}

BoxSelection CRichEditCtrl::GetSel() const
{
    if (!box())
        return {};
    QTextCursor cursor = box()->textCursor();
    return {cursor.anchor(), cursor.position()};
}

void CRichEditCtrl::SetSel(const BoxSelection& selection)
{
    if (!box())
        return;
    QTextCursor cursor = box()->textCursor();
    const int last = box()->document()->characterCount() - 1;
    auto clamp = [last](int p) { return p < 0 ? last : std::min(p, last); };
    cursor.setPosition(clamp(selection.anchor));
    cursor.setPosition(clamp(selection.position), QTextCursor::KeepAnchor);
    box()->setTextCursor(cursor);
}

namespace {

QTextCharFormat FormatAt(const RichEditBox* box, int position)
{
    QTextCharFormat merged;
    QTextBlock block = box->document()->findBlock(position);
    if (!block.isValid() || !block.layout())
        return merged;
    const int offset = position - block.position();
    const LongLineLayout* lines = box->Lines();
    const auto formats =
        lines->AnyInPieces() && lines->InPieces(block) ? lines->ColoursIn(block, offset, 1) : block.layout()->formats();
    const int from = lines->AnyInPieces() && lines->InPieces(block) ? offset : 0;
    for (const auto& f : formats)
        if (offset - from >= f.start && offset - from < f.start + f.length)
            merged.merge(f.format);
    return merged;
}

} // namespace

QColor CRichEditCtrl::ForegroundAt(int position) const
{
    if (!box())
        return {};
    QTextCharFormat f = FormatAt(box(), position);
    return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : box()->palette().text().color();
}

QColor CRichEditCtrl::BackgroundAt(int position) const
{
    if (!box())
        return {};
    QTextCharFormat f = FormatAt(box(), position);
    return f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : box()->palette().base().color();
}
