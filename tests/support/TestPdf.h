#pragma once
// Small PDF files for tests that carry or show one: a page with lines of text, drawn with the program's own PDF
// canvas, so that poppler's pdftotext reads the lines back.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qvn::test {

// Writes the PDF whole, or ends the test program: a fixture that was not laid out proves nothing.
void writeTestPdf(const QString &path, const QStringList &lines);

// The text poppler's pdftotext reads from a PDF held in memory (an attachment, a file read back).
QString pdfText(const QByteArray &pdf);

} // namespace qvn::test
