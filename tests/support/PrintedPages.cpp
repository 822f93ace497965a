/*
 * Checks printed output in two ways. printedPageProblems reads a PDF's page sizes and word boxes
 * back through pdfPages and pdfWords, then reports pages with no words, words on one page that
 * overlap, and words within 18 points of the paper's edge. textsOnFrameLines instead walks a
 * RecordingCanvas's operations and collects vertical strokes and rectangle sides. It then reports
 * each text whose measured box one of them crosses. The two measure functions set the recording's
 * text metric beforehand, so the widths it uses match a painter or the PDF canvas.
 */
#include "support/PrintedPages.h"

#include "platform/print/PainterCanvas.h"
#include "platform/print/PdfCanvas.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace qvn::test {

namespace {

// A point is 1/72 inch, so a quarter inch is 72 / 4 = 18 points.
constexpr double kQuarterInch = 18.0; // points

QString place(const PdfWord &w)
{
    return QStringLiteral("\"%1\" at %2,%3-%4,%5 on page %6")
        .arg(w.text)
        .arg(w.box.left())
        .arg(w.box.top())
        .arg(w.box.right())
        .arg(w.box.bottom())
        .arg(w.pageIndex + 1);
}

// Two words of one line may touch where a font's boxes are generous; one running into the other shares a real part
// of its width and of its height.
bool runInto(const PdfWord &a, const PdfWord &b)
{
    const QRectF both = a.box.intersected(b.box);
    // Boxes that only touch share at most 1 point of width and are let pass. For example, two
    // boxes 10 points high that overlap by 2 in width and 6 in height run into each other, because
    // 6 > 0.5 * 10.
    return both.width() > 1.0 && both.height() > 0.5 * std::min(a.box.height(), b.box.height());
}

// The recording measures its texts on the canvas given.
void measureOn(qvn::print::RecordingCanvas &recording, const std::shared_ptr<qvn::print::Canvas> &metric)
{
    recording.setTextMetric(
        [metric](const QString &text, const qvn::print::CanvasFont &font) {
            // Each call sets the font on the shared canvas before measuring, since the canvas
            // keeps whatever font was set last. The two lambdas hold the canvas through copies of
            // the shared_ptr, which keeps it alive for as long as the lambdas exist.
            metric->setFont(font);
            return metric->textWidth(text);
        },
        [metric](const qvn::print::CanvasFont &font) {
            metric->setFont(font);
            // The height comes from a sample that has capitals, ascenders and descenders. This
            // gives each font a line height that covers its full span, whatever the text.
            return metric->textHeight(QStringLiteral("MXjpy"));
        });
}

} // namespace

QStringList printedPageProblems(const QString &pdf)
{
    if (!QFileInfo::exists(pdf))
        return {QStringLiteral("no file %1").arg(pdf)};
    const QList<QSizeF> pages = pdfPages(pdf);
    if (pages.isEmpty())
        return {QStringLiteral("no page in %1").arg(pdf)};
    const QList<PdfWord> words = pdfWords(pdf);
    QStringList out;
    // Words are grouped by page index. A word whose index lies beyond the page count is left out
    // of the page checks, but it is still checked against the edge below.
    QList<QList<PdfWord>> byPage(pages.size());
    for (const PdfWord &w : words)
        if (w.pageIndex < byPage.size())
            byPage[w.pageIndex] << w;
    for (qsizetype p = 0; p < byPage.size(); ++p) {
        const QList<PdfWord> &on = byPage.at(p);
        if (on.isEmpty())
            out << QStringLiteral("page %1 has no word").arg(p + 1);
        // Each pair on a page is compared once, with j after i. A page of n words costs n(n-1)/2
        // checks, and each overlap is reported once.
        for (qsizetype i = 0; i < on.size(); ++i)
            for (qsizetype j = i + 1; j < on.size(); ++j)
                if (runInto(on.at(i), on.at(j)))
                    out << place(on.at(i)) + QStringLiteral(" runs into ") + place(on.at(j));
    }
    for (const PdfWord &w : words) {
        // The allowed area is the word's page shrunk by 18 points on every side. For example, a
        // 612 by 792 page leaves the rectangle from 18,18 to 594,774, and a word's box must lie
        // wholly inside it.
        const QRectF inside(QPointF(kQuarterInch, kQuarterInch), w.page - QSizeF(2 * kQuarterInch, 2 * kQuarterInch));
        if (!inside.contains(w.box))
            out << place(w) + QStringLiteral(" is less than a quarter inch from the paper's edge");
    }
    return out;
}

