/*
 * Links the pattern box to the pattern reader. After a refused run it underlines where the refusal
 * is; it gives hover text for the character under the pointer, moves the caret to the error, and
 * drives the Explain Pattern window. Reading() caches the last PatternReading together with the
 * text and settings it was made from. The other paths read through it and convert offsets against
 * m_readText. The box's text and caret signals call PatternChanged and FollowCaret, and the
 * window's nodeChosen comes back as SelectNode; m_selecting stops a selection made from the window
 * from reselecting a node.
 */
#include "PatternGuide.h"

#include "ExplainWindow.h"
#include "eval/Evaluation.h"
#include "pattern/ErrorLocation.h"
#include "pattern/PatternExplain.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

namespace {

// Box positions count a line break once; the box's text has CR LF.
std::int32_t ToBox(std::u16string_view text, std::int32_t offset)
{
    // The offset is clamped to the text, and one is taken off for each LF before it. For example,
    // in "a\r\nb" text offset 3 (the b) has one LF before it and becomes box position 2. A
    // negative offset comes back unchanged.
    const auto end = std::min<std::size_t>(static_cast<std::size_t>(std::max(offset, 0)), text.size());
    return offset -
           static_cast<std::int32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), u'\n'));
}

std::int32_t ToText(std::u16string_view text, std::int32_t boxPosition)
{
    // Counts box positions while walking the text. The CR of a CR LF pair adds nothing, so the
    // pair counts once. In "a\r\nb", box position 2 is reached at i = 3; a position past the end
    // gives the text's size.
    std::int32_t box = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (box == boxPosition)
            return static_cast<std::int32_t>(i);
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            ++box;
    }
    return static_cast<std::int32_t>(text.size());
}

// Beside the window rather than over the pattern it points into, where the screen has room.
void PlaceBeside(QWidget* window, const QWidget* owner)
{
    const QScreen* screen = owner->screen();
    if (!screen)
        return;
    // First tries right of the owner's frame, then below it, each 8 pixels off, and uses a side
    // only if the window fits in the screen's available area.
    const QRect room = screen->availableGeometry();
    const QRect frame = owner->frameGeometry();
    const QSize size = window->size();
    if (frame.right() + 8 + size.width() <= room.right())
        window->move(frame.right() + 8, frame.top());
    else if (frame.bottom() + 8 + size.height() <= room.bottom())
        window->move(frame.left(), frame.bottom() + 8);
    else // over the window's right side, away from the boxes on its left
        window->move(std::max(room.left(), room.right() - size.width()), std::max(room.top(), frame.top()));
}

bool SameSettings(const PatternSettings& a, const PatternSettings& b)
{
    // Decides whether the cached reading still holds: any change in these three fields forces a
    // new reading.
    return a.flags == b.flags && a.ignoreWhitespace == b.ignoreWhitespace && a.library == b.library;
}

} // namespace

// A red wavy underline of the refused characters on a faint red ground, both
// chosen to stand out from the box's own background, light or dark; the
// text keeps its colour.
class PatternGuide::Underline : public BoxColouring {
public:
    void Set(int start, int end, const QColor& base)
    {
        m_start = start;
        m_end = end;
        m_format = QTextCharFormat();
        m_format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        // A base colour with lightness under 128, on Qt's 0 to 255 scale, counts as a dark
        // background.
        const bool dark = base.lightness() < 128;
        m_format.setUnderlineColor(dark ? QColor(255, 105, 97) : QColor(204, 0, 0));
        m_format.setBackground(dark ? QColor(96, 32, 32) : QColor(255, 222, 222));
    }
    void SpansIn(int from, int to, std::vector<FormatSpan>& out) const override
    {
        // Clips the mark to the range asked for; an empty overlap adds no span.
        const int start = std::max(from, m_start), end = std::min(to, m_end);
        if (start < end)
            out.push_back({start, end, m_format});
    }

private:
    int m_start = 0;
    int m_end = 0;
    QTextCharFormat m_format;
};

