// An invoice of 99 lines (header boxes, the item lines in five columns with the amounts aligned right, page
// breaks with continued headings, totals) drawn on the PDF canvas and written to a file, against libharu drawing
// the same texts, lines and boxes itself and saving its file directly; the same invoice on the recording canvas
// too. Each figure is the median of many runs, the two PDF sides in turn.
//
// The canvas puts its file in place the safe way (a temporary file, synced, renamed over the target, the folder
// synced), which libharu's own save does not do; what that costs on the folder's disk is measured apart, by
// writing the canvas's file both ways, and the ratio is given with and without it. Targets: the PDF canvas at
// most 1.5 times libharu's own time, and under 100 ms.

#include "common/BenchCommon.h"

#include "platform/files/StagedFile.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/RecordingCanvas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <hpdf.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace qvn;
using namespace qvn::bench;
using namespace qvn::print;

namespace {

const int kRuns = sized(41, 1);
constexpr int kItemLines = 99;
constexpr double kTargetRatio = 1.5;
constexpr double kTargetMs = 100;

CanvasFont fontOf(const char *name, int size, bool bold = false)
{
    CanvasFont f;
    f.name = QLatin1String(name);
    f.size = size;
    f.bold = bold;
    return f;
}

// The invoice, drawn through any surface that offers the canvas's calls (the canvases, and libharu used
// directly below), so that both sides draw exactly the same.
template <class Surface>
void drawInvoice(Surface &s)
{
    const CanvasFont caption = fontOf("Times New Roman", 18, true);
    const CanvasFont heading = fontOf("Arial", 9, true);
    const CanvasFont body = fontOf("Arial", 9);
    const CanvasFont totals = fontOf("Arial", 10, true);
    // Coordinates are in canvas units of 1/254 inch, with y growing downwards. bottom is the
    // lowest y an item line may reach before the page breaks, and the "Continued" note goes 20
    // units below it.
    constexpr int left = 100, right = 2059, bottom = 2594;
    // These are column edges. Qty is aligned right against cols[1], Unit Price against cols[4] and
    // Amount against cols[5]. cols[3] is used only for a heading separator.
    const int cols[] = {left, 300, 600, 1650, 1850, right};

    s.beginDoc(QStringLiteral("Invoice - A100042"));
    // Draws one page's frame, addresses, boxes and column titles. It returns the y of the first
    // item line, which is 20 units under the title row. It leaves the heading font set, so every
    // caller sets body again afterwards.
    auto header = [&] {
        s.setPenWidth(3);
        s.rectangle(50, 50, 2109, 2744);
        s.setFont(caption);
        s.textOut(1500, 100, QStringLiteral("I N V O I C E"));
        s.setFont(body);
        // h is measured in the body font, so the address lines and the column title row are spaced
        // by body text height even though the titles are drawn in the heading font.
        const int h = s.textHeight(QStringLiteral("X"));
        s.textOut(left, 100, QStringLiteral("Summit Hardware Supply"));
        s.textOut(left, 100 + h, QStringLiteral("1200 Industrial Parkway"));
        s.textOut(left, 100 + 2 * h, QStringLiteral("Springfield, IL 62701"));
        s.textOut(1500, 200, QStringLiteral("Invoice: A100042    Date: 03/14/2024"));
        // The page number is read at each call, so the headings on continued pages show their own
        // number.
        s.textOut(1500, 200 + h, QStringLiteral("Page %1").arg(s.pageNumber()));
        for (int box = 0; box < 2; ++box) {
            const int x = box == 0 ? left : 1100;
            s.setPenWidth(2);
            s.rectangle(x, 350, x + 900, 600);
            s.setFont(heading);
            s.textOut(x + 20, 360, box == 0 ? QStringLiteral("Bill To:") : QStringLiteral("Ship To:"));
            s.setFont(body);
            for (int i = 0; i < 4; ++i)
                s.textOut(x + 20, 360 + (i + 1) * h, QStringLiteral("Acme Retail Line %1").arg(i + 1));
        }
        s.setFont(heading);
        s.rectangle(left, 650, right, 650 + h + 10);
        const char *const titles[] = {"Qty", "Product", "Description", "Unit Price", "Amount"};
        for (int c = 0; c < 5; ++c) {
            s.textOut(cols[c] + 10, 655, QLatin1String(titles[c]));
            if (c > 0)
                s.line(cols[c], 650, cols[c], 650 + h + 10);
        }
        return 650 + h + 20;
    };

    int y = header();
    s.setFont(body);
    const int h = s.textHeight(QStringLiteral("X"));
    // An item line goes onto the current page only if its bottom stays within bottom. For example,
    // y = 2580 with h = 40 gives 2620 > 2594, so the page breaks first.
    for (int line = 1; line <= kItemLines; ++line) {
        if (y + h > bottom) {
            // This is read before newPage, which raises the page number, hence the + 1.
            s.textOut(left, bottom + 20, QStringLiteral("Continued on page number %1 ...").arg(s.pageNumber() + 1));
            s.newPage();
            y = header();
            s.setFont(body);
        }
        const QString qty = QString::number(line % 7 + 1);
        const QString price = QStringLiteral("%1.%2").arg(10 + line % 90).arg(line % 100, 2, 10, QLatin1Char('0'));
        const QString amount =
            QStringLiteral("%1.%2").arg((line % 7 + 1) * (10 + line % 90)).arg(line % 100, 2, 10, QLatin1Char('0'));
        // Right alignment: each text starts its own width plus 20 units left of its column edge.
        s.textOut(cols[1] - 20 - s.textWidth(qty), y, qty);
        s.textOut(cols[1] + 10, y, QStringLiteral("P%1").arg(line, 5, 10, QLatin1Char('0')));
        s.textOut(cols[2] + 10, y, QStringLiteral("Stainless shelf bracket, pack of %1, zinc plated").arg(line));
        s.textOut(cols[4] - 20 - s.textWidth(price), y, price);
        s.textOut(cols[5] - 20 - s.textWidth(amount), y, amount);
        y += h;
        // A thin rule follows every fifth item line.
        if (line % 5 == 0) {
            s.setPenWidth(1);
            s.line(left, y, right, y);
        }
    }
    s.setFont(totals);
    const int th = s.textHeight(QStringLiteral("X"));
    s.setPenWidth(2);
    // The box holds three totals rows plus 10 units of padding.
    s.rectangle(1650, y + 20, right, y + 30 + 3 * th);
    const QString labels[] = {QStringLiteral("Sub-Total:"), QStringLiteral("Sales Tax:"), QStringLiteral("Total:")};
    const QString values[] = {QStringLiteral("23,456.78"), QStringLiteral("1,876.54"), QStringLiteral("$25,333.32")};
    for (int i = 0; i < 3; ++i) {
        s.textOut(1660, y + 25 + i * th, labels[i]);
        s.textOut(right - 10 - s.textWidth(values[i]), y + 25 + i * th, values[i]);
    }
    // For DirectHaru this is where the file gets saved. Timing a canvas therefore includes writing
    // its file.
    s.endDoc();
}

// The same calls made on libharu by hand: a font looked up by libharu at each change, each text in its own text
// object, each line and box stroked at once, and the file saved by libharu itself.
class DirectHaru {
public:
    // The path is kept in the file system's encoding for libharu's C call at save time.
    explicit DirectHaru(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_pdf = HPDF_New(nullptr, nullptr);
        if (!m_pdf)
            throw std::runtime_error("libharu did not start");
        HPDF_SetCompressionMode(m_pdf, HPDF_COMP_ALL);
    }
    ~DirectHaru() { HPDF_Free(m_pdf); }

