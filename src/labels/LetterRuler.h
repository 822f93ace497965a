#pragma once
// The letter window's ruler: where its three indent marks stand for a paragraph's indents, and the indents a mark
// dropped at a place gives. Indents are in points, positions in screen pixels (4 pixels to 3 points), each
// product truncated as the ruler always did; the editor's text starts 6 pixels in, the marks 2 pixels further.

#include <QString>

class QTextBlockFormat;

// A paragraph's indents as the ruler counts them: the first line's indent from the margin, the other lines'
// indent from the first line's (negative when they stand left of it), and the right indent.
struct ParagraphIndents {
    int first = 0;
    int left = 0;
    int right = 0;
    friend bool operator==(const ParagraphIndents &, const ParagraphIndents &) = default;
};

// The indents of a text block (its margins are screen pixels), and a block format set to the indents.
ParagraphIndents IndentsOfBlock(const QTextBlockFormat &format);
void SetBlockIndents(QTextBlockFormat &format, const ParagraphIndents &indents);

struct RulerMarks {
    int first = 0; // left edge of FirstInd
    int left = 0;  // left edge of LeftInd
    int right = 0; // left edge of RightInd
    friend bool operator==(const RulerMarks &, const RulerMarks &) = default;
};

RulerMarks RulerMarkPositions(const ParagraphIndents &indents, int rulerWidth);

// The indents when a mark is dropped with its left edge at markLeft; offset is the drag offset (half the mark's
// width). Dropping the first-line mark also sets the other lines' indent from where their mark stands.
int FirstIndentForMark(int markLeft, int offset);
int LeftIndentForMark(int markLeft, int offset, int firstIndent);
int RightIndentForMark(int markLeft, int offset, int rulerWidth);

// The ruler's caption: a bar at every default tab stop.
QString RulerTicks();

// The size box's text as a size in points: an empty box is 10; nothing (0) for a text that is no whole number
// from 1 up.
int FontSizeFromText(const QString &text);
