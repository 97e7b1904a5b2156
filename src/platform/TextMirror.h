#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <string_view>

class QTextDocument;

// A copy of a document's raw text (U+2029 between lines) kept at the cost of
// the edits, not of the text: reading a large box whole on each run would
// stall the window. A small edit only narrows the stretch known to be
// unchanged, and the next snapshot reads the rest and splices it in; a large
// one is read at once.
class TextMirror : public QObject {
public:
    explicit TextMirror(QTextDocument* document);

    // The text now, shared: another thread may read it while the box takes
    // keys, since a later edit never changes a snapshot handed out.
    std::shared_ptr<const std::u16string> Snapshot();

private:
    void Edited(int position, int added);
    void Read();

    QPointer<QTextDocument> m_document;
    std::shared_ptr<std::u16string> m_text;
    // Lengths of the start and the end unchanged since m_text was exact.
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
    bool m_changed = false;
};

// A box's raw text as the window's text: each line break as CR LF.
std::u16string TextWithCrLf(std::u16string_view raw);