PatternGuide::PatternGuide(QWidget* owner, CRichEditCtrl& pattern, std::function<PatternSettings()> settings)
    : m_owner(owner), m_pattern(pattern), m_settings(std::move(settings)), m_underline(std::make_unique<Underline>())
{
    // box() may be null. Then no filter or connection is made, and nothing in the box drives the
    // guide.
    if (RichEditBox* box = m_pattern.box()) {
        box->viewport()->installEventFilter(this);
        connect(box, &QPlainTextEdit::textChanged, this, &PatternGuide::PatternChanged);
        connect(box, &QPlainTextEdit::cursorPositionChanged, this, &PatternGuide::FollowCaret);
    }
}

PatternGuide::~PatternGuide()
{
    // Clears only when this guide set the colouring, so it does not remove colours set by others.
    if (m_marked)
        m_pattern.ClearColours();
}

const PatternReading& PatternGuide::Reading()
{
    const std::u16string text = m_pattern.GetWindowText();
    const PatternSettings settings = m_settings();
    // A new reading is made when there is none, or when the text or any compared setting differs.
    // Otherwise the cached one is returned, so repeated hover and caret calls cost a text fetch
    // and a comparison.
    if (!m_reading || text != m_readText || !SameSettings(settings, m_readSettings)) {
        m_reading = ReadPatternText(text, settings.flags, settings.ignoreWhitespace, settings.library, EngineLocale());
        m_readText = text;
        m_readSettings = settings;
    }
    return *m_reading;
}

void PatternGuide::AfterEvaluation(const EvaluationRequest& request, const EvaluationResult& result,
                                   RegexLibrary library)
{
    ClearMark();
    // libc++'s own codes have no name in this build: the engine program's
    // refusal then comes without a code, and the reader's must be one of its own.
    const bool named = result.errorCode || library == RegexLibrary::LibCxx;
    // Leaves out runs that were not refusals, results with a mark count or out of memory, a box
    // that is not there, and a box whose text has changed since the request. The underline is only
    // ever placed on the text that was run.
    if (result.outcome != EvaluationOutcome::RegexError || !named || result.markCount || result.outOfMemory ||
        !m_pattern.box() || !m_pattern.TextEquals(request.pattern))
        return;
    // The request's own pattern and flags are read here, not the cache, which follows the box's
    // current text and settings.
    const PatternReading reading =
        ReadPatternText(request.pattern, RequestFlags(request), request.ignoreWhitespace, library, EngineLocale());
    // With no location the run ends with no mark.
    const auto error = LocateRefusal(reading, result.errorCode);
    if (!error)
        return;
    int start = ToBox(request.pattern, error->at.begin), end = ToBox(request.pattern, error->at.end);
    // For example, a refusal at 5..5 in a five-character pattern underlines 4..5.
    if (start == end && start > 0)
        --start; // the end of the pattern: its last character stands for it
    m_underline->Set(start, end, m_pattern.box()->palette().color(QPalette::Base));
    m_pattern.SetColouring(m_underline.get());
    m_marked = true;
}

void PatternGuide::ClearMark()
{
    // Clears only colours this guide set; the flag is then reset in every case.
    if (m_marked)
        m_pattern.ClearColours();
    m_marked = false;
}

void PatternGuide::PatternChanged()
{
    // The mark belongs to the pattern that was run.
    ClearMark();
    // The window follows the text as typed; RefreshWindow does nothing while it is hidden.
    RefreshWindow();
}

void PatternGuide::SettingsChanged()
{
    RefreshWindow();
}

bool PatternGuide::GoToError()
{
    const PatternReading& reading = Reading();
    if (!reading.error || !m_pattern.box()) {
        QApplication::beep();
        return false;
    }
    // The reading counts CR LF as two characters, while SetSel takes box positions.
    const std::int32_t at = ToBox(m_readText, reading.error->at.begin);
    m_pattern.SetSel(at, at);
    m_pattern.box()->setFocus(Qt::ShortcutFocusReason);
    return true;
}

