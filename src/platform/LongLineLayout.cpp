#include "LongLineLayout.h"

#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Characters per piece: small enough that shaping one takes well under a
// millisecond, large enough that a line of a million has a thousand.
constexpr int kPiece = 1024;

bool IsRightToLeft(char32_t u)
{
    switch (QChar::direction(u)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return true;
    default:
        return false;
    }
}

// Whether the text looks the same cut into pieces: no tab (its stop depends
// on everything before it), nothing right-to-left (which reorders), and no
// line separator or object inside the line.
bool CutsCleanly(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x0590) {
            if (u == u'\t')
                return false;
            continue;
        }
        if (u == QChar::LineSeparator || u == QChar::ObjectReplacementCharacter)
            return false;
        char32_t code = u;
        if (QChar::isHighSurrogate(u) && i + 1 < size && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(u, text[++i].unicode());
        if (IsRightToLeft(code))
            return false;
    }
    return true;
}

// Whether a piece may start at `i`: on a character of a script of its own.
// Qt gives a character of no script (digits, signs, emoji) the script of the
// text before it, which picks its font; at a piece's start it has none.
bool StartsCleanly(QStringView text, int i)
{
    const QChar c = text[i];
    if (c.isLowSurrogate() || c.isMark() || c == QChar(0x200D) || (i > 0 && text[i - 1] == QChar(0x200D)))
        return false;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text[i + 1]);
    const QChar::Script script = QChar::script(code);
    return script != QChar::Script_Common && script != QChar::Script_Inherited;
}

// Where a piece that starts at `from` should end, near `target`: best after
// a space, never inside a character or before a mark of the one in front.
int PieceEnd(QStringView text, int from, int target)
{
    const int size = static_cast<int>(text.size());
    if (target >= size)
        return size;
    for (int i = target; i > target - 64 && i > from + 1; --i) {
        if (text[i - 1] == u' ' && StartsCleanly(text, i))
            return i;
    }
    int i = std::max(target, from + 1);
    for (int tries = 0; i < size && tries < 256 && !StartsCleanly(text, i); ++tries)
        ++i;
    // A long stretch without any script: any place between characters.
    while (i < size &&
           (text[i].isLowSurrogate() || text[i].isMark() || text[i] == QChar(0x200D) || text[i - 1] == QChar(0x200D)))
        ++i;
    return i;
}

using Formats = QList<QTextLayout::FormatRange>;

// The ranges that fall in [start, start + length), moved to start at 0.
// `ranges` ascend and do not overlap when `sorted`.
Formats Slice(const Formats& ranges, int start, int length, bool sorted)
{
    Formats out;
    auto first = ranges.begin();
    if (sorted)
        first = std::partition_point(ranges.begin(), ranges.end(), [start](const QTextLayout::FormatRange& f) {
            return f.start + f.length <= start;
        });
    for (auto it = first; it != ranges.end(); ++it) {
        if (sorted && it->start >= start + length)
            break;
        const int from = std::max(it->start, start);
        const int to = std::min(it->start + it->length, start + length);
        if (to > from)
            out.push_back({from - start, to - from, it->format});
    }
    return out;
}

} // namespace

// A long line's pieces, kept with the line in the document.
class LongLinePieces : public QTextBlockUserData {
public:
    struct Piece {
        int start = 0;
        int length = 0;
        qreal x = 0;
        qreal width = 0;
        std::unique_ptr<QTextLayout> layout; // only while in or near view
        Formats formats;                     // those `layout` was made with
    };

    explicit LongLinePieces(std::shared_ptr<LongLineLayout::Registry> registry) : m_registry(std::move(registry))
    {
        m_registry->insert(this);
    }
    ~LongLinePieces() override { m_registry->erase(this); }

    qreal Width() const { return pieces.empty() ? 0 : pieces.back().x + pieces.back().width; }

