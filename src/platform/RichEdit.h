#pragma once

#include "Controls.h"
#include "LongLineLayout.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTimer>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The multi-line box behind both the input boxes and the result panes: plain
// text only, no wrapping, pastes without formatting.
class RichEditBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RichEditBox(QWidget* parent = nullptr);
    ~RichEditBox() override;

    // The first and last line numbers at least partly in view.
    std::pair<int, int> VisibleBlocks() const;

    // Lines at least this long keep their shaped glyphs, and the caret on
    // them stays lit instead of blinking: each paint of such a line draws it whole.
    static constexpr int kLongLine = 4096;

    // Where the caret would be drawn for `cursor`, in viewport coordinates;
    // unlike cursorRect() right on a line laid out in pieces too.
    QRect CaretRect(const QTextCursor& cursor) const;

    // The caret place under a point of the viewport; unlike cursorForPosition()
    // right on a line in pieces too.
    QTextCursor CursorAt(const QPoint& point) const;

    LongLineLayout* Lines() const;

    // Where an input method puts its window and what lies under a point,
    // from the pieces on a line laid out in pieces.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void doSetTextCursor(const QTextCursor& cursor) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void KeepLongLinesShaped(int position, int added);
    void FollowCaretLine();
    bool CaretLineOutOfView(const QTextBlock& block) const;
    void UseQtLinesAt(const QPoint& point);
    QTextBlock LineInPiecesAt(const QPoint& point) const;
    void SelectTo(const QPoint& point);
    void SetCaretByMouse(const QTextCursor& caret);
    void UseQtLinesNearCaret();
    void DropQtLines();
    bool MoveVertically(bool up, bool select);
    void KeepCaretInView(int before);
    void CountLinesInPieces();

    bool m_countingLines = false;
    // A press on a line in pieces, until its release: what dragging selects.
    enum class Dragging { None, Characters, Words, Line };
    Dragging m_dragging = Dragging::None;
    std::pair<int, int> m_word; // the word a double click selected
    QPoint m_doubleClickAt;
    // Runs for the double-click interval after a double click, as Qt's own
    // box times a triple click: by the event loop, not the wall clock.
    QTimer m_tripleClick;

    bool m_steadyCaret = false;
};

// A stretch of box positions (a line break counts one) in one look. The
// format is a shared copy of one of a few, never built per span.
struct FormatSpan {
    int start = 0;
    int end = 0;
    QTextCharFormat format;
};

// Knows the colours of any stretch of a box's text.
class BoxColouring {
public:
    virtual ~BoxColouring() = default;
    // Appends ascending, disjoint spans within [from, to).
    virtual void SpansIn(int from, int to, std::vector<FormatSpan>& out) const = 0;
};

class TextMirror;

struct BoxSelection {
    int anchor = 0;
    int position = 0;
};

class CRichEditCtrl : public CWnd {
public:
    CRichEditCtrl();
    CRichEditCtrl(const CRichEditCtrl&) = delete;
    CRichEditCtrl& operator=(const CRichEditCtrl&) = delete;
    ~CRichEditCtrl() override;
    void Attach(QWidget* widget) override;

    // Line breaks come out as CR LF; no character is changed on the way.
    std::u16string GetWindowText() const;
    // The text as the box holds it, line breaks as U+2029, shared and never
    // changed afterwards: cheap however large the box once the box keeps a
    // copy of its text, so a run can take it at each pause in typing.
    // TextWithCrLf makes it what GetWindowText gives.
    std::shared_ptr<const std::u16string> RawText();
    // From now on the box keeps that copy up to date as it is edited.
    void KeepRawText();
    // Whether GetWindowText would give `text`, without building it; a longer
    // box answers at once.
    bool TextEquals(std::u16string_view text) const;
    // CR LF, a lone CR or a lone LF each make one line break.
    void SetWindowText(const std::u16string& text);

    BoxSelection GetSel() const;
    void SetSel(const BoxSelection& selection);
    void SetSel(int start, int end) { SetSel(BoxSelection{start, end}); }

    // Colouring lives in the layout of the lines in and near view, asked of
    // `colouring` as they come into view; lines further away carry none. It
    // never enters the undo history, raises no change notification and leaves
    // the caret alone. The colouring must outlive its use here; null clears.
    void SetColouring(const BoxColouring* colouring);
    // The colouring's answers changed: lines whose look differs are redone.
    void Recolour();
    void ClearColours() { SetColouring(nullptr); }
    // Scrolls so that [start, end) is in view (its start, when it is wider
    // than the view); the caret and the selection stay.
    void ShowRange(int start, int end);

    // The colours at a box position, as the user sees them; for tests and checks.
    QColor ForegroundAt(int position) const;
    QColor BackgroundAt(int position) const;
    // How many lines carry colours now; for tests and checks.
    int ColouredLineCount() const;

    RichEditBox* box() const { return qobject_cast<RichEditBox*>(m_widget.data()); }

private:
    class ViewWatcher;

    void Watch();
    void ColourInView(bool recolour);
    void FollowEdit(int position);

    QPointer<TextMirror> m_mirror;
    const BoxColouring* m_colouring = nullptr;
    std::vector<int> m_coloured; // ascending numbers of the lines whose layout we set
    int m_blockCount = 1;
    std::unique_ptr<ViewWatcher> m_watcher;
    std::vector<FormatSpan> m_spans;      // scratch, kept for its capacity
    std::vector<FormatSpan> m_pieceSpans; // the same, for lines in pieces
};
