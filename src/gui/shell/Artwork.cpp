/*
 * Draws the program's pictures with QPainter at run time instead of loading image files. DrawLogo
 * paints one logo on a 64-unit grid scaled to any box, and both ApplicationIcon and AboutPicture
 * reuse it. TreeImage paints one 16-pixel icon per tree image index. AboutPicture lays a gradient
 * sky, lit buildings and a rising curve under the logo. Each function owns its painter and ends it
 * before returning the pixmap.
 */
#include "gui/shell/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quentiva::gui {

namespace {

// Navy, Sky and Gold are shared by the logo, the tree images and the about picture, so changing
// one recolours all three.
const QColor Navy(0x1f, 0x4e, 0x79);
const QColor Sky(0x8f, 0xd3, 0xff);
const QColor Gold(0xff, 0xd2, 0x4a);

// The logo is laid out in a 64 by 64 unit square, and only the box's width sets the scale, so a
// non-square box still gets a square logo anchored at its top-left. For a 16-pixel icon s is 16/64
// = 0.25, so the 60-unit rounded square spans 15 pixels.
void DrawLogo(QPainter& p, const QRectF& box) {
    const double s = box.width() / 64.0;
    // save and restore bracket the translate, scale, pen and brush changes, so a caller that keeps
    // painting afterwards, as AboutPicture does, gets its own painter state back.
    p.save();
    p.translate(box.topLeft());
    p.scale(s, s);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Navy);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    p.setBrush(Sky);
    p.drawRect(QRectF(12, 34, 8, 18));
    p.drawRect(QRectF(24, 26, 8, 26));
    p.drawRect(QRectF(36, 18, 8, 34));
    QPen trend(Gold, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(trend);
    // NoBrush makes the polyline and the ellipse below outlines; with the Sky brush still set, the
    // ellipse would be filled.
    p.setBrush(Qt::NoBrush);
    const QPointF points[] = {{10, 30}, {24, 20}, {36, 22}, {54, 10}};
    p.drawPolyline(points, 4);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(50, 46), 7, 7);
    p.drawLine(QPointF(55, 51), QPointF(59, 56));
    p.restore();
}

}  // namespace