void measureAsPrinted(qvn::print::RecordingCanvas &recording)
{
    // The image canvas is one page large and uses the recording's horizontal resolution, so widths
    // come out in the recording's own units.
    measureOn(recording, std::make_shared<qvn::print::ImageCanvas>(QSize(recording.pageWidth(), recording.pageHeight()),
                                                                   recording.resolutionX()));
}

void measureAsPdf(qvn::print::RecordingCanvas &recording)
{
    measureOn(recording, std::make_shared<qvn::print::PdfCanvas>());
}

QStringList textsOnFrameLines(qvn::print::RecordingCanvas &recording)
{
    using qvn::print::CanvasOp;
    struct Upright {
        int page, x, top, bottom, halfWidth;
    };
    QList<Upright> lines;
    for (const CanvasOp &op : recording.ops()) {
        // This is the integer half of the pen width, with a zero width counted as 1. A 1-wide pen
        // gives 0 and a 3-wide pen gives 1, which widens the line's reach on each side of its x.
        const int half = std::max(1, op.pen.width) / 2;
        // Only vertical strokes that actually draw count, meaning the same x at both ends and a
        // pen that is not Clear. A rectangle adds its left and right sides, each spanning its full
        // height.
        if (op.kind == CanvasOp::LineTo && op.from.x() == op.to.x() && op.pen.style != qvn::print::PenStyle::Clear)
            lines << Upright{op.page, op.to.x(), std::min(op.from.y(), op.to.y()), std::max(op.from.y(), op.to.y()),
                             half};
        if (op.kind == CanvasOp::Rectangle && op.pen.style != qvn::print::PenStyle::Clear)
            for (int x : {op.from.x(), op.to.x()})
                lines << Upright{op.page, x, std::min(op.from.y(), op.to.y()), std::max(op.from.y(), op.to.y()), half};
    }
    qvn::print::RecordingCanvas &measure = recording;
    // The font is saved so that measuring each text in its own font leaves the recording as it
    // was.
    const qvn::print::CanvasFont before = measure.font();
    QStringList out;
    for (const CanvasOp &op : recording.ops(CanvasOp::TextOut)) {
        const QString shown = op.text.trimmed();
        if (shown.isEmpty())
            continue;
        measure.setFont(op.font);
        // Leading blanks move the visible text to the right: its left edge is the draw position
        // plus the width of the text before the trimmed part. For example, two spaces 4 wide each,
        // drawn at x 100, start the shown text at 108.
        const qsizetype lead = op.text.indexOf(shown);
        const int left = op.to.x() + measure.textWidth(op.text.left(lead));
        const int right = left + measure.textWidth(shown);
        const int top = op.to.y(), bottom = op.to.y() + measure.textHeight(shown);
        for (const Upright &l : lines)
            if (l.page == op.page && l.x + l.halfWidth >= left && l.x - l.halfWidth <= right && l.top < bottom &&
                l.bottom > top) {
                out << QStringLiteral("\"%1\" at %2,%3 on page %4: a line at x %5")
                           .arg(shown)
                           .arg(left)
                           .arg(top)
                           .arg(op.page)
                           .arg(l.x);
                // Each text is reported once, at the first line found.
                break;
            }
    }
    measure.setFont(before);
    return out;
}

} // namespace qvn::test