    // The piece holding `position`; the last one for the end of the line.
    std::size_t PieceAt(int position) const
    {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), position,
                                   [](int p, const Piece& piece) { return p < piece.start; });
        return it == pieces.begin() ? 0 : static_cast<std::size_t>(it - pieces.begin()) - 1;
    }

    void Place()
    {
        qreal x = 0;
        for (Piece& piece : pieces) {
            piece.x = x;
            x += piece.width;
        }
    }

    bool Fits(const QTextDocument& document) const
    {
        const QTextOption option = document.defaultTextOption();
        return font == document.defaultFont() && flags == option.flags() && tabStop == option.tabStopDistance();
    }

    int length = 0;
    int revision = -1;
    qreal height = 0;
    QFont font;
    QTextOption::Flags flags;
    qreal tabStop = 0;
    std::vector<Piece> pieces;

private:
    std::shared_ptr<LongLineLayout::Registry> m_registry;
};

namespace {

std::unique_ptr<QTextLayout> Shape(const QString& text, const QTextDocument& document, QPaintDevice* device,
                                   const Formats& formats)
{
    auto layout = std::make_unique<QTextLayout>(text, document.defaultFont(), device);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    // A piece mostly ends in a space, which must count in its width.
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (!formats.isEmpty())
        layout->setFormats(formats);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(qreal(INT_MAX / 256));
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

qreal LineHeight(const QTextLayout& layout)
{
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine line = layout.lineAt(0);
    return line.height() + (line.leading() < 0 ? std::ceil(line.leading()) : 0);
}

// Cuts [start, end) of `text` into pieces and measures them.
std::vector<LongLinePieces::Piece> Cut(const QString& text, int start, int end, const QTextDocument& document,
                                       QPaintDevice* device, qreal& height)
{
    std::vector<LongLinePieces::Piece> out;
    for (int at = start; at < end;) {
        int next = end;
        if (end - at > 2 * kPiece)
            next = std::min(end, PieceEnd(text, at, at + kPiece));
        const auto layout = Shape(text.mid(at, next - at), document, device, {});
        LongLinePieces::Piece piece;
        piece.start = at;
        piece.length = next - at;
        // Where the next piece starts: its natural width would add the
        // overhang of a last glyph that leans out, such as a w.
        piece.width = layout->lineCount() > 0 ? layout->lineAt(0).cursorToX(next - at) : 0;
        height = std::max(height, LineHeight(*layout));
        out.push_back(std::move(piece));
        at = next;
    }
    return out;
}

} // namespace

LongLineLayout::LongLineLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document), m_registry(std::make_shared<Registry>()), m_blockCount(document->blockCount())
{}

LongLineLayout::~LongLineLayout() = default;

bool LongLineLayout::IsLong(const QTextBlock& block)
{
    return block.isValid() && block.length() - 1 >= kPieceLine;
}

LongLinePieces* LongLineLayout::Pieces(const QTextBlock& block) const
{
    auto* pieces = dynamic_cast<LongLinePieces*>(block.userData());
    if (pieces && pieces->revision == block.revision() && pieces->length == block.length() - 1 &&
        pieces->Fits(*document()))
        return pieces;
    return nullptr;
}

LongLinePieces* LongLineLayout::Build(const QTextBlock& block) const
{
    QTextBlock line = block;
    const QString text = block.text();
    if (!CutsCleanly(text)) {
        line.setUserData(nullptr);
        return nullptr;
    }
    QTextDocument& doc = *document();
    auto* pieces = new LongLinePieces(m_registry);
    line.setUserData(pieces);
    pieces->pieces = Cut(text, 0, static_cast<int>(text.size()), doc, paintDevice(), pieces->height);
    pieces->Place();
    pieces->length = static_cast<int>(text.size());
    pieces->revision = block.revision();
    pieces->font = doc.defaultFont();
    pieces->flags = doc.defaultTextOption().flags();
    pieces->tabStop = doc.defaultTextOption().tabStopDistance();
    if (line.isVisible() && line.lineCount() != 1)
        line.setLineCount(1);
    return pieces;
}