    // newPage already raises the count from 0 to 1. Setting it to 1 here keeps the first page's
    // number 1 whatever the count held before.
    void beginDoc(const QString &title)
    {
        HPDF_SetInfoAttr(m_pdf, HPDF_INFO_TITLE, title.toLatin1().constData());
        newPage();
        m_pageNumber = 1;
    }
    // Pages are 612 × 792 points. The current font is applied again on each new page so text after
    // a page break keeps it. Before the first setFont, m_font is null and nothing is applied.
    void newPage()
    {
        m_page = HPDF_AddPage(m_pdf);
        HPDF_Page_SetWidth(m_page, 612);
        HPDF_Page_SetHeight(m_page, 792);
        ++m_pageNumber;
        if (m_font)
            HPDF_Page_SetFontAndSize(m_page, m_font, m_size);
    }
    void endDoc()
    {
        if (HPDF_SaveToFile(m_pdf, m_path.constData()) != HPDF_OK)
            throw std::runtime_error("libharu did not save the file");
    }
    int pageNumber() const { return m_pageNumber; }

    // The font is looked up in libharu at every change, as the canvas's calls are made. The
    // bounding box is in thousandths of the size, so ascent is in points. The height is converted
    // back to canvas units: e.g. a top of 900 and bottom of −200 at size 9 give 9.9 pt / kPoint ≈
    // 35 units.
    void setFont(const CanvasFont &f)
    {
        m_font = HPDF_GetFont(m_pdf, PdfCanvas::standardFontName(f).toLatin1().constData(), "WinAnsiEncoding");
        m_size = HPDF_REAL(f.size);
        HPDF_Page_SetFontAndSize(m_page, m_font, m_size);
        const HPDF_Box box = HPDF_Font_GetBBox(m_font);
        m_ascent = box.top * m_size / 1000;
        m_height = qRound((box.top - box.bottom) * m_size / 1000 / kPoint);
    }
    // Pen widths arrive in canvas units. For example, 3 units ≈ 0.85 pt.
    void setPenWidth(int w) { HPDF_Page_SetLineWidth(m_page, HPDF_REAL(w * kPoint)); }
    // Every text gets the same height, the font box's height, whatever its characters.
    int textHeight(const QString &) const { return m_height; }
    int textWidth(const QString &text) const
    {
        return qRound(HPDF_Page_TextWidth(m_page, text.toLatin1().constData()) / kPoint);
    }
    // PDF's origin is at the bottom left, so y is flipped against the page height. The ascent is
    // subtracted so that y names the top of the text rather than its baseline, as the invoice's
    // layout expects.
    void textOut(int x, int y, const QString &text)
    {
        HPDF_Page_BeginText(m_page);
        HPDF_Page_TextOut(m_page, HPDF_REAL(x * kPoint), HPDF_REAL(792 - y * kPoint - m_ascent),
                          text.toLatin1().constData());
        HPDF_Page_EndText(m_page);
    }
    void line(int x1, int y1, int x2, int y2)
    {
        HPDF_Page_MoveTo(m_page, HPDF_REAL(x1 * kPoint), HPDF_REAL(792 - y1 * kPoint));
        HPDF_Page_LineTo(m_page, HPDF_REAL(x2 * kPoint), HPDF_REAL(792 - y2 * kPoint));
        HPDF_Page_Stroke(m_page);
    }
    void rectangle(int x1, int y1, int x2, int y2)
    {
        // x2 and y2 are treated as one past the box. For example, the frame 50, 50, 2109, 2744
        // strokes 2058 × 2693 units, with its lower edge taken at y 2743.
        HPDF_Page_Rectangle(m_page, HPDF_REAL(x1 * kPoint), HPDF_REAL(792 - (y2 - 1) * kPoint),
                            HPDF_REAL((x2 - 1 - x1) * kPoint), HPDF_REAL((y2 - 1 - y1) * kPoint));
        HPDF_Page_Stroke(m_page);
    }

private:
    // Converts 254 canvas units per inch to 72 points per inch, so one unit ≈ 0.2835 pt.
    static constexpr double kPoint = 72.0 / 254.0;
    QByteArray m_path;
    HPDF_Doc m_pdf = nullptr;
    HPDF_Page m_page = nullptr;
    HPDF_Font m_font = nullptr;
    HPDF_REAL m_size = 10;
    HPDF_REAL m_ascent = 0;
    int m_height = 0;
    int m_pageNumber = 0;
};

// Applied to both canvases; DirectHaru only strokes its boxes and never fills them.
void transparentBoxes(Canvas &c)
{
    // The invoice's boxes are outlines: a renderer clears the brush before drawing them.
    c.setBrushStyle(BrushStyle::Clear);
}

// Used for the recording canvas, whose construction stays outside the timed span.
double timeCanvas(Canvas &canvas)
{
    QElapsedTimer t;
    t.start();
    transparentBoxes(canvas);
    drawInvoice(canvas);
    return msSince(t);
}

} // namespace

