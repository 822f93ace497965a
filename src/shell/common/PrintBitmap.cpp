#include "shell/common/PrintBitmap.h"

#include "shell/common/PrinterScale.h"

void PrintBitmap(qvn::print::Canvas &canvas, const QImage &bitmap, int x, int y)
{
    PrintBitmap(canvas, bitmap, x, y, PrinterScaleX, PrinterScaleY);
}

void PrintBitmap(qvn::print::Canvas &canvas, const QImage &bitmap, int x, int y, int scaleX, int scaleY)
{
    // C++ integer division truncates toward zero, as the sizes are defined.
    const int width = bitmap.width() * scaleX / 2;
    const int height = bitmap.height() * scaleY / 2;
    canvas.stretchDraw(QRect(x, y, width, height), bitmap);
}
