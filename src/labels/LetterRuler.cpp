/*
 * Turns a paragraph's margins into ruler indents in points and back, and places the three ruler
 * marks in pixels from those indents. The mark functions are the inverses used when a mark is
 * dropped: IndentsOfBlock and SetBlockIndents convert between a block format and ParagraphIndents,
 * RulerMarkPositions draws from the indents, and the ...ForMark functions turn a drop position
 * back into indents. FontSizeFromText reads the size box on its own.
 */
#include "labels/LetterRuler.h"

#include <QTextBlockFormat>

#include <cmath>

namespace {

constexpr int kTextInset = 6;
constexpr int kMarkInset = 2;

// Points to pixels and back for the block's margins, exactly where they meet again.
double pointsToPixels(int points)
{
    return points * 4.0 / 3.0;
}

int pixelsToPoints(double pixels)
{
    return int(std::lround(pixels * 3.0 / 4.0));
}

} // namespace

ParagraphIndents IndentsOfBlock(const QTextBlockFormat &f)
{
    ParagraphIndents i;
    // Example: leftMargin 48 and textIndent -24 give first = round(24 × 0.75) = 18 and left =
    // round(24 × 0.75) = 18; SetBlockIndents turns 18 and 18 back into 48 and -24.
    i.first = pixelsToPoints(f.leftMargin() + f.textIndent());
    i.left = pixelsToPoints(-f.textIndent());
    i.right = pixelsToPoints(f.rightMargin());
    return i;
}

void SetBlockIndents(QTextBlockFormat &f, const ParagraphIndents &i)
{
    f.setLeftMargin(pointsToPixels(i.first + i.left));
    f.setTextIndent(-pointsToPixels(i.left));
    f.setRightMargin(pointsToPixels(i.right));
}

RulerMarks RulerMarkPositions(const ParagraphIndents &i, int rulerWidth)
{
    RulerMarks m;
    // Integer division truncates each product, e.g. first 18 gives 18 × 4 / 3 = 24, plus 2 = 26.
    m.first = i.first * 4 / 3 + kMarkInset;
    m.left = (i.left + i.first) * 4 / 3 + kMarkInset;
    m.right = rulerWidth - (i.right + kTextInset) * 4 / 3 - kTextInset;
    return m;
}

int FirstIndentForMark(int markLeft, int offset)
{
    return (markLeft + offset - kTextInset) * 3 / 4;
}

int LeftIndentForMark(int markLeft, int offset, int firstIndent)
{
    return (markLeft + offset - kTextInset) * 3 / 4 - firstIndent;
}

int RightIndentForMark(int markLeft, int offset, int rulerWidth)
{
    // The same pixel-to-point product as for the left marks, measured back from the ruler's right
    // end.
    return (rulerWidth + offset - markLeft - 2) * 3 / 4 - 12;
}

QString RulerTicks()
{
    return QStringLiteral("\t|").repeated(100);
}

int FontSizeFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 10;
    bool ok = false;
    const int v = t.toInt(&ok);
    // Nonzero only for a whole number from 1 up; larger values are capped at 1638, and "abc", "0"
    // or "-3" give 0.
    return ok && v > 0 ? qMin(v, 1638) : 0;
}
