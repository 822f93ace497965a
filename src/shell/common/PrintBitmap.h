#pragma once
// Prints a picture on the printer page at its screen size, as the printer scale pair says.

#include "platform/print/Canvas.h"

#include <QImage>

// Draws the bitmap with its top-left corner at (x, y), stretched to width x PrinterScaleX div 2 by height x
// PrinterScaleY div 2 (whole-number division toward zero).
void PrintBitmap(qvn::print::Canvas &canvas, const QImage &bitmap, int x, int y);

// The same with a scale pair of the caller's (the purchase order printing passes POPrinterScaleX/Y).
void PrintBitmap(qvn::print::Canvas &canvas, const QImage &bitmap, int x, int y, int scaleX, int scaleY);
