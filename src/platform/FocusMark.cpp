/*
 * Draws a frame around whichever control it is told to follow, sized to sit just outside that
 * control. Follow stores the control and Update re-places the mark; callers must call Update again
 * whenever the control moves, resizes or is hidden, since nothing here watches it.
 */
#include "FocusMark.h"

#include <QPainter>

FocusMark::FocusMark(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusMark"));
    // Clicks fall through to the control under the mark.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusMark::Follow(QWidget* control)
{
    m_control = control;
    Update();
}

void FocusMark::Update()
{
    // The guarded pointer also reads null once the control is deleted.
    if (!m_control || !m_control->isVisible()) {
        hide();
        return;
    }
    // Just outside the control, so that nothing of it is covered.
    const int air = kWidth;
    const QRect around = m_control->geometry().adjusted(-air, -air, air, air);
    // Geometry is in the control's parent's coordinates; mapTo needs the mark's parent to be that
    // parent or an ancestor of it.
    setGeometry(QRect(m_control->parentWidget()->mapTo(parentWidget(), around.topLeft()), around.size()));
    raise();
    show();
    update();
}

void FocusMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), kWidth), colour);
    // For a 100-pixel-high rect, bottom() is 99, so the bar covers rows 98 and 99.
    painter.fillRect(QRect(r.left(), r.bottom() - kWidth + 1, r.width(), kWidth), colour);
    painter.fillRect(QRect(r.left(), r.top(), kWidth, r.height()), colour);
    painter.fillRect(QRect(r.right() - kWidth + 1, r.top(), kWidth, r.height()), colour);
}
