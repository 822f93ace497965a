/*
 * Draws the letter window's ruler and wires up its draggable indent marks. TRulerMark paints a
 * small triangle pointing down or up. It passes left-button presses, moves and left-button
 * releases to callbacks its owner sets, with x converted into the ruler's coordinates.
 * TLetterRuler writes its caption across the bar, moving past tab characters to the next stop. It
 * calls its resized callback after each resize so the owner can refit the line and marks.
 */
#include "labels/windows/LetterRulerBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

TRulerMark::TRulerMark(QWidget *ruler, const char *name, Shape shape) : QWidget(ruler), m_shape(shape)
{
    setObjectName(QString::fromLatin1(name));
    setFixedSize(kWidth, 9);
    setCursor(Qt::SizeHorCursor);
}

// The triangle spans the widget's full width, for example 10 by 9, drawn inside width-1 and
// height-1 so the outline stays within the widget.
void TRulerMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::darkGray);
    const int w = width() - 1, h = height() - 1;
    QPolygon tri;
    if (m_shape == PointingDown)
        tri << QPoint(0, 0) << QPoint(w, 0) << QPoint(w / 2, h);
    else
        tri << QPoint(0, h) << QPoint(w, h) << QPoint(w / 2, 0);
    p.drawPolygon(tri);
}

// mapToParent turns the press point into ruler pixels, which is the x the owner's arithmetic
// expects.
void TRulerMark::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && pressed)
        pressed(this, mapToParent(e->position().toPoint()).x());
}

// Without mouse tracking, Qt sends move events only while a button is held, so this fires only
// during a drag.
void TRulerMark::mouseMoveEvent(QMouseEvent *e)
{
    if (moved)
        moved(this, mapToParent(e->position().toPoint()).x());
}

void TRulerMark::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && released)
        released(this);
}

TLetterRuler::TLetterRuler(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Ruler"));
    setFixedHeight(26);
    setFont(QFont(QStringLiteral("Arial"), 8));
    setAutoFillBackground(true);
}

void TLetterRuler::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TLetterRuler::setTabStop(int pixels)
{
    m_tabStop = qMax(1, pixels);
    update();
}

void TLetterRuler::paintEvent(QPaintEvent *)
{
    // The caption laid out as a label would: each tab moves to the next stop from the text's start (6 pixels in,
    // where the editor's text starts), and a bar stands there.
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    int x = 6;
    const int baseline = height() - 6;
    for (QChar ch : m_caption) {
        if (ch == QLatin1Char('\t')) {
            // Moves to the next multiple of the tab stop measured from 6. With a stop of 48, x=30
            // becomes 54. A tab already at 54 goes on to 102, so a tab always advances.
            x = 6 + ((x - 6) / m_tabStop + 1) * m_tabStop;
        } else {
            // Drawing stops at the first character that would start past the right edge; the rest
            // of the caption is skipped.
            if (x > width())
                break;
            p.drawText(x, baseline, QString(ch));
            x += p.fontMetrics().horizontalAdvance(ch);
        }
    }
}

void TLetterRuler::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (resized)
        resized();
}
