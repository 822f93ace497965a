/*
 * Paints a rectangle filled with the brush colour and outlined in the pen colour. Each setter
 * stores its value and asks for a repaint, so the next paint uses it.
 */
#include "shell/FrameShape.h"

#include "shell/FontColors.h"

#include <QPainter>

FrameShape::FrameShape(QWidget *parent) : QWidget(parent)
{
}

void FrameShape::setColors(std::uint32_t brushColor, std::uint32_t penColor)
{
    m_brush = brushColor;
    m_pen = penColor;
    update();
}

void FrameShape::setBrushColor(std::uint32_t color)
{
    m_brush = color;
    update();
}

void FrameShape::setPenColor(std::uint32_t color)
{
    m_pen = color;
    update();
}

void FrameShape::applyHeaderColors()
{
    setColors(HeaderColor, BorderColor);
}

void FrameShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(ColorToQColor(m_pen), 1));
    p.setBrush(ColorToQColor(m_brush));
    // The rectangle is one pixel short at the right and bottom, because a one-pixel pen drawn on
    // rect() itself would put those edges outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
