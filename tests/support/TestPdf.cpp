#include "support/TestPdf.h"

#include "platform/print/PdfCanvas.h"

#include <exception>

namespace qvn::test {

void writeTestPdf(const QString &path, const QStringList &lines)
{
    try {
        qvn::print::PdfCanvas canvas(path);
        canvas.beginDoc(QStringLiteral("Test"));
        qvn::print::CanvasFont font;
        font.size = 12;
        canvas.setFont(font);
        int y = 200;
        for (const QString &line : lines) {
            canvas.textOut(200, y, line);
            y += 60;
        }
        canvas.endDoc();
    } catch (const std::exception &e) {
        qFatal("cannot write the test PDF %s: %s", qPrintable(path), e.what());
    }
}

} // namespace qvn::test
