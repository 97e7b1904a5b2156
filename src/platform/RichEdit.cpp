#include "RichEdit.h"

#include "Pulse.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <set>

RichEditBox::RichEditBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void RichEditBox::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText())
        insertPlainText(source->text());
}

CRichEditCtrl::~CRichEditCtrl()
{
    QObject::disconnect(m_following);
}

void CRichEditCtrl::Attach(QWidget* widget)
{
    QObject::disconnect(m_following);
    CWnd::Attach(widget);
    if (!box())
        return;
    m_blockCount = box()->document()->blockCount();
    m_following = QObject::connect(box()->document(), &QTextDocument::contentsChange, box(),
                                   [this](int position, int, int) { FollowEdit(position); });
}

// Layout formats stay with their blocks when lines are added or removed;
// keep the block numbers that carry formats in step so a later clear finds them.
void CRichEditCtrl::FollowEdit(int position)
{
    const int count = box()->document()->blockCount();
    const int delta = count - m_blockCount;
    m_blockCount = count;
    if (m_blocks.isEmpty() || delta == 0)
        return;
    const int edited = box()->document()->findBlock(position).blockNumber();
    // Stored spans are stale after an edit; callers paint again or clear.
    QHash<int, BlockColours> moved;
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        int number = it.key();
        if (number <= edited)
            moved.insert(number, it.value());
        else if (number > edited - std::min(delta, 0))
            moved.insert(number + delta, it.value());
    }
    // Either side of a split may have kept the old layout.
    for (int number = edited; number <= edited + std::max(delta, 0); ++number)
        moved[number];
    m_blocks = std::move(moved);
}

std::u16string CRichEditCtrl::GetWindowText() const
{
    if (!box())
        return {};
    // toPlainText() would turn no-break spaces into spaces; the raw text keeps them.
    const QString raw = box()->document()->toRawText();
    std::u16string text;
    text.reserve(static_cast<std::size_t>(raw.size()) + static_cast<std::size_t>(box()->blockCount()));
    for (QChar c : raw) {
        char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator) {
            text += u"\r\n";
        } else {
            text.push_back(u);
        }
    }
    return text;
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

// Paints [span.start, span.end) into an ascending list of disjoint spans.
void PaintInto(std::vector<ColourSpan>& list, const ColourSpan& span)
{
    if (list.empty() || list.back().end <= span.start) { // the common case: spans arrive in order
        if (span.colour.isValid())
            list.push_back(span);
        return;
    }
    std::vector<ColourSpan> result;
    result.reserve(list.size() + 2);
    bool placed = false;
    for (const ColourSpan& old : list) {
        if (old.end <= span.start || old.start >= span.end) {
            if (!placed && old.start >= span.end) {
                if (span.colour.isValid())
                    result.push_back(span);
                placed = true;
            }
            result.push_back(old);
            continue;
        }
        if (old.start < span.start)
            result.push_back({old.start, span.start, old.colour});
        if (!placed) {
            if (span.colour.isValid())
                result.push_back(span);
            placed = true;
        }
        if (old.end > span.end)
            result.push_back({span.end, old.end, old.colour});
    }
    if (!placed && span.colour.isValid())
        result.push_back(span);
    list = std::move(result);
}

} // namespace

void CRichEditCtrl::PaintSpans(ColourLayer layer, const std::vector<ColourSpan>& spans)
{
    if (!box())
        return;
    QTextDocument* document = box()->document();
    std::set<int> touched;
    // A block's position is a tree lookup: walk the blocks once, remembering where each starts.
    QTextBlock block = document->begin();
    int blockStart = 0;
    int blockNumber = 0;
    auto moveTo = [&](QTextBlock b) {
        block = b;
        blockStart = b.isValid() ? b.position() : 0;
        blockNumber = b.isValid() ? b.blockNumber() : 0;
    };
    std::size_t sinceAnswer = 0;
    for (const ColourSpan& span : spans) {
        if (++sinceAnswer % 4096 == 0)
            KeepAnswering();
        if (span.end <= span.start)
            continue;
        if (!block.isValid() || span.start < blockStart)
            moveTo(document->findBlock(span.start));
        while (block.isValid() && span.start >= blockStart + block.length()) {
            blockStart += block.length();
            block = block.next();
            ++blockNumber;
        }
        QTextBlock b = block;
        int start = blockStart;
        int number = blockNumber;
        while (b.isValid() && start < span.end) {
            const int end = start + b.length() - 1; // the paragraph mark has no glyph
            ColourSpan part{std::max(span.start, start), std::min(span.end, end), span.colour};
            BlockColours& colours = m_blocks[number];
            if (part.end > part.start)
                PaintInto(layer == ColourLayer::Text ? colours.text : colours.background, part);
            touched.insert(number);
            start += b.length();
            b = b.next();
            ++number;
        }
    }
    ApplyBlocks(QList<int>(touched.begin(), touched.end()));
}

void CRichEditCtrl::ClearColours()
{
    if (!box() || m_blocks.isEmpty())
        return;
    QList<int> numbers = m_blocks.keys();
    std::sort(numbers.begin(), numbers.end());
    m_blocks.clear();
    ApplyBlocks(numbers);
}

void CRichEditCtrl::ApplyBlocks(const QList<int>& blockNumbers)
{
    if (blockNumbers.isEmpty())
        return;
    QTextDocument* document = box()->document();
    int dirtyFrom = -1;
    int dirtyTo = -1;
    int sinceAnswer = 0;
    for (int number : blockNumbers) {
        if (++sinceAnswer % 512 == 0)
            KeepAnswering();
        QTextBlock block = document->findBlockByNumber(number);
        if (!block.isValid() || !block.layout())
            continue;
        const int from = block.position();
        const int length = block.length() - 1;
        QList<QTextLayout::FormatRange> formats;
        auto add = [&](const std::vector<ColourSpan>& spans, bool text) {
            for (const ColourSpan& span : spans) {
                const int start = std::max(span.start - from, 0);
                const int end = std::min(span.end - from, length);
                if (end <= start)
                    continue;
                QTextLayout::FormatRange range;
                range.start = start;
                range.length = end - start;
                if (text)
                    range.format.setForeground(span.colour);
                else
                    range.format.setBackground(span.colour);
                formats.push_back(range);
            }
        };
        auto it = m_blocks.constFind(number);
        if (it != m_blocks.constEnd()) {
            add(it->background, false);
            add(it->text, true);
        }
        block.layout()->setFormats(formats);
        dirtyFrom = dirtyFrom < 0 ? from : std::min(dirtyFrom, from);
        dirtyTo = std::max(dirtyTo, from + block.length());
    }
    if (dirtyFrom >= 0)
        document->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
}

namespace {

QTextCharFormat FormatAt(const QPlainTextEdit* box, int position)
{
    QTextCharFormat merged;
    QTextBlock block = box->document()->findBlock(position);
    if (!block.isValid() || !block.layout())
        return merged;
    const int offset = position - block.position();
    for (const auto& f : block.layout()->formats())
        if (offset >= f.start && offset < f.start + f.length)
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