bool LongLineLayout::Edit(LongLinePieces& pieces, const QTextBlock& block, int from, int removed, int added) const
{
    const QString text = block.text();
    const int length = static_cast<int>(text.size());
    if (pieces.pieces.empty() || from < 0 || pieces.length != length - added + removed ||
        from + removed > pieces.length || !CutsCleanly(QStringView(text).mid(from, added)))
        return false;
    auto& all = pieces.pieces;
    std::size_t first = pieces.PieceAt(from);
    // Typed at a boundary, the text joins the piece before: a mark stays with its letter.
    if (first > 0 && all[first].start == from && removed == 0)
        --first;
    const std::size_t last = removed > 0 ? pieces.PieceAt(from + removed - 1) : first;
    const int start = all[first].start;
    const int end = all[last].start + all[last].length - removed + added;
    const int delta = added - removed;
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    for (std::size_t k = first; k < all.size(); ++k)
        all[k].start += delta;
    auto fresh = Cut(text, start, end, *document(), paintDevice(), pieces.height);
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(fresh.begin()),
               std::make_move_iterator(fresh.end()));
    pieces.Place();
    pieces.length = length;
    pieces.revision = block.revision();
    return !all.empty();
}

void LongLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const int blockCount = doc->blockCount();
    QTextBlock block = doc->findBlock(from);
    // Text set whole reports its last line's end as added too, one past the last position.
    const int end = std::min(from + charsAdded, doc->characterCount() - 1);
    const bool oneLine = blockCount == m_blockCount && block.isValid() && doc->findBlock(end) == block;
    if (oneLine && IsLong(block)) {
        auto* pieces = dynamic_cast<LongLinePieces*>(block.userData());
        bool cut = pieces && pieces->Fits(*doc) &&
                   (pieces->revision == block.revision() || // only the colours changed
                    Edit(*pieces, block, from - block.position(), charsRemoved, charsAdded));
        if (!cut)
            cut = Build(block) != nullptr;
        if (cut) {
            // Qt's lines, if it had made any, no longer match the text.
            block.clearLayout();
            emit updateBlock(block);
            if (documentSize().width() != m_reportedWidth) {
                m_reportedWidth = documentSize().width();
                emit documentSizeChanged(documentSize());
            }
            return;
        }
    }
    const bool shortened = oneLine && block.userData();
    if (shortened)
        block.setUserData(nullptr); // no longer long
    if (!oneLine) {
        // A line broken in two keeps its pieces; any other line the edit
        // changed is cut again when next shown.
        const bool split = blockCount == m_blockCount + 1 && charsRemoved == 0 && charsAdded == 1;
        if (!split || !SplitPieces(from)) {
            const QTextBlock last = doc->findBlock(end);
            for (QTextBlock b = block; b.isValid(); b = b.next()) {
                auto* pieces = dynamic_cast<LongLinePieces*>(b.userData());
                if (pieces && pieces->revision != b.revision())
                    b.setUserData(nullptr);
                if (b == last)
                    break;
            }
        }
    }
    m_blockCount = blockCount;
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    // Qt tells a narrower document only when its own widest line shrinks.
    if (shortened) {
        m_reportedWidth = documentSize().width();
        emit documentSizeChanged(documentSize());
    }
}