QIcon ApplicationIcon() {
    QIcon icon;
    // Each size is drawn fresh at its own resolution rather than scaled from one bitmap, and QIcon
    // picks the nearest one for each use.
    for (const int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A new QPixmap's content is uninitialised, so it is cleared to transparent before
        // drawing; the logo's rounded corners then show the background.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        DrawLogo(p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Indexes without a case, such as 3 or any negative value, fall to default and give a fully
// transparent 16-pixel icon. Paired indexes share one case and differ only through the imageIndex
// tests inside it.
QIcon TreeImage(int imageIndex) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (imageIndex) {
        case 0:  // the scheme: a site plan
            p.setPen(QPen(Navy, 1.2));
            p.setBrush(QColor(0xe8, 0xf1, 0xfa));
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setBrush(Navy);
            p.drawRect(QRectF(4, 6, 3, 5));
            p.drawRect(QRectF(9, 5, 3, 6));
            break;
        case 4:  // the units: a row of houses
        case 5: {  // a unit: a house
            // Index 4 gets the darker roof and a line dividing the wall, and index 5 gets a plain
            // wall.
            const QColor roof = imageIndex == 4 ? QColor(0x9c, 0x3d, 0x2b) : QColor(0xc0, 0x5a, 0x3c);
            QPainterPath house;
            house.moveTo(2, 8);
            house.lineTo(8, 2);
            house.lineTo(14, 8);
            house.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(roof);
            p.drawPath(house);
            p.setBrush(QColor(0xf2, 0xe3, 0xc6));
            p.setPen(QPen(roof, 1));
            p.drawRect(QRectF(3.5, 8, 9, 6.5));
            if (imageIndex == 4) {
                p.drawLine(QPointF(8, 8), QPointF(8, 14.5));
            }
            break;
        }
        case 1:  // the costs: a stack of coins
        case 2: {  // a cost group: one coin
            p.setPen(QPen(QColor(0x8a, 0x6d, 0x10), 1));
            p.setBrush(Gold);
            if (imageIndex == 1) {
                p.drawEllipse(QRectF(2, 8, 12, 6));
                p.drawEllipse(QRectF(2, 5, 12, 6));
                p.drawEllipse(QRectF(2, 2, 12, 6));
            } else {
                p.drawEllipse(QRectF(2, 2, 12, 12));
                p.drawText(QRectF(2, 2, 12, 12), Qt::AlignCenter, QStringLiteral("c"));
            }
            break;
        }
        case 6:  // the loans: a bank
        case 7: {  // a loan: a banknote
            p.setPen(QPen(QColor(0x2e, 0x6b, 0x3a), 1));
            p.setBrush(QColor(0xb9, 0xe4, 0xb9));
            if (imageIndex == 6) {
                QPainterPath pediment;
                pediment.moveTo(1.5, 6);
                pediment.lineTo(8, 1.5);
                pediment.lineTo(14.5, 6);
                pediment.closeSubpath();
                p.drawPath(pediment);
                for (const double x : {3.0, 7.0, 11.0}) p.drawRect(QRectF(x, 7, 2, 6));
                p.drawRect(QRectF(1.5, 13, 13, 1.5));
            } else {
                p.drawRect(QRectF(1.5, 4.5, 13, 7));
                p.drawEllipse(QPointF(8, 8), 2, 2);
            }
            break;
        }
        default: break;
    }
    p.end();
    return QIcon(pixmap);
}

// Sky, buildings and curve are placed as fractions of w and h, but the window grid and the logo
// are in fixed pixels, so they do not scale with the picture.
QPixmap AboutPicture(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A skyline at dusk over a cashflow: buildings rising as the figures rise.
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    sky.setColorAt(0.7, QColor(0x6f, 0xa8, 0xdc));
    sky.setColorAt(1, QColor(0xf6, 0xd3, 0x8a));
    p.fillRect(pixmap.rect(), sky);
    const double w = size.width();
    const double h = size.height();
    // Each height is a fraction of the picture height, scaled by 0.75 into top. For 0.22, top =
    // h*(1-0.165) = 0.835h, so the first building rises 16.5 percent of the height.
    const double heights[] = {0.22, 0.34, 0.28, 0.46, 0.38, 0.55, 0.42, 0.62, 0.50, 0.70, 0.58};
    const int n = static_cast<int>(std::size(heights));
    // With 11 bars, bar = w/13.75 and the step is 1.22 bars. For w = 550 a bar is 40 pixels wide
    // and bars start 48.8 pixels apart, the first at x = 33.
    const double bar = w / (n * 1.25);
    for (int i = 0; i < n; ++i) {
        const double x = w * 0.06 + i * bar * 1.22;
        const double top = h * (1 - heights[i] * 0.75);
        p.fillRect(QRectF(x, top, bar, h - top), QColor(0x12, 0x2e, 0x48, 220));
        p.setPen(Qt::NoPen);
        // Windows sit on a grid 14 pixels down and 10 across, inset from the building's edges. The
        // alpha test dims (60) about one window in three and lights the rest (200), with the
        // pattern varying by bar index and row.
        for (double y = top + 8; y < h - 10; y += 14)
            for (double wx = x + 5; wx < x + bar - 6; wx += 10)
                p.fillRect(QRectF(wx, y, 4, 6), QColor(0xff, 0xe0, 0x8a, ((i * 7 + static_cast<int>(y)) % 3) ? 200 : 60));
    }
    QPen trend(Gold, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(trend);
    QPainterPath path;
    path.moveTo(w * 0.04, h * 0.78);
    path.cubicTo(w * 0.35, h * 0.70, w * 0.55, h * 0.55, w * 0.96, h * 0.22);
    p.drawPath(path);
    // The 72-pixel logo sits 20 pixels in from the right and top edges, and is drawn last so it
    // covers the curve.
    DrawLogo(p, QRectF(w - 92, 20, 72, 72));
    p.end();
    return pixmap;
}

}  // namespace quentiva::gui
