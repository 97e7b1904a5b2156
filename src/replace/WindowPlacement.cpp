#include "WindowPlacement.h"

#include <algorithm>
#include <array>

namespace {

// Moves a rectangle into the screen, its top left corner first when it is larger.
QRect IntoScreen(QRect rect, const QRect& screen)
{
    rect.moveLeft(std::max(screen.left(), std::min(rect.left(), screen.right() - rect.width() + 1)));
    rect.moveTop(std::max(screen.top(), std::min(rect.top(), screen.bottom() - rect.height() + 1)));
    return rect;
}

long long CoveredArea(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

} // namespace

QPoint PlaceBeside(const QRect& other, const QSize& size, const QRect& screen)
{
    // In order of preference; the first that covers the least wins.
    const std::array<QPoint, 4> tries{
        QPoint(other.right() + 1, other.top()),
        QPoint(other.left() - size.width(), other.top()),
        QPoint(other.left(), other.bottom() + 1),
        QPoint(other.left(), other.top() - size.height()),
    };
    QRect best;
    long long bestCovered = -1;
    for (const QPoint& at : tries) {
        const QRect placed = IntoScreen(QRect(at, size), screen);
        const long long covered = CoveredArea(placed, other);
        if (bestCovered < 0 || covered < bestCovered) {
            best = placed;
            bestCovered = covered;
        }
    }
    return best.topLeft();
}
