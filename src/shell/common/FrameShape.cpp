/*
 * Paints a filled, outlined rectangle in the program's colour values and can follow its parent.
 * coverParent sizes it to the parent's area less an inset and lowers it under its siblings. The
 * parent's resize events, watched through the event filter, then keep it at that size.
 */
#include "shell/common/FrameShape.h"

#include "shell/common/Colors.h"

#include <QEvent>
#include <QPainter>

FrameShape::FrameShape(QWidget *parent) : QWidget(parent) {}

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
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FrameShape::coverParent(int inset)
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    // The filter is installed only on the first call, while m_inset is still -1, so repeated calls
    // never install it twice.
    if (m_inset < 0)
        parent->installEventFilter(this);
    // A negative inset is clamped to 0, which also stops m_inset from going back to -1.
    m_inset = qMax(0, inset);
    setGeometry(parent->rect().adjusted(m_inset, m_inset, -m_inset, -m_inset));
    lower();
}

bool FrameShape::eventFilter(QObject *watched, QEvent *event)
{
    if (m_inset >= 0 && watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect().adjusted(m_inset, m_inset, -m_inset, -m_inset));
    return QWidget::eventFilter(watched, event);
}
