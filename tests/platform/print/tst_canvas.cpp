// The Canvas back-ends: the recording canvas that renderer tests read, the image pages of the preview, and the
// painter over a paged device (a PDF written by Qt, read back with poppler's tools).

#include "platform/print/JoinedCanvas.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "support/Tools.h"

#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::print;
using qvn::test::toolOutput;

namespace {

// Drives each canvas back-end through the same drawing calls and checks what it keeps.
// RecordingCanvas logs each call as a CanvasOp that carries the font, pen, brush and page in force
// at that moment, and ops(), texts() and findText() read those ops back. JoinedCanvas forwards
// several documents into one target canvas. ImageCanvas paints its pages into QImages that are
// checked pixel by pixel. PainterCanvas draws on a QPdfWriter, and poppler's pdfinfo and pdftotext
// inspect the file it leaves. Drawing needs beginDoc first and endDoc or abortDoc after, and the
// last test expects CanvasError otherwise; checker makes a solid red picture to stretch and isDark
// marks drawn pixels.
QImage checker(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    return img;
}

bool isDark(QRgb c)
{
    // Gray below 64 of 255 counts as drawn, so an anti-aliased edge pixel between that and white
    // passes neither isDark nor a comparison with pure white.
    return qGray(c) < 64;
}

} // namespace

// Each slot builds its own canvas, so the order in which the slots run has no effect on the
// results.
class TestCanvas : public QObject {
    Q_OBJECT
private slots:
    void recordsCallsWithTheirState();
    void recordsPagesAndDocument();
    void joinedDocumentsFollowOnNewPages();
    void recordingMetric();
    void conveniencesKeepTheRest();
    void replayDrawsTheSameCallsElsewhere();
    void imagePagesAreDrawn();
    void imageRectangleExcludesRightAndBottom();
    void imageTextMetricsFollowFontSize();
    void imageTextBackgroundOnlyWithSolidBrush();
    void pdfWriterPagesAndTitle();
    void drawingOutsideADocumentRaises();
};

void TestCanvas::recordsCallsWithTheirState()
{
    RecordingCanvas c;
    c.beginDoc(QStringLiteral("Invoice - 1001"));
    CanvasFont caption;
    caption.name = QStringLiteral("Times New Roman");
    caption.size = 18;
    caption.bold = true;
    caption.color = Qt::blue;
    c.setFont(caption);
    c.textOut(100, 200, QStringLiteral("I N V O I C E"));
    c.setBrushStyle(BrushStyle::Clear);
    c.setPen(CanvasPen{Qt::darkGray, 3, PenStyle::Dot});
    c.moveTo(2, 50);
    c.lineTo(800, 50);
    c.lineTo(800, 60);
    c.rectangle(2, 10, 2548, 3298);
    const QImage logo = checker(40, 20);
    c.stretchDraw(QRect(5, 6, 60, 50), logo);
    c.fillRect(QRect(1, 2, 3, 4));

    // The expected count of eight includes the BeginDoc op, which the last comparison shows
    // carries the document title in its text field.
    QCOMPARE(c.ops().size(), 8);
    const CanvasOp *t = c.findText(QStringLiteral("I N V O I C E"));
    QVERIFY(t);
    QCOMPARE(t->to, QPoint(100, 200));
    QCOMPARE(t->font, caption);
    QCOMPARE(t->brush.style, BrushStyle::Solid); // the brush was changed only after the text
    // beginDoc opened page 1, and each op is stamped with the page that was current when it was
    // made.
    QCOMPARE(t->page, 1);

    const QList<CanvasOp> lines = c.ops(CanvasOp::LineTo);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].from, QPoint(2, 50));
    QCOMPARE(lines[0].to, QPoint(800, 50));
    QCOMPARE(lines[1].from, QPoint(800, 50)); // continues from where the last line ended
    QCOMPARE(lines[1].pen, (CanvasPen{Qt::darkGray, 3, PenStyle::Dot}));
    // The pen position is left at the end of the last lineTo, so a further lineTo would start from
    // (800, 60).
    QCOMPARE(c.penPos(), QPoint(800, 60));

    const CanvasOp rect = c.ops(CanvasOp::Rectangle).at(0);
    QCOMPARE(rect.from, QPoint(2, 10));
    // A rectangle is recorded by its two corners as passed, not as a size: (2, 10) and (2548,
    // 3298) come back unchanged.
    QCOMPARE(rect.to, QPoint(2548, 3298));
    QCOMPARE(rect.brush.style, BrushStyle::Clear);

    const CanvasOp pic = c.ops(CanvasOp::StretchDraw).at(0);
    QCOMPARE(pic.rect, QRect(5, 6, 60, 50));
    QCOMPARE(pic.image.size(), QSize(40, 20));
    QCOMPARE(c.ops(CanvasOp::FillRect).at(0).rect, QRect(1, 2, 3, 4));
    // The first op is the BeginDoc, and its text holds the title given to beginDoc.
    QCOMPARE(c.ops().first().text, QStringLiteral("Invoice - 1001"));
}

