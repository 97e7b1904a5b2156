// Writes glyphwick-<size>.png for every icon size into the given folder.
// Each size is laid out on its own so the small ones stay on whole pixels
// instead of being a blurred copy of the large one.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

const QColor kTileTop(0x35, 0x5C, 0x9A);
const QColor kTileBottom(0x1A, 0x2C, 0x50);
const QColor kEdge(0x10, 0x1C, 0x36);
const QColor kGlyph(0xFF, 0xFF, 0xFF);
const QColor kBar(0xF6, 0xB9, 0x3B);

// Everything in pixels of the target size.
struct Layout {
    int size;
    double margin;      // tile inset from the image edge
    double radius;      // tile corner radius
    QRectF dot;         // the '.'
    QPointF starCenter; // the '*'
    double starRadius;
    double starPen;
    const char* starPixels; // hand-placed '*' for the tiny sizes; null: stroked
    QRectF bar;             // the match highlight under the mark
    double barRadius;
    bool sheen; // soft light over the upper half, only where it shows
};

Layout Scaled(int size)
{
    const double k = size / 128.0;
    return {size,
            std::round(4 * k),
            26 * k,
            QRectF(26 * k, 62 * k, 22 * k, 22 * k),
            QPointF(82 * k, 50 * k),
            23 * k,
            13 * k,
            nullptr,
            QRectF(22 * k, 94 * k, 84 * k, 13 * k),
            6.5 * k,
            true};
}

Layout ForSize(int size)
{
    switch (size) {
    case 32:
        return {32, 1, 7, QRectF(6, 17, 6, 6), QPointF(20.5, 12.5), 6, 3, nullptr, QRectF(6, 25, 20, 3), 1.5, false};
    case 24:
        return {24,
                1,
                5,
                QRectF(5, 11, 4, 4),
                QPointF(16.5, 7.5),
                0,
                0,
                "...#...\n"
                "##.#.##\n"
                ".#####.\n"
                "..###..\n"
                ".#####.\n"
                "##.#.##\n"
                "...#...",
                QRectF(5, 17, 14, 2),
                0,
                false};
    case 16:
        return {16,
                0,
                3.5,
                QRectF(3, 8, 3, 3),
                QPointF(10.5, 5.5),
                0,
                0,
                "..#..\n"
                "#.#.#\n"
                ".###.\n"
                "#.#.#\n"
                "..#..",
                QRectF(3, 12, 10, 2),
                0,
                false};
    default:
        return Scaled(size);
    }
}

void DrawTile(QPainter& p, const Layout& l)
{
    const QRectF tile(l.margin, l.margin, l.size - 2 * l.margin, l.size - 2 * l.margin);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, kTileTop);
    fill.setColorAt(1, kTileBottom);

    QPainterPath outer;
    outer.addRoundedRect(tile, l.radius, l.radius);
    p.fillPath(outer, kEdge);

    // A one-pixel darker rim keeps the tile apart from dark panels.
    const QRectF inner = tile.adjusted(1, 1, -1, -1);
    const double r = std::max(0.0, l.radius - 1);
    QPainterPath body;
    body.addRoundedRect(inner, r, r);
    p.fillPath(body, fill);

    if (l.sheen) {
        QPainterPath top;
        top.addRoundedRect(inner.adjusted(0, 0, 0, -inner.height() / 2), r, r);
        QLinearGradient light(inner.topLeft(), QPointF(inner.left(), inner.top() + inner.height() / 2));
        light.setColorAt(0, QColor(255, 255, 255, 46));
        light.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillPath(top, light);
    }
}

// A pattern of '#' rows centred on center, one pixel per '#', no smoothing.
void DrawPixels(QPainter& p, std::string_view rows, QPointF center)
{
    const auto width = static_cast<double>(rows.find('\n'));
    const auto height = static_cast<double>(std::count(rows.begin(), rows.end(), '\n') + 1);
    const int left = static_cast<int>(center.x() - width / 2);
    int x = left;
    int y = static_cast<int>(center.y() - height / 2);
    for (char c : rows) {
        if (c == '\n') {
            x = left;
            ++y;
            continue;
        }
        if (c == '#')
            p.fillRect(x, y, 1, 1, kGlyph);
        ++x;
    }
}

void DrawMark(QPainter& p, const Layout& l)
{
    QPainterPath bar;
    bar.addRoundedRect(l.bar, l.barRadius, l.barRadius);
    p.fillPath(bar, kBar);

    QPainterPath dot;
    // Square on whole pixels where rounding would only blur it.
    const double dr = l.starPixels ? 0 : l.dot.width() * (l.size >= 48 ? 0.3 : 0.2);
    dot.addRoundedRect(l.dot, dr, dr);
    p.fillPath(dot, kGlyph);

    if (l.starPixels) {
        DrawPixels(p, l.starPixels, l.starCenter);
        return;
    }
    QPen pen(kGlyph, l.starPen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    for (int spoke = 0; spoke < 3; ++spoke) {
        const double a = (90 + 60 * spoke) * M_PI / 180;
        const QPointF d(std::cos(a) * l.starRadius, std::sin(a) * l.starRadius);
        p.drawLine(l.starCenter - d, l.starCenter + d);
    }
}

QImage Draw(int size)
{
    const Layout l = ForSize(size);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawTile(p, l);
    DrawMark(p, l);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    for (int size : {128, 64, 48, 32, 24, 16}) {
        const QString path = out.filePath(QStringLiteral("glyphwick-%1.png").arg(size));
        if (!Draw(size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
