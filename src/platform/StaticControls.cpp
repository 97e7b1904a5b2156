#include "StaticControls.h"

#include "Dialog.h"
#include "MessageBox.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

QFont FontToFit(const QFont& font, const QString& text, int width)
{
    QFont fitted = font;
    const bool inPixels = fitted.pointSizeF() <= 0;
    qreal size = inPixels ? fitted.pixelSize() : fitted.pointSizeF();
    const qreal step = size / 40;
    const qreal smallest = size / 3;
    // Never below the desktop's small font, measured as drawn. A desktop that
    // names none smaller than the window's (Qt's generic theme gives its
    // default font) is taken to have one of four fifths of it.
    const int drawn = QFontInfo(font).pixelSize();
    int readable = QFontInfo(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont)).pixelSize();
    if (readable >= drawn)
        readable = drawn * 4 / 5;
    while (QFontMetrics(fitted).horizontalAdvance(text) > width && size - step >= smallest) {
        QFont smaller = fitted;
        if (inPixels)
            smaller.setPixelSize(std::max(1, qRound(size - step)));
        else
            smaller.setPointSizeF(size - step);
        if (QFontInfo(smaller).pixelSize() < readable)
            break;
        size -= step;
        fitted = smaller;
    }
    return fitted;
}

void ColouredStatic::paintEvent(QPaintEvent*)
{
    ControlColours colours;
    if (auto* dialog = qobject_cast<CDialogEx*>(window()))
        colours = dialog->OnCtlColor(property("dialogControlId").toInt());
    QPainter painter(this);
    if (colours.background)
        painter.fillRect(contentsRect(), *colours.background);
    drawFrame(&painter);
    painter.setPen(colours.text.value_or(palette().color(QPalette::WindowText)));
    // Seven-digit numbers outgrow the fields' template sizes: after the room
    // beside them, a smaller font beats a clipped number, and at the smallest
    // an ellipsis does. A little air keeps the text off the frame.
    const int air = std::max(2, fontMetrics().averageCharWidth() / 2);
    const QRect room = contentsRect().adjusted(air, 0, -air, 0);
    const QFont fitted = FontToFit(font(), text(), room.width());
    painter.setFont(fitted);
    // The number stays whole: what comes before it goes first ("…: 1234567"),
    // or after one the text starts with ("1234567 / 12…").
    const QString shown = text();
    const bool leads = !shown.isEmpty() && shown.front().isDigit();
    painter.drawText(room, static_cast<int>(alignment()),
                     QFontMetrics(fitted).elidedText(shown, leads ? Qt::ElideRight : Qt::ElideLeft, room.width()));
}

LinkLabel::LinkLabel(const QString& caption, QWidget* parent) : QLabel(parent), m_caption(caption)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setOpenExternalLinks(false);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QLabel::linkActivated, this, [this] { Open(); });
    Render();
}

void LinkLabel::SetUrl(const QUrl& url)
{
    m_url = url;
    Render();
}

namespace {

BrowserSeam::Opener& TheOpener()
{
    static BrowserSeam::Opener opener;
    return opener;
}

} // namespace

void BrowserSeam::SetOpener(Opener opener)
{
    TheOpener() = std::move(opener);
}

void OpenAddress(QWidget* owner, const QUrl& address, const std::u16string& caption)
{
    if (address.isEmpty()) {
        ShowMessage(owner, u"No web site is configured for this copy of Glyphwick, so this link has no page to open.",
                    caption);
        return;
    }
    const bool opened = TheOpener() ? TheOpener()(address) : QDesktopServices::openUrl(address);
    if (!opened) {
        const QString shown = address.isLocalFile() ? address.toLocalFile() : address.toString();
        ShowMessage(owner, u"This address could not be opened in a web browser:\n\n" + ToU16(shown), caption);
    }
}

void LinkLabel::Open()
{
    OpenAddress(window(), m_url, ToU16(m_caption));
    m_visited = true;
    Render();
}

namespace {

bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (!IsEnter(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        m_enterPressed = true;
    event->accept();
}

// One link a label: Tab leaves it at once rather than step to the link inside.
bool LinkLabel::focusNextPrevChild(bool next)
{
    // QLabel's own would step to the link inside: skipping it is the point.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
}

void LinkLabel::keyReleaseEvent(QKeyEvent* event)
{
    if (!IsEnter(event)) {
        QLabel::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || !std::exchange(m_enterPressed, false))
        return;
    Open();
}

void LinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        Render(); // the link colours are the palette's
}

void LinkLabel::Render()
{
    const QString colour = palette().color(m_visited ? QPalette::LinkVisited : QPalette::Link).name();
    // An empty href would make no link at all, and a link without an address must still say so when clicked.
    const QString href = m_url.isEmpty() ? QStringLiteral("#") : m_url.toString(QUrl::FullyEncoded);
    setText(QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                .arg(href.toHtmlEscaped(), colour, m_caption.toHtmlEscaped()));
}
