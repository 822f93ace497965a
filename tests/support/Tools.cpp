/*
 * Runs external tools found on the PATH and parses the bounding-box HTML that pdftotext -bbox
 * writes. Page elements give each page's size and word elements give each word's box, both matched
 * by regular expressions. pdfWords assigns each word to the last page element that begins before
 * it. A missing tool, or one still running after 30 s, yields empty output, and the parsers then
 * return empty lists. toolsRequired is true when QVN_REQUIRE_TOOLS holds a nonzero integer.
 */
#include "support/Tools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace qvn::test {

bool toolsRequired()
{
    return qEnvironmentVariableIntValue("QVN_REQUIRE_TOOLS") != 0;
}

QString toolOutput(const QString &tool, const QStringList &args)
{
    // An empty result means the tool is not on the PATH, and the caller then gets an empty string
    // rather than a process error.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QString();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

namespace {

const QRegularExpression &pageElement()
{
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    return page;
}

} // namespace

QList<PdfWord> pdfWords(const QString &path)
{
    const QString html = toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression &page = pageElement();
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> out;
    QList<std::pair<qsizetype, QSizeF>> pages; // where each page starts in the output, and its size
    for (auto it = page.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pages.append({m.capturedStart(), QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble())});
    }
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double x1 = m.captured(1).toDouble(), y1 = m.captured(2).toDouble();
        const double x2 = m.captured(3).toDouble(), y2 = m.captured(4).toDouble();
        QString text = m.captured(5);
        // Only the &amp;, &lt; and &gt; entities are turned back into characters.
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        QSizeF size;
        int index = -1;
        // For pages starting at offsets 100 and 5000, a word at 6000 lies past both, so it takes
        // the second page's size and index 1. A word before any page keeps index -1, which
        // std::max raises to 0, with an empty size.
        for (const auto &[start, pageSize] : pages)
            if (start < m.capturedStart()) {
                size = pageSize;
                ++index;
            }
        out << PdfWord{text, QRectF(QPointF(x1, y1), QPointF(x2, y2)), size, std::max(0, index)};
    }
    return out;
}

QList<QSizeF> pdfPages(const QString &path)
{
    const QString html = toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression &page = pageElement();
    QList<QSizeF> out;
    for (auto it = page.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return out;
}

QStringList wordsOutsideMargin(const QList<PdfWord> &words, double margin)
{
    QStringList out;
    for (const PdfWord &w : words) {
        // For a 595 x 842 page and margin 36, the inside rectangle starts at (36, 36) and measures
        // 523 x 770; a word box reaching beyond it is listed with its coordinates and the page
        // size.
        const QRectF inside(QPointF(margin, margin), w.page - QSizeF(2 * margin, 2 * margin));
        if (!inside.contains(w.box))
            out << QStringLiteral("%1 at %2,%3-%4,%5 on %6x%7")
                       .arg(w.text)
                       .arg(w.box.left())
                       .arg(w.box.top())
                       .arg(w.box.right())
                       .arg(w.box.bottom())
                       .arg(w.page.width())
                       .arg(w.page.height());
    }
    return out;
}

} // namespace qvn::test
