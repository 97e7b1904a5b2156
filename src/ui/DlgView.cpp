// The View menu's settings and the window's place, kept with the session.
#include "ui/CGlyphwickDlg.h"
#include "ui/Resource.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>
#include <QTextOption>

namespace {

std::u16string Flag(bool on)
{
    return on ? u"true" : u"false";
}

// Only the exact texts true and false are accepted; anything else yields nothing, and the callers
// then keep their current value.
std::optional<bool> ParseFlag(const std::u16string& stored)
{
    if (stored == u"true" || stored == u"false")
        return stored == u"true";
    return std::nullopt;
}

// "x,y,width,height" of the window's inside, and ",maximised" when it was.
std::u16string GeometryText(const QRect& r, bool maximised)
{
    // For example, a window at 10,20 sized 800 by 600 that was maximised gives
    // "10,20,800,600,maximised".
    const QString text = QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()) +
                         (maximised ? QStringLiteral(",maximised") : QString());
    return ToU16(text);
}

} // namespace

void CGlyphwickDlg::OnViewMonospaceFont()
{
    // Each toggle reapplies both settings to both boxes.
    m_monospace = !m_monospace;
    ApplyViewOptions();
}

void CGlyphwickDlg::OnViewShowBreaksAndTabs()
{
    m_showBreaks = !m_showBreaks;
    ApplyViewOptions();
}

void CGlyphwickDlg::OnUpdateViewOption(CCmdUI* cmdUI)
{
    // Any command other than the monospace one is treated as the breaks-and-tabs one.
    const bool on = cmdUI->m_nID == ID_VIEW_MONOSPACE_FONT ? m_monospace : m_showBreaks;
    cmdUI->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void CGlyphwickDlg::ApplyViewOptions()
{
    for (CRichEditCtrl* control :
         {static_cast<CRichEditCtrl*>(&m_patternEdit), static_cast<CRichEditCtrl*>(&m_subjectEdit)}) {
        // A control with no plain-text widget behind it is skipped.
        auto* box = qobject_cast<QPlainTextEdit*>(control->widget());
        if (!box)
            continue;
        // Without the monospace option, the dialog's own font is used.
        box->setFont(m_monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : font());
        // A change of the layout's options only, never of the text: no edit, nothing to undo.
        QTextOption option = box->document()->defaultTextOption();
        const QTextOption::Flags marks = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
        // Only the two marker flags are added or removed; all other layout flags keep their
        // values.
        option.setFlags(m_showBreaks ? option.flags() | marks : option.flags() & ~marks);
        box->document()->setDefaultTextOption(option);
    }
}

void CGlyphwickDlg::KeepViewOptions()
{
    KeepInSession(
        "view.monospaceFont", [this] { return Flag(m_monospace); },
        [this](const std::u16string& stored) {
            // Each restore applies at once, so the boxes match the stored flag as soon as it is
            // read.
            m_monospace = ParseFlag(stored).value_or(m_monospace);
            ApplyViewOptions();
        });
    KeepInSession(
        "view.showBreaksAndTabs", [this] { return Flag(m_showBreaks); },
        [this](const std::u16string& stored) {
            m_showBreaks = ParseFlag(stored).value_or(m_showBreaks);
            ApplyViewOptions();
        });
    KeepInSession(
        "window.geometry",
        [this] { return GeometryText(isMaximized() ? normalGeometry() : geometry(), isMaximized()); },
        [this](const std::u16string& stored) { RestoreGeometry(stored); });
}

void CGlyphwickDlg::RestoreGeometry(const std::u16string& stored)
{
    const QStringList parts = ToQString(stored).split(QLatin1Char(','));
    // Fewer than four parts, a non-number among the first four, or a zero or negative size leaves
    // the window where it is.
    if (parts.size() < 4)
        return;
    std::array<int, 4> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[static_cast<qsizetype>(i)].toInt(&ok);
        if (!ok)
            return;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return;
    QRect r(numbers[0], numbers[1], numbers[2], numbers[3]);
    // The stored size is first raised to the window's minimum size.
    r.setSize(r.size().expandedTo(minimumSize()));
    // A place on a screen that is gone, or a size larger than the screen now,
    // comes back on the screen there is.
    const QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = this->screen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // The size is bounded to the screen's free area, then raised to the minimum again, so the
        // minimum wins on a smaller screen. For example, a stored 3000 by 2000 on a 1920 by 1040
        // area becomes 1920 by 1040.
        r.setSize(r.size().boundedTo(room.size()).expandedTo(minimumSize()));
        // Only a rectangle lying wholly outside the free area is recentred; a partly visible one
        // keeps its place.
        if (!room.intersects(r))
            r.moveCenter(room.center());
    }
    // The geometry is set before maximising, so the normal size is already in place when the
    // window is later restored down.
    setGeometry(r);
    if (parts.size() > 4 && parts[4] == QStringLiteral("maximised"))
        setWindowState(windowState() | Qt::WindowMaximized);
}