void TestCanvas::replayDrawsTheSameCallsElsewhere()
{
    RecordingCanvas first;
    first.beginDoc(QStringLiteral("Receipt - 7"));
    CanvasFont bold;
    bold.bold = true;
    first.setFont(bold);
    first.textOut(10, 20, QStringLiteral("Total:"));
    first.setPen(CanvasPen{Qt::blue, 4, PenStyle::Dash});
    first.setBrushStyle(BrushStyle::Clear);
    // line() records a LineTo whose from is its first point, as conveniencesKeepTheRest also
    // checks.
    first.line(5, 30, 300, 30);
    first.rectangle(1, 2, 3, 4);
    first.newPage();
    first.fillRect(QRect(7, 8, 9, 10));
    first.stretchDraw(QRect(0, 0, 40, 20), checker(4, 2));
    first.endDoc();

    RecordingCanvas second;
    // replay sends every recorded op to another canvas, which records them again in the same
    // order.
    first.replay(second);
    QCOMPARE(second.ops().size(), first.ops().size());
    for (qsizetype i = 0; i < first.ops().size(); ++i) {
        const CanvasOp &a = first.ops().at(i);
        const CanvasOp &b = second.ops().at(i);
        QCOMPARE(b.kind, a.kind);
        QCOMPARE(b.page, a.page);
        QCOMPARE(b.text, a.text);
        QCOMPARE(b.to, a.to);
        QCOMPARE(b.rect, a.rect);
        // BeginDoc, NewPage and EndDoc are left out of the state comparison, so the test does not
        // require those ops to carry a font, pen or brush.
        if (a.kind != CanvasOp::BeginDoc && a.kind != CanvasOp::NewPage && a.kind != CanvasOp::EndDoc) {
            QCOMPARE(b.font, a.font);
            QCOMPARE(b.pen, a.pen);
            QCOMPARE(b.brush, a.brush);
        }
        // from is compared only where it holds a start point, which is the case for lines and
        // rectangles.
        if (a.kind == CanvasOp::LineTo || a.kind == CanvasOp::Rectangle)
            QCOMPARE(b.from, a.from);
    }
}

void TestCanvas::recordsPagesAndDocument()
{
    RecordingCanvas c;
    // Before any document has begun there is no current page, so pageNumber() is 0.
    QCOMPARE(c.pageNumber(), 0);
    c.beginDoc(QStringLiteral("Quote - 7"));
    c.textOut(0, 0, QStringLiteral("one"));
    c.newPage();
    // newPage moves from page 1 to page 2; endDoc below resets the count to 0.
    QCOMPARE(c.pageNumber(), 2);
    c.textOut(0, 0, QStringLiteral("two"));
    c.textOut(0, 10, QStringLiteral("Continued on page number 3 ..."));
    c.endDoc();
    QCOMPARE(c.pageNumber(), 0);
    QCOMPARE(c.texts(), QStringList({QStringLiteral("one"), QStringLiteral("two"),
                                     QStringLiteral("Continued on page number 3 ...")}));
    // texts(page) keeps only the text ops stamped with that page, while texts() with no page gives
    // all of them in order.
    QCOMPARE(c.texts(1), QStringList{QStringLiteral("one")});
    QCOMPARE(c.texts(2).size(), 2);
    QVERIFY(c.findTextContaining(QStringLiteral("page number")));
    // findTextContaining matches a substring, while findText needs the whole text, so the same
    // search string passes one and fails the other.
    QVERIFY(!c.findText(QStringLiteral("page number")));
    // The NewPage op is stamped with the page it opens, 2, not with the page it closes.
    QCOMPARE(c.ops(CanvasOp::NewPage).at(0).page, 2);
    QCOMPARE(c.ops().last().kind, CanvasOp::EndDoc);
    c.clear();
    QVERIFY(c.ops().isEmpty());
}

