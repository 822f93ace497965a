#include "platform/print/WordWrap.h"

#include "platform/print/PainterCanvas.h"

#include <QFontMetrics>
#include <QImage>

namespace qvn::print {

namespace {

// A one-pixel image at 96 dpi: fonts measured on it get the pixel sizes of a 96-dpi screen.
const QImage &wrapDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = qRound(kWrapDotsPerInch / 0.0254);
        img.setDotsPerMeterX(dotsPerMetre);
        img.setDotsPerMeterY(dotsPerMetre);
        return img;
    }();
    return device;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

using Measure = std::function<int(const QString &)>;

// The most characters from start that fit, at least one, never splitting a surrogate pair.
qsizetype fittingPrefix(const QString &paragraph, qsizetype start, qsizetype end, const Measure &measure, int width)
{
    qsizetype lo = 1;
    qsizetype hi = end - start;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (measure(paragraph.mid(start, mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (start + lo < end && paragraph.at(start + lo).isLowSurrogate())
        lo = lo > 1 ? lo - 1 : lo + 1;
    return lo;
}

void wrapParagraph(const QString &paragraph, const Measure &measure, int width, QStringList &lines)
{
    // Most paragraphs (a product's description) fit whole: one measurement instead of one per word.
    if (measure(paragraph) <= width) {
        lines << paragraph;
        return;
    }
    const qsizetype n = paragraph.size();
    qsizetype lineStart = 0;
    while (lineStart < n) {
        // The line so far ends at lineEnd (after the blanks of its last word); a further word is taken while the
        // line up to that word's end fits.
        qsizetype lineEnd = lineStart;
        for (;;) {
            qsizetype wordEnd = lineEnd;
            while (wordEnd < n && isBlank(paragraph.at(wordEnd)))
                ++wordEnd;
            while (wordEnd < n && !isBlank(paragraph.at(wordEnd)))
                ++wordEnd;
            if (measure(paragraph.mid(lineStart, wordEnd - lineStart)) > width) {
                if (lineEnd == lineStart)
                    lineEnd = lineStart + fittingPrefix(paragraph, lineStart, wordEnd, measure, width);
                break;
            }
            lineEnd = wordEnd;
            while (lineEnd < n && isBlank(paragraph.at(lineEnd)))
                ++lineEnd;
            if (lineEnd >= n)
                break;
        }
        lines << paragraph.mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
    }
}

} // namespace

int wrapTextWidth(const QString &text, const QFont &font)
{
    return QFontMetrics(font, &wrapDevice()).horizontalAdvance(text);
}

QStringList wrapText(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font, &wrapDevice());
    return wrapText(
        text, [&metrics](const QString &t) { return metrics.horizontalAdvance(t); }, width);
}

QStringList wrapText(const QString &text, const Measure &measure, int width)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (all.endsWith(QLatin1Char('\n')))
        all.chop(1);
    for (const QString &paragraph : all.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty())
            lines << QString();
        else
            wrapParagraph(paragraph, measure, width, lines);
    }
    return lines;
}

QStringList wrapText(const QString &text, const CanvasFont &font, int width)
{
    return wrapText(text, PainterCanvas::toQFont(font), width);
}

QStringList wrapOnCanvas(const QString &text, Canvas &canvas, int width)
{
    return wrapText(
        text, [&canvas](const QString &t) { return canvas.textWidth(t); }, width);
}

} // namespace qvn::print