const BenchUsage kUsage{
    .measures = "An invoice of 99 lines drawn on the PDF canvas and written to a file the safe way, against libharu "
                "drawing the same texts, lines and boxes and saving its file directly, and the same invoice on the "
                "recording canvas (targets: the PDF canvas at most 1.5 times libharu's time, and under 100 ms).",
    .operand = {"folder", "where the files are written (default: a temporary folder, removed at the end); the syncs "
                          "cost what that disk makes them"},
};

int main(int argc, char **argv)
{
    // When an exit code is set, the program returns before any application object is made.
    const BenchCommandLine line = readBenchCommandLine(kUsage, benchArguments(argc, argv));
    if (line.exitCode)
        return *line.exitCode;
    QGuiApplication app(argc, argv);
    return runReportingErrors([&] {
        // temp, when filled, owns the temporary folder, so it must outlive every use of folder in
        // this lambda.
        std::unique_ptr<QTemporaryDir> temp;
        const QString folder = benchFolder(line.operand, temp);
        const QString canvasFile = QDir(folder).filePath(QStringLiteral("Invoice-canvas.pdf"));
        const QString directFile = QDir(folder).filePath(QStringLiteral("Invoice-libharu.pdf"));

        const auto [canvasMs, directMs] = measure(
            kRuns,
            [&](int) {
                QElapsedTimer t;
                t.start();
                // The canvas is made inside the timed span, so opening and writing its file both
                // count.
                PdfCanvas canvas(canvasFile);
                transparentBoxes(canvas);
                drawInvoice(canvas);
                return msSince(t);
            },
            [&](int) {
                QElapsedTimer t;
                t.start();
                DirectHaru direct(directFile);
                drawInvoice(direct);
                return msSince(t);
            });
        std::vector<double> recorded;
        // kRuns + 1 runs are made; the first is dropped as a warm-up, leaving kRuns for the
        // median.
        for (int i = 0; i <= kRuns; ++i) {
            RecordingCanvas canvas(PdfCanvas::kPageWidth, PdfCanvas::kPageHeight, PdfCanvas::kUnitsPerInch,
                                   PdfCanvas::kUnitsPerInch);
            const double ms = timeCanvas(canvas);
            if (i > 0)
                recorded.push_back(ms);
        }
        const double recordingMs = median(recorded);

        // The bytes come from the canvas's last run, so the copies cost exactly what its file
        // does.
        QFile written(canvasFile);
        if (!written.open(QIODevice::ReadOnly))
            throw std::runtime_error("the canvas's file cannot be read back");
        const QByteArray bytes = written.readAll();
        const QString copy = QDir(folder).filePath(QStringLiteral("Invoice-copy.pdf"));
        // Both sides write the same bytes to the same path. Their difference is what the staged
        // replace adds beyond a plain write on this disk.
        const auto [stagedMs, plainMs] = measure(
            kRuns,
            [&](int) {
                QElapsedTimer t;
                t.start();
                StagedFile file(copy);
                if (!file.write(bytes) || !file.commit())
                    throw std::runtime_error(file.error().toStdString());
                return msSince(t);
            },
            [&](int) {
                QElapsedTimer t;
                t.start();
                FILE *file = std::fopen(QFile::encodeName(copy).constData(), "wb");
                if (!file ||
                    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file) != std::size_t(bytes.size()))
                    throw std::runtime_error("a plain copy could not be written");
                std::fclose(file);
                return msSince(t);
            });
        // Clamped at zero: noise can make the staged side come out faster than the plain one.
        const double safeReplaceMs = qMax(0.0, stagedMs - plainMs);
        const double ratio = canvasMs / directMs;
        // For example, canvas 30 ms, replace 12 ms and libharu 12 ms give a ratio of 2.5 with the
        // replace and 1.5 without it.
        const double drawingRatio = (canvasMs - safeReplaceMs) / directMs;

        std::printf("\nAn invoice of %d lines written to PDF in %s (median of %d runs)\n\n", kItemLines,
                    qPrintable(folder), kRuns);
        std::printf("%-58s %8.2f ms  %6lld bytes\n", "libharu drawing and saving it directly", directMs,
                    qlonglong(QFileInfo(directFile).size()));
        std::printf("%-58s %8.2f ms  %6lld bytes\n", "the PDF canvas, its file put in place safely", canvasMs,
                    qlonglong(bytes.size()));
        std::printf("%-58s %8.2f ms\n", "  of which the safe replace beyond a plain write", safeReplaceMs);
        std::printf("%-58s %8.2f ms\n", "the recording canvas", recordingMs);
        // The ratio target is judged without the replace, since libharu's save does no syncing.
        // The 100 ms target is judged with it.
        std::printf("\n%-58s %8.2f    target at most %.1f: %s\n", "PDF canvas / libharu, drawing and building the file",
                    drawingRatio, kTargetRatio, drawingRatio <= kTargetRatio ? "met" : "NOT met");
        std::printf("%-58s %8.2f\n", "PDF canvas / libharu, with the safe replace", ratio);
        std::printf("%-58s %8.2f ms target under %.0f ms: %s\n", "PDF canvas, with the safe replace", canvasMs,
                    kTargetMs, canvasMs < kTargetMs ? "met" : "NOT met");
    });
}
