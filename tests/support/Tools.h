#pragma once
// Running the machine's command-line tools (poppler's PDF readers and the like) from tests.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qvn::test {

// Whether a test must fail instead of skipping when a tool the set-up (scripts/deps.sh) installs is missing: set by
// the environment variable QVN_REQUIRE_TOOLS (CI sets it), so a check never passes unseen by being skipped.
bool toolsRequired();

// The standard output of the tool (a name found on the PATH, or a path), run with the arguments to its end; empty
// when it is not installed or has not ended within 30 seconds.
QString toolOutput(const QString &tool, const QStringList &args);

// One word of a PDF page as pdftotext -bbox finds it: its text and its box in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
    QSizeF page;       // the size of its page in points
    int pageIndex = 0; // its page, 0 for the first
};
// The words of every page of a PDF file, in reading order.
QList<PdfWord> pdfWords(const QString &path);
// The sizes of the pages of a PDF file as pdftotext -bbox finds them (a page with no word among them).
QList<QSizeF> pdfPages(const QString &path);
// The words (with their boxes) that are not inside their page less `margin` points all round.
QStringList wordsOutsideMargin(const QList<PdfWord> &words, double margin);

} // namespace qvn::test

// Skips the test for a missing tool that the set-up installs, or fails it where the tools are required.
#define QVN_SKIP_MISSING_TOOL(why)                                                                                     \
    do {                                                                                                               \
        if (qvn::test::toolsRequired())                                                                                \
            QFAIL(why " (the set-up installs it)");                                                                    \
        QSKIP(why);                                                                                                    \
    } while (false)