std::string PatternGuide::HoverText(int boxPosition)
{
    const PatternReading& reading = Reading();
    // Hover positions are box positions; the reading's spans are text offsets.
    const std::int32_t x = ToText(m_readText, boxPosition);
    // While the pattern is refused only its refused span has a hover line; elsewhere the tip is
    // hidden.
    if (reading.error)
        return reading.error->at.Contains(x) ? ErrorPositionLine(*reading.error, m_readText) : std::string();
    const std::int32_t node = NodeAt(reading, x);
    return node < 0 ? std::string() : DescribeNode(reading, node, m_readText, m_readSettings.flags);
}

void PatternGuide::KeepShortcutFrom(QWidget* box)
{
    if (box)
        box->installEventFilter(this);
}

bool PatternGuide::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ignoring the override while returning true keeps the box from taking Ctrl+E as its own
        // key, so the shortcut goes to the window.
        if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_E)) {
            event->ignore(); // left to the window's shortcut
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    RichEditBox* box = m_pattern.box();
    if (event->type() != QEvent::ToolTip || !box || watched != box->viewport())
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QTextCursor cursor = box->CursorAt(help->pos());
    // The caret place nearest the pointer; the character under it is the one before when the pointer is left of it.
    if (box->CaretRect(cursor).center().x() > help->pos().x() && cursor.position() > cursor.block().position())
        cursor.movePosition(QTextCursor::PreviousCharacter);
    // A block's length counts its line-break separator, so its last position is the break. A
    // pointer there gives no tip.
    const bool atLineEnd = cursor.position() >= cursor.block().position() + cursor.block().length() - 1;
    const std::string text = atLineEnd ? std::string() : HoverText(cursor.position());
    if (text.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), QString::fromStdString(text), box->viewport());
    // Every tooltip event on the viewport is consumed, so the box never shows a tooltip of its
    // own.
    return true;
}

void PatternGuide::OpenExplainWindow()
{
    // The QPointer becomes null when the window is destroyed, and a new one is then made. Only a
    // newly made window is placed beside the owner.
    if (!m_window) {
        m_window = new ExplainWindow(m_owner);
        connect(m_window, &ExplainWindow::nodeChosen, this, &PatternGuide::SelectNode);
        PlaceBeside(m_window, m_owner);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Runs after show(), since RefreshWindow does nothing for a hidden window.
    RefreshWindow();
}

void PatternGuide::RefreshWindow()
{
    if (!m_window || !m_window->isVisible())
        return;
    const PatternReading& reading = Reading();
    m_window->Show(reading, m_readText, m_readSettings.flags, m_readSettings.library);
    // Show rebuilds the tree and its current line is lost, so the caret's node is selected again.
    FollowCaret();
}

void PatternGuide::FollowCaret()
{
    // Skipped while SelectNode sets the box's selection, so that selection does not select back
    // into the window.
    if (m_selecting || !m_window || !m_window->isVisible())
        return;
    const PatternReading& reading = Reading();
    const BoxSelection selection = m_pattern.GetSel();
    // The start of the selection, whichever way it was dragged.
    const int at = std::min(selection.anchor, selection.position);
    m_window->SelectNode(NodeAt(reading, ToText(m_readText, at)));
}

void PatternGuide::SelectNode(std::int32_t node)
{
    const PatternReading& reading = Reading();
    if (node < 0 || static_cast<std::size_t>(node) >= reading.nodes.size())
        return;
    const PatternSpan span = reading.nodes[static_cast<std::size_t>(node)].span;
    // The flag makes FollowCaret ignore the caret moves that SetSel causes.
    const bool selecting = std::exchange(m_selecting, true);
    m_pattern.SetSel(ToBox(m_readText, span.begin), ToBox(m_readText, span.end));
    m_selecting = selecting;
}