// Three documents through one joined canvas: one target document, each from a new page, each counting its own pages
// from 1 and starting from a new canvas's font; the target ends only at finish, and a broken-off document drops it.
void TestCanvas::joinedDocumentsFollowOnNewPages()
{
    RecordingCanvas target;
    qvn::print::JoinedCanvas joined(target);
    // Nothing has been forwarded yet, so the joined canvas reports no document in progress.
    QVERIFY(!joined.started());
    QList<int> pageNumbers;
    for (const QString &name : {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")}) {
        joined.beginDoc(QStringLiteral("Letter"));
        // Each joined document counts its own pages from 1, whatever the target page number is.
        pageNumbers << joined.pageNumber();
        // Each beginDoc brings back the default font, even though the document before it set size
        // 20.
        QCOMPARE(joined.font(), qvn::print::CanvasFont{});
        qvn::print::CanvasFont big;
        big.size = 20;
        joined.setFont(big);
        joined.textOut(0, 0, name);
        if (name == QLatin1String("Bob")) {
            joined.newPage();
            pageNumbers << joined.pageNumber();
        }
        joined.endDoc();
        QCOMPARE(joined.pageNumber(), 0);
        // Ending one joined document must not end the target document: its last op is never EndDoc
        // until finish is called.
        QCOMPARE(target.ops().last().kind == CanvasOp::EndDoc, false);
    }
    joined.finish();
    // Traced: Ann is on page 1, Bob starts on page 1 and newPage makes it 2, and Cy starts again
    // on page 1.
    QCOMPARE(pageNumbers, (QList<int>{1, 1, 2, 1}));
    // The target sees a single document: one BeginDoc from the first joined document and one
    // EndDoc from finish.
    QCOMPARE(target.ops(CanvasOp::BeginDoc).size(), 1);
    QCOMPARE(target.ops(CanvasOp::EndDoc).size(), 1);
    QCOMPARE(target.texts(1), QStringList{QStringLiteral("Ann")});
    QCOMPARE(target.texts(2), QStringList{QStringLiteral("Bob")});
    // Every document after the first starts on a fresh target page: Ann is on 1, Bob takes 2 and
    // his own newPage opens 3, so Cy lands on 4.
    QCOMPARE(target.texts(4), QStringList{QStringLiteral("Cy")});
    QVERIFY(!joined.started());

    RecordingCanvas broken;
    qvn::print::JoinedCanvas run(broken);
    run.beginDoc(QStringLiteral("Statement"));
    run.endDoc();
    run.beginDoc(QStringLiteral("Statement"));
    run.abortDoc();
    QVERIFY(!run.started());
    // Aborting a joined document aborts the target as well, so the target records one AbortDoc.
    QCOMPARE(broken.ops(CanvasOp::AbortDoc).size(), 1);
    run.finish();
    // After an abort, finish adds no EndDoc to the target.
    QCOMPARE(broken.ops(CanvasOp::EndDoc).size(), 0);
}

void TestCanvas::recordingMetric()
{
    // The constructor takes the page size in units and the resolution, and the getters below read
    // them back.
    RecordingCanvas c(2159, 2794, 254, 254);
    QCOMPARE(c.pageWidth(), 2159);
    QCOMPARE(c.pageHeight(), 2794);
    QCOMPARE(c.resolutionX(), 254);
    CanvasFont f;
    f.size = 12;
    c.setFont(f);
    // Default fake metric: characters x size wide, 2 x size high whatever the text.
    QCOMPARE(c.textWidth(QStringLiteral("MXjpy")), 60);
    QCOMPARE(c.textHeight(QStringLiteral("MXjpy")), 24);
    // An empty text still reports the full height of 2 x 12 = 24.
    QCOMPARE(c.textHeight(QString()), 24);
    // The width function receives both the text and the current font; the height function receives
    // only the font.
    c.setTextMetric([](const QString &t, const CanvasFont &font) { return int(t.size()) * 7 + (font.bold ? 1 : 0); },
                    [](const CanvasFont &) { return 33; });
    f.bold = true;
    c.setFont(f);
    // Traced: two characters at 7 each plus 1 for the bold font give 2 x 7 + 1 = 15.
    QCOMPARE(c.textWidth(QStringLiteral("XX")), 15);
    QCOMPARE(c.textHeight(QStringLiteral("x")), 33);
}

void TestCanvas::conveniencesKeepTheRest()
{
    RecordingCanvas c;
    CanvasFont f;
    f.name = QStringLiteral("Courier New");
    f.italic = true;
    c.setFont(f);
    // setFontSize changes only the size; the name and italic set just before are kept.
    c.setFontSize(20);
    QCOMPARE(c.font().name, QStringLiteral("Courier New"));
    QVERIFY(c.font().italic);
    QCOMPARE(c.font().size, 20);
    c.setPen(CanvasPen{Qt::green, 4, PenStyle::Dash});
    // setPenWidth keeps the pen's color and style and replaces only its width.
    c.setPenWidth(1);
    QCOMPARE(c.pen(), (CanvasPen{Qt::green, 1, PenStyle::Dash}));
    c.setPenColor(Qt::black);
    c.setPenStyle(PenStyle::Solid);
    // Black, width 1 and Solid make up the default CanvasPen, so resetting color and style brings
    // the pen back to its default.
    QCOMPARE(c.pen(), CanvasPen{});
    c.line(1, 2, 3, 4);
    QCOMPARE(c.ops(CanvasOp::LineTo).at(0).from, QPoint(1, 2));
}

void TestCanvas::imagePagesAreDrawn()
{
    // The one resolution given here is reported both across and down.
    ImageCanvas c(QSize(300, 200), 150);
    QCOMPARE(c.pageWidth(), 300);
    QCOMPARE(c.pageHeight(), 200);
    QCOMPARE(c.resolutionX(), 150);
    QCOMPARE(c.resolutionY(), 150);
    c.beginDoc(QStringLiteral("Preview"));
    // beginDoc opens the first page image at once.
    QCOMPARE(c.pageNumber(), 1);
    c.setBrush(CanvasBrush{Qt::black, BrushStyle::Solid});
    c.fillRect(QRect(10, 10, 20, 20));
    c.newPage();
    QCOMPARE(c.pageNumber(), 2);
    c.stretchDraw(QRect(100, 100, 50, 40), checker(5, 4));
    c.endDoc();

    QCOMPARE(c.pages().size(), 2);
    const QImage &p1 = c.pages().at(0);
    const QImage &p2 = c.pages().at(1);
    QCOMPARE(p1.size(), QSize(300, 200));
    QVERIFY(isDark(p1.pixel(15, 15)));
    // The fill covers x and y from 10 to 29, so (35, 35) is outside it and stays white.
    QCOMPARE(p1.pixel(35, 35), qRgb(255, 255, 255));
    QCOMPARE(p2.pixel(15, 15), qRgb(255, 255, 255)); // a new page starts blank
    QCOMPARE(p2.pixel(149, 139), qRgb(255, 0, 0));   // the picture fills its rectangle
    // One past the right and bottom edges, at 100 + 50 and 100 + 40, the page is still white.
    QCOMPARE(p2.pixel(150, 140), qRgb(255, 255, 255));
}

void TestCanvas::imageRectangleExcludesRightAndBottom()
{
    ImageCanvas c(QSize(100, 100), 96);
    c.beginDoc(QString());
    c.setBrushStyle(BrushStyle::Clear);
    c.setPen(CanvasPen{Qt::black, 1, PenStyle::Solid});
    // The corners (10, 20) and (50, 60) give an outline drawn on x 10 to 49 and y 20 to 59; the
    // far edges at 50 and 60 stay outside.
    c.rectangle(10, 20, 50, 60);
    c.endDoc();
    const QImage &p = c.pages().at(0);
    QVERIFY(isDark(p.pixel(10, 20)));
    QVERIFY(isDark(p.pixel(49, 30)));
    QVERIFY(isDark(p.pixel(30, 59)));
    QCOMPARE(p.pixel(50, 30), qRgb(255, 255, 255));
    QCOMPARE(p.pixel(30, 60), qRgb(255, 255, 255));
    QCOMPARE(p.pixel(30, 40), qRgb(255, 255, 255)); // clear brush: only the outline
}

void TestCanvas::imageTextMetricsFollowFontSize()
{
    ImageCanvas lo(QSize(100, 100), 96);
    // 300 against 96 dots per inch is a ratio of about 3.1, which the bounds below allow with some
    // slack.
    ImageCanvas hi(QSize(100, 100), 300);
    CanvasFont f;
    f.name = QStringLiteral("Liberation Sans");
    f.size = 10;
    lo.setFont(f);
    hi.setFont(f);
    const int wLo = lo.textWidth(QStringLiteral("MXjpy"));
    const int wHi = hi.textWidth(QStringLiteral("MXjpy"));
    QVERIFY(wLo > 0);
    // Points are device independent: at about three times the resolution, about three times the pixels.
    QVERIFY2(wHi > 2 * wLo && wHi < 4 * wLo, qPrintable(QStringLiteral("%1 vs %2").arg(wLo).arg(wHi)));
    // The height comes from the font, not from the glyphs, so "MXjpy" and "." report the same
    // height.
    QCOMPARE(lo.textHeight(QStringLiteral("MXjpy")), lo.textHeight(QStringLiteral(".")));
    f.size = 20;
    lo.setFont(f);
    // Doubling the point size must more than grow the width by half, so the size really reaches
    // the measurement.
    QVERIFY(lo.textWidth(QStringLiteral("MXjpy")) > wLo * 3 / 2);
}

void TestCanvas::imageTextBackgroundOnlyWithSolidBrush()
{
    ImageCanvas c(QSize(200, 60), 96);
    CanvasFont f;
    f.size = 10;
    c.setFont(f);
    c.beginDoc(QString());
    c.setBrush(CanvasBrush{Qt::yellow, BrushStyle::Solid});
    // With a solid yellow brush, the text's cell is painted behind the glyphs.
    c.textOut(0, 0, QStringLiteral("ii"));
    c.setBrushStyle(BrushStyle::Clear);
    c.textOut(0, 30, QStringLiteral("ii"));
    c.endDoc();
    const QImage &p = c.pages().at(0);
    // The first cell's background is yellow somewhere; the second line has none.
    bool yellow1 = false, yellow2 = false;
    // Only a 10 by 12 pixel corner of each line is scanned, at y 0 and at y 30, which is enough to
    // find a painted background if there is one.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 12; ++y) {
            yellow1 |= p.pixel(x, y) == qRgb(255, 255, 0);
            yellow2 |= p.pixel(x, 30 + y) == qRgb(255, 255, 0);
        }
    QVERIFY(yellow1);
    QVERIFY(!yellow2);
}

