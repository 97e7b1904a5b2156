#pragma once

#include "Controls.h"

#include <QColor>
#include <QHash>
#include <QPlainTextEdit>
#include <QTextLayout>

#include <string>
#include <vector>

// The multi-line box behind both the input boxes and the result panes: plain
// text only, no wrapping, pastes without formatting.
class RichEditBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RichEditBox(QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

// Colours of character ranges in box positions (a line break counts one).
// The text colour and the background are separate layers: painting one
// leaves the other alone, as a character format that sets only one does.
enum class ColourLayer { Text, Background };

struct ColourSpan {
    int start = 0;
    int end = 0;
    QColor colour; // invalid: back to the box's own colour
};

struct BoxSelection {
    int anchor = 0;
    int position = 0;
};

class CRichEditCtrl : public CWnd {
public:
    CRichEditCtrl() = default;
    CRichEditCtrl(const CRichEditCtrl&) = delete;
    CRichEditCtrl& operator=(const CRichEditCtrl&) = delete;
    ~CRichEditCtrl() override;
    void Attach(QWidget* widget) override;

    // Line breaks come out as CR LF; no character is changed on the way.
    std::u16string GetWindowText() const;
    // CR LF, a lone CR or a lone LF each make one line break.
    void SetWindowText(const std::u16string& text);

    BoxSelection GetSel() const;
    void SetSel(const BoxSelection& selection);
    void SetSel(int start, int end) { SetSel(BoxSelection{start, end}); }

    // Colouring lives in the layout, not in the document: it never enters the
    // undo history, raises no change notification and leaves the caret alone.
    // Spans are best given in ascending order.
    void PaintSpans(ColourLayer layer, const std::vector<ColourSpan>& spans);
    void ClearColours();
    // The colours at a box position, as the user sees them; for tests and checks.
    QColor ForegroundAt(int position) const;
    QColor BackgroundAt(int position) const;

    RichEditBox* box() const { return qobject_cast<RichEditBox*>(m_widget.data()); }

private:
    struct BlockColours {
        std::vector<ColourSpan> text; // ascending, disjoint, box positions
        std::vector<ColourSpan> background;
    };

    void ApplyBlocks(const QList<int>& blockNumbers);
    void FollowEdit(int position);

    QHash<int, BlockColours> m_blocks; // blocks whose layout may carry colours
    int m_blockCount = 1;
    QMetaObject::Connection m_following;
};
