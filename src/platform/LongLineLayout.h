#pragma once

#include <QList>
#include <QPlainTextDocumentLayout>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class QPainter;
class QTextBlock;
class LongLinePieces;

// The plain-text layout with one difference: a line of kPieceLine
// characters or more is measured and drawn in pieces of about a thousand
// characters, so an edit shapes one piece again instead of the whole line.
// Qt's own layout of such a line is made only when Qt's box needs its lines
// (a page up or down, a drag and drop, the view scrolling to a caret out of
// view) and is dropped again as soon as Qt is done with it. Lines with a tab
// or right-to-left text stay with Qt's layout: their look depends on the
// whole line.
class LongLineLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    static constexpr int kPieceLine = 16384;

    explicit LongLineLayout(QTextDocument* document);
    ~LongLineLayout() override;

    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;

    // The colours of a stretch of the document, as ranges from its start.
    using Colours = std::function<QList<QTextLayout::FormatRange>(int from, int to)>;
    // Lines in pieces take their colours from here rather than from their
    // layout's formats, and only for what is drawn: a step recolours no
    // whole line. Null: the layout's formats.
    void SetColours(Colours colours);
    // The colours of a stretch of a line in pieces, as drawn.
    QList<QTextLayout::FormatRange> ColoursIn(const QTextBlock& block, int from, int length) const;

    // Asked before a line's box is given without Qt's lines: true makes Qt lay
    // the line out first (the view's caret on a line it is about to scroll to).
    void SetNeedsQtLines(std::function<bool(const QTextBlock&)> needs) { m_needsQtLines = std::move(needs); }

    // Whether the line is in pieces now, drawn by DrawPieces rather than by Qt.
    bool InPieces(const QTextBlock& block) const;
    bool AnyInPieces() const { return !m_registry->empty(); }
    // Has Qt lay the line out, until its next edit or DropQtLines.
    void UseQtLines(const QTextBlock& block);
    // Lines handed to Qt go back to their pieces, but for one with text being
    // composed; true when any did. Qt keeps places in 26.6 fixed point, which
    // ends about 33 million pixels out: past that, Qt's layout of a line is
    // wrong, so it is kept only while Qt needs it.
    bool DropQtLines();
    // The caret's x for a position in a line in pieces, from the line's left edge.
    qreal CursorX(const QTextBlock& block, int positionInBlock) const;
    // The caret place nearest to `x` (from the line's left edge) in a line in pieces.
    int PositionAtX(const QTextBlock& block, qreal x) const;
    // The height of a line in pieces, as Qt's one line of it would have.
    qreal LineHeight(const QTextBlock& block) const;

    struct Look {
        QList<QTextLayout::FormatRange> selections; // block positions
        int cursor = -1;                            // block position, or -1
        int cursorWidth = 1;
    };
    // Draws what of the line falls in `clip`; `topLeft` is the line's box corner.
    void DrawPieces(QPainter& painter, const QTextBlock& block, QPointF topLeft, const QRectF& clip,
                    const Look& look) const;

private:
    friend class LongLinePieces;
    using Registry = std::unordered_set<LongLinePieces*>;

    static bool IsLong(const QTextBlock& block);
    LongLinePieces* Pieces(const QTextBlock& block) const;
    LongLinePieces* Build(const QTextBlock& block) const;
    bool Edit(LongLinePieces& pieces, const QTextBlock& block, int from, int removed, int added) const;
    bool SplitPieces(int at);
    void ReportSize() const;

    std::shared_ptr<Registry> m_registry;
    std::function<bool(const QTextBlock&)> m_needsQtLines;
    Colours m_colours;
    mutable std::vector<int> m_qtLines; // numbers of the lines handed to Qt
    int m_blockCount = 1;
    mutable qreal m_reportedWidth = 0;
    mutable bool m_reportQueued = false;
};