void TestCanvas::pdfWriterPagesAndTitle()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // With no margins the page is the whole Letter sheet: 8.5 inches x 300 = 2550 and 11
        // inches x 300 = 3300 dots.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        PainterCanvas c(&writer);
        QCOMPARE(c.resolutionX(), 300);
        QCOMPARE(c.pageWidth(), 2550);
        QCOMPARE(c.pageHeight(), 3300);
        c.beginDoc(QStringLiteral("Invoice - 42"));
        CanvasFont f;
        f.name = QStringLiteral("Liberation Sans");
        f.size = 12;
        c.setFont(f);
        c.setBrushStyle(BrushStyle::Clear);
        c.textOut(300, 300, QStringLiteral("First page text"));
        c.newPage();
        QCOMPARE(c.pageNumber(), 2);
        c.textOut(300, 300, QStringLiteral("Second page text"));
        c.endDoc();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every PDF begins with the "%PDF-" header.
    QVERIFY(file.read(5) == "%PDF-");
    file.close();

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdfinfo.isEmpty() || pdftotext.isEmpty())
        QVN_SKIP_MISSING_TOOL("poppler-utils not installed");
    const QString info = toolOutput(pdfinfo, {path});
    // The \b stops a count such as 20 from matching "2".
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Invoice - 42"))), qPrintable(info));
    // -f 2 -l 2 extracts page 2 alone, and "-" sends the text to standard output.
    const QString page2 = toolOutput(pdftotext, {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                                 QStringLiteral("2"), path, QStringLiteral("-")});
    QVERIFY2(page2.contains(QStringLiteral("Second page text")), qPrintable(page2));
    QVERIFY(!page2.contains(QStringLiteral("First page text")));
}

void TestCanvas::drawingOutsideADocumentRaises()
{
    ImageCanvas c(QSize(10, 10), 96);
    // With no document begun, drawing and newPage raise CanvasError instead of being ignored.
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.textOut(0, 0, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.newPage());
    c.beginDoc(QString());
    // A second beginDoc while a document is still open raises as well.
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.beginDoc(QString()));
    c.abortDoc();
    QCOMPARE(c.pageNumber(), 0);
    // abortDoc drops the page that was begun, so no image remains and the page count is back at 0.
    QVERIFY(c.pages().isEmpty());
}

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
