/*
 * Draws test PDFs with the program's PdfCanvas and reads their text back by running pdftotext on a
 * copy written to a temporary folder.
 */
#include "support/TestPdf.h"

#include "platform/print/PdfCanvas.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QTemporaryDir>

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
        // The first line is drawn at (200, 200) and each later one 60 units below, so three lines
        // sit at y 200, 260 and 320.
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

QString pdfText(const QByteArray &pdf)
{
    QTemporaryDir dir;
    // The temporary folder and its copy are removed when dir goes, after pdftotext has finished.
    const QString path = dir.filePath(QStringLiteral("a.pdf"));
    writeAll(path, pdf);
    return toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

} // namespace qvn::test
