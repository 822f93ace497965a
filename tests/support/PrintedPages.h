#pragma once
// The check every kind of printed page passes, read back from its PDF with pdftotext -bbox (the printer's file and
// the PDF canvas's file alike): every page holds words, every word lies a quarter inch (18 points) inside the paper,
// and no word runs into another (a column's text into the next column). A frame line through a word is not in the
// PDF's text: textsOnFrameLines checks a recorded page for it.

#include "platform/print/RecordingCanvas.h"
#include "support/Tools.h"

#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace qvn::test {

// What is wrong with the pages of a printed PDF, one line each; empty when nothing is. A file with no page, and a
// page with no word, are wrong: a page drawn off the paper reads back empty.
QStringList printedPageProblems(const QString &pdf);

// Gives the recording the text metric of Qt's painter at the recording's resolution, so that its texts are as wide
// as on paper.
void measureAsPrinted(qvn::print::RecordingCanvas &recording);
// Gives the recording the text metric of the PDF canvas (its standard fonts), so that its texts are as wide as in a
// PDF file the program writes.
void measureAsPdf(qvn::print::RecordingCanvas &recording);

// The texts of a recorded document that a vertical frame line (a rectangle's side, an upright rule) runs through or
// touches, measured with the recording's own metric (its font is put back afterwards); one line each.
QStringList textsOnFrameLines(qvn::print::RecordingCanvas &recording);

} // namespace qvn::test

// Fails the test with every problem of the printed PDF's pages; skips (or fails where tools are required) when
// pdftotext is missing.
#define QVN_VERIFY_PRINTED_PAGES(pdf)                                                                                  \
    do {                                                                                                               \
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())                                     \
            QVN_SKIP_MISSING_TOOL("pdftotext is not installed");                                                       \
        const QStringList problems_ = qvn::test::printedPageProblems(pdf);                                             \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join(QLatin1Char('\n'))));                                  \
    } while (false)