// Enter in a line in pieces: the pieces before it go with the first part,
// those after with the second, and only the piece it fell in is cut again.
bool LongLineLayout::SplitPieces(int at)
{
    QTextDocument& doc = *document();
    QTextBlock first = doc.findBlock(at);
    QTextBlock second = first.next();
    if (!second.isValid() || second.position() != at + 1)
        return false;
    auto* old = dynamic_cast<LongLinePieces*>(first.userData());
    if (!old)
        old = dynamic_cast<LongLinePieces*>(second.userData());
    const int firstLength = first.length() - 1;
    const int secondLength = second.length() - 1;
    if (!old || !old->Fits(doc) || old->length != firstLength + secondLength || old->pieces.empty())
        return false;
    auto all = std::move(old->pieces);
    const qreal height = old->height;
    const std::size_t middle = [&] {
        auto it = std::upper_bound(all.begin(), all.end(), firstLength,
                                   [](int p, const LongLinePieces::Piece& piece) { return p < piece.start; });
        return it == all.begin() ? std::size_t{0} : static_cast<std::size_t>(it - all.begin()) - 1;
    }();
    const int middleStart = all[middle].start;
    const int middleEnd = middleStart + all[middle].length;
    auto make = [&](QTextBlock& block, std::vector<LongLinePieces::Piece> pieces) {
        if (block.length() - 1 < kPieceLine || !CutsCleanly(block.text())) {
            block.setUserData(nullptr);
            return;
        }
        auto* made = new LongLinePieces(m_registry);
        made->pieces = std::move(pieces);
        made->Place();
        made->length = block.length() - 1;
        made->revision = block.revision();
        made->height = height;
        made->font = doc.defaultFont();
        made->flags = doc.defaultTextOption().flags();
        made->tabStop = doc.defaultTextOption().tabStopDistance();
        block.setUserData(made); // replaces, and so deletes, the old pieces where they were
    };
    std::vector<LongLinePieces::Piece> before(
        std::make_move_iterator(all.begin()),
        std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(middle)));
    qreal ignored = 0;
    auto left = Cut(first.text(), middleStart, firstLength, doc, paintDevice(), ignored);
    before.insert(before.end(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
    auto after = Cut(second.text(), 0, middleEnd - firstLength, doc, paintDevice(), ignored);
    for (std::size_t k = middle + 1; k < all.size(); ++k) {
        all[k].start -= firstLength;
        after.push_back(std::move(all[k]));
    }
    make(first, std::move(before));
    make(second, std::move(after));
    return true;
}

QRectF LongLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!IsLong(block) || block.layout()->lineCount() > 0)
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    if (m_needsQtLines && m_needsQtLines(block)) {
        m_qtLines.push_back(block.blockNumber());
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }
    const LongLinePieces* pieces = Pieces(block);
    if (!pieces) {
        pieces = Build(block);
        if (!pieces)
            return QPlainTextDocumentLayout::blockBoundingRect(block);
        ReportSize();
    }
    if (!block.isVisible())
        return {};
    const qreal margin = document()->documentMargin();
    QRectF box(0, 0, pieces->Width() + 2 * margin, pieces->height);
    if (!block.next().isValid())
        box.adjust(0, 0, 0, margin);
    return box;
}

QSizeF LongLineLayout::documentSize() const
{
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    const qreal margin = document()->documentMargin();
    for (const LongLinePieces* pieces : *m_registry)
        size.setWidth(std::max(size.width(), pieces->Width() + 2 * margin));
    // Qt's box turns the width into an int for its scroll bar: a line wider
    // than that (some 300 million characters) scrolls only that far.
    size.setWidth(std::min(size.width(), qreal(INT_MAX)));
    return size;
}

// A line cut while the view lays itself out is told later: telling the view
// its new width from inside its own layout pass would start another.
void LongLineLayout::ReportSize() const
{
    if (m_reportQueued || documentSize().width() == m_reportedWidth)
        return;
    m_reportQueued = true;
    QPointer<const LongLineLayout> self(this);
    QMetaObject::invokeMethod(
        const_cast<LongLineLayout*>(this),
        [self] {
            if (!self)
                return;
            auto* layout = const_cast<LongLineLayout*>(self.data());
            layout->m_reportQueued = false;
            layout->m_reportedWidth = layout->documentSize().width();
            emit layout->documentSizeChanged(layout->documentSize());
        },
        Qt::QueuedConnection);
}

bool LongLineLayout::InPieces(const QTextBlock& block) const
{
    if (!IsLong(block) || block.layout()->lineCount() > 0)
        return false;
    return Pieces(block) || Build(block);
}

void LongLineLayout::SetColours(Colours colours)
{
    m_colours = std::move(colours);
}

QList<QTextLayout::FormatRange> LongLineLayout::ColoursIn(const QTextBlock& block, int from, int length) const
{
    if (!m_colours)
        return Slice(block.layout()->formats(), from, length, true);
    Formats out = m_colours(block.position() + from, block.position() + from + length);
    return out;
}

void LongLineLayout::UseQtLines(const QTextBlock& block)
{
    if (!InPieces(block))
        return;
    // Qt draws the line from its layout's formats: they get its colours first.
    if (m_colours) {
        block.layout()->setFormats(ColoursIn(block, 0, block.length() - 1));
        document()->markContentsDirty(block.position(), block.length());
    }
    m_qtLines.push_back(block.blockNumber());
    ensureBlockLayout(block);
}

