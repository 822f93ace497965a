#pragma once
// The word wrapper that stands in for the hidden multi-line memos of the document renderers: a text is broken
// into the lines a memo with word wrap of a given width would show. Widths are screen pixels at 96 dpi, measured
// with the font's own metrics whatever the screen (or its absence) says, so that a document breaks its
// descriptions and notes the same way on every machine. A text that is to stand in a printed column is wrapped
// by the canvas that draws it instead (wrapOnCanvas): measured there, every line is as wide as it will be drawn.

#include "platform/print/Canvas.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

namespace qvn::print {

inline constexpr int kWrapDotsPerInch = 96;

// The part of a memo control's width that its frame and inner margins take.
inline constexpr int kMemoFrameWidth = 8;
// The width left for the text in a memo control of that width.
constexpr int memoTextWidth(int memoWidth)
{
    return memoWidth - kMemoFrameWidth;
}

// The lines of text at width pixels: a line breaks after the blanks that follow its last whole word (the blanks
// stay on it and are not measured), and a word wider than the line is broken between characters. Line breaks of
// the text (CR LF, LF or CR) are kept, an empty paragraph gives an empty line, and one final line break gives no
// line after it. An empty text has no lines.
QStringList wrapText(const QString &text, const QFont &font, int width);
QStringList wrapText(const QString &text, const CanvasFont &font, int width);
// The same lines, each as wide as `measure` says a text is, at most width of its units.
QStringList wrapText(const QString &text, const std::function<int(const QString &)> &measure, int width);
// The lines of text in the canvas's current font, at most width of the canvas's units wide as the canvas measures.
QStringList wrapOnCanvas(const QString &text, Canvas &canvas, int width);

// The width of a text in pixels at 96 dpi, as the wrapper measures it.
int wrapTextWidth(const QString &text, const QFont &font);

} // namespace qvn::print
