#pragma once
// Running the machine's command-line tools (poppler's PDF readers and the like) from tests.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qvn::test {

// The standard output of the tool (a name found on the PATH, or a path), run with the arguments to its end; empty
// when it is not installed or has not ended within 30 seconds.
QString toolOutput(const QString &tool, const QStringList &args);

// One word of a PDF page as pdftotext -bbox finds it: its text and its box in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
    QSizeF page; // the size of its page in points
};
// The words of every page of a PDF file, in reading order.
QList<PdfWord> pdfWords(const QString &path);
// The words (with their boxes) that are not inside their page less `margin` points all round.
QStringList wordsOutsideMargin(const QList<PdfWord> &words, double margin);

} // namespace qvn::test
