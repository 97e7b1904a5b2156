#include "TextMirror.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// An edit that changes more than this is read at once, as part of the edit's
// own cost: a paste or a file loaded, which the window waits for anyway.
constexpr std::size_t kReadAtOnce = std::size_t{1} << 16;

std::size_t Length(const QTextDocument& document)
{
    // The last paragraph's separator is never part of the text.
    return static_cast<std::size_t>(std::max(0, document.characterCount() - 1));
}

std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The selection's text is the raw one: no-break spaces stay, lines end in U+2029.
QString Read(QTextDocument& document, std::size_t from, std::size_t to)
{
    if (from >= to)
        return {};
    if (from == 0 && to == Length(document))
        return document.toRawText();
    QTextCursor cursor(&document);
    cursor.setPosition(static_cast<int>(from));
    cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

} // namespace

TextMirror::TextMirror(QTextDocument* document) : QObject(document), m_document(document)
{
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { Edited(position, added); });
    Read();
}

// Only where the edit ends in the new text is trusted: the count of characters
// removed is known to be off for some edits, and is not needed.
void TextMirror::Edited(int position, int added)
{
    if (!m_document)
        return;
    const std::size_t length = Length(*m_document);
    const std::size_t at = std::min(length, static_cast<std::size_t>(std::max(0, position)));
    const std::size_t end = std::min(length, at + static_cast<std::size_t>(std::max(0, added)));
    m_head = std::min(m_head, at);
    m_tail = std::min(m_tail, length - end);
    m_changed = true;
    if (length - std::min(length, m_head + m_tail) > kReadAtOnce)
        Read();
}

void TextMirror::Read()
{
    if (!m_document)
        return;
    const std::size_t length = Length(*m_document);
    const std::size_t old = m_text ? m_text->size() : 0;
    const std::size_t head = std::min({m_head, old, length});
    const std::size_t tail = std::min({m_tail, old - head, length - head});
    const QString middle = ::Read(*m_document, head, length - tail);
    if (!m_text || m_text.use_count() > 1 || length > m_text->capacity()) {
        // A snapshot handed out is still read elsewhere and stays as it is.
        // Room to grow, so that typing on never copies the whole text.
        auto text = std::make_shared<std::u16string>();
        text->reserve(length + length / 8 + 4096);
        if (m_text)
            text->append(*m_text, 0, head);
        text->append(View(middle));
        if (m_text)
            text->append(*m_text, old - tail, tail);
        m_text = std::move(text);
    } else {
        m_text->replace(head, old - head - tail, View(middle));
    }
    m_changed = false;
    m_head = m_tail = m_text->size();
}

std::shared_ptr<const std::u16string> TextMirror::Snapshot()
{
    if (m_changed)
        Read();
    if (!m_text)
        return std::make_shared<const std::u16string>();
    return m_text;
}

std::u16string TextWithCrLf(std::u16string_view raw)
{
    const auto breaks = static_cast<std::size_t>(std::count_if(raw.begin(), raw.end(), [](char16_t c) {
        return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
    }));
    std::u16string text;
    text.reserve(raw.size() + breaks);
    std::size_t from = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == QChar::ParagraphSeparator || raw[i] == QChar::LineSeparator) {
            text.append(raw, from, i - from).append(u"\r\n");
            from = i + 1;
        }
    }
    text.append(raw, from);
    return text;
}