bool LongLineLayout::DropQtLines()
{
    bool dropped = false;
    std::vector<int> kept;
    for (int number : m_qtLines) {
        QTextBlock block = document()->findBlockByNumber(number);
        if (!IsLong(block) || block.layout()->lineCount() == 0 || !Pieces(block))
            continue;
        if (!block.layout()->preeditAreaText().isEmpty()) {
            kept.push_back(number);
            continue;
        }
        block.clearLayout();
        dropped = true;
    }
    m_qtLines = std::move(kept);
    return dropped;
}

namespace {

QTextLine ShapedLine(LongLinePieces::Piece& piece, const QTextBlock& block, const QTextDocument& document,
                     QPaintDevice* device, const LongLineLayout& layout)
{
    if (!piece.layout) {
        piece.formats = layout.ColoursIn(block, piece.start, piece.length);
        piece.layout = Shape(block.text().mid(piece.start, piece.length), document, device, piece.formats);
    }
    return piece.layout->lineAt(0);
}

} // namespace

qreal LongLineLayout::CursorX(const QTextBlock& block, int positionInBlock) const
{
    const qreal margin = document()->documentMargin();
    LongLinePieces* pieces = Pieces(block);
    if (!pieces || pieces->pieces.empty())
        return margin;
    auto& piece = pieces->pieces[pieces->PieceAt(positionInBlock)];
    const QTextLine line = ShapedLine(piece, block, *document(), paintDevice(), *this);
    return margin + piece.x + (line.isValid() ? line.cursorToX(positionInBlock - piece.start) : 0);
}

qreal LongLineLayout::LineHeight(const QTextBlock& block) const
{
    const LongLinePieces* pieces = Pieces(block);
    return pieces ? pieces->height : 0;
}

int LongLineLayout::PositionAtX(const QTextBlock& block, qreal x) const
{
    LongLinePieces* pieces = Pieces(block);
    if (!pieces || pieces->pieces.empty())
        return 0;
    x -= document()->documentMargin();
    auto& all = pieces->pieces;
    auto it = std::partition_point(all.begin(), all.end(),
                                   [x](const LongLinePieces::Piece& piece) { return piece.x + piece.width <= x; });
    auto& piece = it == all.end() ? all.back() : *it;
    const QTextLine line = ShapedLine(piece, block, *document(), paintDevice(), *this);
    return piece.start + (line.isValid() ? line.xToCursor(x - piece.x) : 0);
}

void LongLineLayout::DrawPieces(QPainter& painter, const QTextBlock& block, QPointF topLeft, const QRectF& clip,
                                const Look& look) const
{
    LongLinePieces* pieces = Pieces(block);
    if (!pieces || pieces->pieces.empty())
        return;
    auto& all = pieces->pieces;
    const qreal left = topLeft.x() + document()->documentMargin();
    auto firstIt = std::partition_point(all.begin(), all.end(), [&](const LongLinePieces::Piece& piece) {
        return left + piece.x + piece.width < clip.left();
    });
    const auto first = static_cast<std::size_t>(firstIt - all.begin());
    QString text;
    std::size_t k = first;
    for (; k < all.size() && left + all[k].x <= clip.right(); ++k) {
        auto& piece = all[k];
        Formats mine = ColoursIn(block, piece.start, piece.length);
        if (!piece.layout || piece.formats != mine) {
            if (text.isEmpty())
                text = block.text();
            piece.layout = Shape(text.mid(piece.start, piece.length), *document(), paintDevice(), mine);
            piece.formats = std::move(mine);
        }
        const QPointF at(left + piece.x, topLeft.y());
        piece.layout->draw(&painter, at, Slice(look.selections, piece.start, piece.length, false), clip);
        const bool lastPiece = k + 1 == all.size();
        if (look.cursor >= piece.start &&
            (look.cursor < piece.start + piece.length || (lastPiece && look.cursor == piece.start + piece.length)))
            piece.layout->drawCursor(&painter, at, look.cursor - piece.start, look.cursorWidth);
    }
    // Shaped pieces are kept only near the view.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if ((i + 8 < first || i > k + 8) && all[i].layout) {
            all[i].layout.reset();
            all[i].formats.clear();
        }
    }
}
