/*
 * Draws each tool button's picture into a transparent pixmap that matches the screen's pixel
 * ratio, then wraps it in a QIcon. Shapes are laid out on a 40-unit grid, and the painter is
 * scaled so that grid fills kToolIconSize logical pixels. One switch picks the shapes for each
 * kind. page() draws the sheet that the PDF and report pictures share. Every call paints a new
 * pixmap.
 */
#include "app/ToolIcons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Scaled by kToolIconSize / kSize = 20 / 40 = 0.5, so a 2-unit pen here is 1 logical pixel.
constexpr int kSize = 40; // the pictures' own grid, twice the size shown

// Uses whatever pen the caller has set; only the brush is set here. The sheet spans x 8..32 and y
// 3..36 of the grid.
void page(QPainter &p, const QColor &fill)
{
    p.setBrush(fill);
    p.drawRect(8, 3, 24, 33);
}

} // namespace

QIcon MakeToolIcon(ToolIcon kind)
{
    // Drawn at the size shown rather than drawn large and scaled down at each first painting.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // At ratio 2 the pixmap is 40 device pixels square, but setDevicePixelRatio keeps it 20
    // logical pixels. At ratio 1.5 it is qRound(30) = 30.
    const int side = qRound(kToolIconSize * ratio);
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(qreal(kToolIconSize) / kSize, qreal(kToolIconSize) / kSize);
    // The outline for every case that sets no pen of its own: printer, labels, letter, calendar
    // frame, calculator body and the PDF sheet.
    p.setPen(QPen(QColor(40, 40, 40), 2));
    // A bold copy of the painter's font; only Interest, Help and Pdf give it a pixel size and
    // apply it.
    QFont font = p.font();
    font.setBold(true);
    switch (kind) {
    case ToolIcon::Close:
        // A width of 5 grid units is 2.5 logical pixels.
        p.setPen(QPen(QColor(180, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(9, 9, 31, 31);
        p.drawLine(31, 9, 9, 31);
        break;
    case ToolIcon::Printer:
        p.setBrush(Qt::white);
        p.drawRect(12, 4, 16, 12);
        p.setBrush(QColor(120, 120, 130));
        p.drawRoundedRect(4, 15, 32, 14, 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(12, 24, 16, 12);
        break;
    case ToolIcon::Labels:
        p.setBrush(QColor(255, 250, 200));
        // Three labels start at y 4, 15 and 26, each 9 units tall, so the last ends at 35.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(5, 4 + i * 11, 30, 9, 2, 2);
        break;
    case ToolIcon::Letter:
        p.setBrush(Qt::white);
        p.drawRect(4, 9, 32, 22);
        p.drawLine(4, 9, 20, 22);
        p.drawLine(36, 9, 20, 22);
        break;
    case ToolIcon::AgingChart:
        // Bars without outlines, 24, 18, 12 and 7 units tall, all ending at y 34. The pen is
        // restored afterwards for the base line at 35.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 200, 200));
        p.drawRect(6, 10, 6, 24);
        p.setBrush(QColor(0, 200, 0));
        p.drawRect(14, 16, 6, 18);
        p.setBrush(QColor(230, 200, 0));
        p.drawRect(22, 22, 6, 12);
        p.setBrush(QColor(220, 0, 0));
        p.drawRect(30, 27, 6, 7);
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawLine(4, 35, 37, 35);
        break;
    case ToolIcon::Calendar:
        p.setBrush(Qt::white);
        p.drawRect(5, 7, 30, 28);
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(5, 7, 30, 8);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        // 3 rows by 4 columns of day marks, x from 8 to 32, inside the 5..35 frame.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(8 + c * 7, 18 + r * 5, 3, 2);
        break;
    case ToolIcon::Calculator:
        p.setBrush(QColor(90, 90, 100));
        p.drawRoundedRect(8, 3, 24, 34, 3, 3);
        p.setBrush(QColor(190, 230, 190));
        p.drawRect(11, 6, 18, 7);
        p.setBrush(Qt::white);
        // Set after the display is drawn, so only the keys lose their outline.
        p.setPen(Qt::NoPen);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(11 + c * 7, 16 + r * 5, 4, 3);
        break;
    case ToolIcon::Repeat: {
        p.setPen(QPen(QColor(30, 110, 200), 4, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: the arc starts at 30° and spans 280°, leaving an
        // 80° gap near the top right where the arrowhead goes.
        p.drawArc(7, 7, 26, 26, 30 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(33, 6);
        head.lineTo(34, 18);
        head.lineTo(23, 13);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 200));
        p.drawPath(head);
        break;
    }
    case ToolIcon::Interest:
        font.setPixelSize(30);
        p.setFont(font);
        p.setPen(QColor(20, 120, 20));
        // Centred in the whole 40-unit grid.
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("%"));
        break;
    case ToolIcon::Help:
        p.setBrush(QColor(30, 110, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(4, 4, 32, 32);
        font.setPixelSize(24);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case ToolIcon::Pdf:
        page(p, Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        // The red band (x 4..36) is wider than the sheet under it (x 8..32).
        p.drawRect(4, 20, 32, 12);
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(4, 20, 32, 12), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    case ToolIcon::Report:
        page(p, Qt::white);
        p.setPen(QPen(QColor(40, 40, 40), 2));
        // Five rule lines, at y 10, 15, 20, 25 and 30.
        for (int y = 10; y <= 30; y += 5)
            p.drawLine(12, y, 28, y);
        break;
    }
    // The painter is ended before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pm);
}
