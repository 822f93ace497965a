// An invoice of 99 lines as the program renders it: read from the company tables and drawn with the invoice page
// layout, to a PDF file (SaveInvoicePDF, its file put in place whole) and on the recording canvas. The baseline is
// libharu writing exactly the texts, lines and boxes that page drew (recorded once beforehand, converted to
// points and bytes outside the timing) and saving its file directly. Fonts are the shipped defaults and the forms
// settings those of a first confirmation, as a new workstation has them. Each figure is the median of many runs, the
// two PDF sides in turn.
//
// Targets: the PDF at most 1.5 times libharu's own time, and under 100 ms.

#include "common/BenchCommon.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "invoicing/documents/InvoicePage.h"
#include "invoicing/documents/InvoicePdf.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/StartFolder.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"
#include "shell/start/ShippedDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <hpdf.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace qvn;
using namespace qvn::bench;
using namespace qvn::print;

namespace {

// Runs per PDF side in measure; the drawing loop below makes kRuns + 1 passes and drops the first.
const int kRuns = sized(41, 1);
constexpr double kTargetRatio = 1.5;
constexpr double kTargetMs = 100;
// The number shared by the header, every line's DtlInvNum and the document context main sets.
const QString kNumber = QStringLiteral("A100042");

// The company: one customer and one invoice of kLines lines.
void makeInvoiceCompany(const QString &data)
{
    // Every record goes into one list, so createDatabase makes the company in a single call.
    QList<db::NewRecord> records;
    records.append({QStringLiteral("Customer"),
                    {{"CustNo", "C1"},
                     {"CustName", "Acme Retail"},
                     {"CustAdd1", "12 Market Street"},
                     {"CustAdd2", "Springfield"},
                     {"CustAdd3", "IL 62701"}}});
    records.append({QStringLiteral("Invs"),
                    {{"IvNum", kNumber},
                     {"IvTran", "I"},
                     {"IvCustNo", "C1"},
                     {"IvDate", "03/14/2024"},
                     {"IvSortDt", "2024/03/14"},
                     {"IvTerms", "Net 30"},
                     {"IvNotes", "Deliver to the back door"},
                     {"IvShip1", "Acme Warehouse"},
                     {"IvShip2", "4 Dock Road"},
                     {"IvNet", "23456.78"},
                     {"IvTax", "1876.54"},
                     {"IvTot", "25333.32"},
                     {"IvPaid", "0.00"},
                     {"IvBalDue", "25333.32"},
                     {"IvTaxRt", "8"},
                     {"IvPrinted", "N"}}});
    for (int line = 1; line <= kLines; ++line) {
        const QString price = QStringLiteral("%1.%2").arg(10 + line % 90).arg(line % 100, 2, 10, QLatin1Char('0'));
        records.append({QStringLiteral("idetail"),
                        {{"DtlInvNum", kNumber},
                         {"Dtllineno", kNumber + QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'))},
                         {"DtlPCode", QStringLiteral("P%1").arg(line, 5, 10, QLatin1Char('0'))},
                         {"DtlQuan", QString::number(line % 7 + 1)},
                         {"DtlDesc", QStringLiteral("Stainless shelf bracket, pack of %1, zinc plated").arg(line)},
                         {"DtlUnitPr", price},
                         {"DtlTaxed", "Y"},
                         {"DtlExtend", QStringLiteral("%1.00").arg((line % 7 + 1) * (10 + line % 90))}}});
    }
    // Made before the settings and the engine, which opens this folder; per the usage, the folder
    // must not hold a company yet.
    db::createDatabase(data, db::companySchema(), records);
}

// The settings a new workstation has: the shipped font and colour files, and its forms options confirmed once with
// their defaults and the usual captions.
void loadWorkstationSettings(const QString &start)
{
    // The settings files go under <start>/uls.
    const QString uls = QDir(start).filePath(QStringLiteral("uls"));
    QString error;
    // mkpath also succeeds when the folder is there already; either failure throws with what
    // WriteShippedDefaults reported.
    if (!QDir().mkpath(uls) || !WriteShippedDefaults(uls, &error))
        throw std::runtime_error(("the shipped settings could not be written: " + error).toStdString());
    // StartFolder is set before the fonts and colours are loaded from the uls and start folders.
    StartFolder = start;
    LoadFontsAndColors({uls, start});
    // Value-initialised records completed with their defaults and saved, as a first confirmation
    // of the forms options would leave them.
    FormsRecords records{};
    CompleteFormsSettings(&records, {});
    if (!SaveFormsSettings(uls, records).ok())
        throw std::runtime_error("the forms settings could not be written");
    // From here the globals are set in memory after the save, so the page drawn in this process
    // takes these margins, rules, captions and company details.
    FormSettings.leftMargin = QStringLiteral("50");
    FormSettings.topMargin = QStringLiteral("30");
    FormSettings.verticalLines = FormSettings.horizontalLines = FormSettings.boxAroundInvoices = true;
    FormSettings.customerAging = FormSettings.salesMessage = true;
    FormSettings.invoiceCaption = QStringLiteral("I N V O I C E");
    FormSettings.productCodeHeading = QStringLiteral("Product Code");
    FormSettings.quantityHeading = QStringLiteral("Quantity");
    FormSettings.descriptionHeading = QStringLiteral("Description");
    FormSettings.unitCostHeading = QStringLiteral("Unit Cost");
    FormSettings.extensionHeading = QStringLiteral("Extension");
    FormSettings.shippingCaption = QStringLiteral("Ship To:");
    SalesMsg1 = QStringLiteral("Thank you for your business");
    TaxCaption = QStringLiteral("Sales Tax:");
    CompanyName = QStringLiteral("Summit Hardware Supply");
    CompanyAddr1 = QStringLiteral("1200 Industrial Parkway");
    CompanyAddr2 = QStringLiteral("Springfield, IL 62701");
    DateOrder = QStringLiteral("M");
    CurrencySymbol = QStringLiteral("$");
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
}

// One call of the page, ready for libharu: points from the page's bottom left, Latin-1 bytes, a standard font.
struct HaruOp {
    // TextOut, LineTo, Rectangle and FillRect carry coordinates; BeginDoc and NewPage only open a
    // page; any other kind is kept but drawn as nothing.
    CanvasOp::Kind kind = CanvasOp::TextOut;
    // For a text x1, y1 is where it starts; for a line, its start and end; for a box, its bottom
    // left corner with x2, y2 its width and height; all in points from the page's bottom left.
    HPDF_REAL x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    QByteArray text;
    QByteArray fontName;
    HPDF_REAL fontSize = 0;
    HPDF_REAL lineWidth = 0;
    // Set when the brush is not Clear, so a Rectangle is filled as well as stroked.
    bool fill = false;
};

std::vector<HaruOp> haruOpsOf(const RecordingCanvas &page)
{
    // pt converts canvas units to points: a unit is 72 / kUnitsPerInch of a point.
    constexpr double pt = 72.0 / PdfCanvas::kUnitsPerInch;
    // The canvas counts y down from the page's top and PDF up from its bottom, so every y is
    // flipped against the page height.
    const double height = PdfCanvas::kPageHeight * pt;
    std::vector<HaruOp> out;
    for (const CanvasOp &op : page.ops()) {
        HaruOp h;
        h.kind = op.kind;
        h.fontName = PdfCanvas::standardFontName(op.font).toLatin1();
        h.fontSize = HPDF_REAL(op.font.size);
        // A pen narrower than one unit is stroked one unit wide.
        h.lineWidth = HPDF_REAL(qMax(1, op.pen.width) * pt);
        h.fill = op.brush.style != BrushStyle::Clear;
        // A FillRect carries its own rect; a Rectangle's box is made from its two corners, and r
        // is only used for these two kinds.
        const QRect r = op.kind == CanvasOp::FillRect ? op.rect : QRect(op.from, op.to);
        switch (op.kind) {
        case CanvasOp::TextOut:
            h.x1 = HPDF_REAL(op.to.x() * pt);
            // The text's top is flipped and lowered by the font size to reach the point libharu
            // draws from: top 72 points down a 792-point page at size 10 gives 792 - 72 - 10 =
            // 710.
            h.y1 = HPDF_REAL(height - op.to.y() * pt - op.font.size);
            h.text = op.text.toLatin1();
            break;
        case CanvasOp::MoveTo:
        case CanvasOp::LineTo:
            h.x1 = HPDF_REAL(op.from.x() * pt);
            h.y1 = HPDF_REAL(height - op.from.y() * pt);
            h.x2 = HPDF_REAL(op.to.x() * pt);
            h.y2 = HPDF_REAL(height - op.to.y() * pt);
            break;
        case CanvasOp::Rectangle:
        case CanvasOp::FillRect:
            h.x1 = HPDF_REAL(r.left() * pt);
            // libharu's rectangle starts at its bottom left, so it is the box's bottom edge, top
            // plus height, that is flipped.
            h.y1 = HPDF_REAL(height - (r.top() + r.height()) * pt);
            h.x2 = HPDF_REAL(r.width() * pt);
            h.y2 = HPDF_REAL(r.height() * pt);
            break;
        default: break;
        }
        // Every op is kept, so the counts in main see the pages too.
        out.push_back(h);
    }
    return out;
}

// libharu by hand: a page per page, each text in its own text object, each line and box stroked at once, a font
// looked up only when it changes, and the file saved by libharu itself.
void writeDirectly(const std::vector<HaruOp> &ops, const QByteArray &path)
{
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    if (!pdf)
        throw std::runtime_error("libharu did not start");
    // Every stream is compressed, so the file's size can be set beside the program's.
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Page page = nullptr;
    QByteArray fontName;
    HPDF_REAL fontSize = 0;
    for (const HaruOp &op : ops) {
        switch (op.kind) {
        case CanvasOp::BeginDoc:
        case CanvasOp::NewPage:
            // Each page is 612 by 792 points; forgetting the font makes the first text on a new
            // page set one.
            page = HPDF_AddPage(pdf);
            HPDF_Page_SetWidth(page, 612);
            HPDF_Page_SetHeight(page, 792);
            fontName.clear();
            break;
        case CanvasOp::TextOut:
            // The font is set only when its name or size changes; the size alone changing sets it
            // again.
            if (op.fontName != fontName || op.fontSize != fontSize) {
                fontName = op.fontName;
                fontSize = op.fontSize;
                HPDF_Page_SetFontAndSize(page, HPDF_GetFont(pdf, fontName.constData(), "WinAnsiEncoding"), fontSize);
            }
            // Each text is its own text object, begun and ended around it.
            HPDF_Page_BeginText(page);
            HPDF_Page_TextOut(page, op.x1, op.y1, op.text.constData());
            HPDF_Page_EndText(page);
            break;
        case CanvasOp::LineTo:
            // MoveTo ops fall to the default and draw nothing: each LineTo carries its own start,
            // so it is moved to, drawn and stroked at once.
            HPDF_Page_SetLineWidth(page, op.lineWidth);
            HPDF_Page_MoveTo(page, op.x1, op.y1);
            HPDF_Page_LineTo(page, op.x2, op.y2);
            HPDF_Page_Stroke(page);
            break;
        case CanvasOp::Rectangle:
        case CanvasOp::FillRect:
            HPDF_Page_SetLineWidth(page, op.lineWidth);
            HPDF_Page_Rectangle(page, op.x1, op.y1, op.x2, op.y2);
            // A FillRect is only filled; a Rectangle with a brush is filled and stroked; any other
            // is stroked as an outline.
            if (op.kind == CanvasOp::FillRect)
                HPDF_Page_Fill(page);
            else if (op.fill)
                HPDF_Page_FillStroke(page);
            else
                HPDF_Page_Stroke(page);
            break;
        case CanvasOp::EndDoc:
            // Saved at EndDoc inside the loop; on failure the document is freed before the throw,
            // since the free after the loop is then skipped.
            if (HPDF_SaveToFile(pdf, path.constData()) != HPDF_OK) {
                HPDF_Free(pdf);
                throw std::runtime_error("libharu did not save the file");
            }
            break;
        default: break;
        }
    }
    HPDF_Free(pdf);
}

// A recording canvas that measures as the PDF canvas does, so that the page is laid out as in the file.
std::unique_ptr<RecordingCanvas> pdfSizedRecorder(PdfCanvas &metric)
{
    // The recorder takes the PDF canvas's page size and resolution, so the layout lands where the
    // file's does.
    auto canvas = std::make_unique<RecordingCanvas>(PdfCanvas::kPageWidth, PdfCanvas::kPageHeight,
                                                    PdfCanvas::kUnitsPerInch, PdfCanvas::kUnitsPerInch);
    // Both lambdas hold metric by reference, so metric must outlive every recorder; main aborts it
    // only after the last drawing.
    canvas->setTextMetric(
        [&metric](const QString &text, const CanvasFont &font) {
            metric.setFont(font);
            return metric.textWidth(text);
        },
        [&metric](const CanvasFont &font) {
            metric.setFont(font);
            // A text's height is that of "X" in the font.
            return metric.textHeight(QStringLiteral("X"));
        });
    return canvas;
}

} // namespace

const BenchUsage kUsage{
    .measures = "An invoice of 99 lines as the program renders it from the company tables, to a PDF file "
                "(SaveInvoicePDF) and on the recording canvas, against libharu writing the same texts, lines and boxes "
                "and saving its file directly (targets: the PDF at most 1.5 times libharu's time, and under 100 ms).",
    .operand = {"folder", "where the company and the files are made (default: a temporary folder, removed at the "
                          "end); it must hold no company yet"},
};

int main(int argc, char **argv)
{
    const BenchCommandLine line = readBenchCommandLine(kUsage, benchArguments(argc, argv));
    // A set exit code ends the program here, before any Qt application is made.
    if (line.exitCode)
        return *line.exitCode;
    QApplication app(argc, argv);
    return runReportingErrors([&] {
        std::unique_ptr<QTemporaryDir> temp;
        // With no folder given, temp owns a temporary one that goes with it at the end of the
        // body.
        const QString folder = benchFolder(line.operand, temp);
        const QString data = QDir(folder).filePath(QStringLiteral("data"));
        makeInvoiceCompany(data);
        loadWorkstationSettings(folder);
        // The engine opens the company just made; DataModule1 points at the module only while the
        // body runs.
        db::LocalEngine engine(data);
        TDataModule1 module(&engine);
        module.ThisDB->open();
        DataModule1 = &module;
        // Set before the load, which is handed DocNumber, DocMode and AgingCustNo.
        SetDocumentContext(kNumber, QStringLiteral("I"), QStringLiteral("C1"));
        const std::optional<InvoicePageDocument> document = LoadInvoicePage(*module.ThisDB, DocNumber, DocMode,
                                                                            AgingCustNo);
        if (!document)
            throw std::runtime_error("the invoice is not on file");

        // Used only to measure text for the recorders; its document is begun here and aborted at
        // the end, never saved.
        PdfCanvas metric(QDir(folder).filePath(QStringLiteral("metric.pdf")));
        metric.beginDoc(QStringLiteral("metric"));
        const std::unique_ptr<RecordingCanvas> recorded = pdfSizedRecorder(metric);
        // Recorded and converted once, outside all timing, so the libharu side times only its own
        // writing and saving.
        DrawInvoicePage(*recorded, *document, PageTarget::Pdf);
        const std::vector<HaruOp> ops = haruOpsOf(*recorded);
        const QString directFile = QDir(folder).filePath(QStringLiteral("uls/Invoice-libharu.pdf"));

        const auto [pdfMs, directMs] = measure(
            kRuns,
            [&](int) {
                QElapsedTimer t;
                t.start();
                // Each run reads, draws and saves the invoice anew; an empty result is taken to
                // mean the invoice was not found.
                if (SaveInvoicePDF().isEmpty())
                    throw std::runtime_error("the invoice is not on file");
                return msSince(t);
            },
            [&](int) {
                QElapsedTimer t;
                t.start();
                // Each run builds and saves a whole new libharu document from the prepared ops.
                writeDirectly(ops, QFile::encodeName(directFile));
                return msSince(t);
            });
        std::vector<double> drawOnly, recording;
        // i runs from 0 to kRuns: the first pass warms up and is dropped, leaving kRuns figures on
        // each side.
        for (int i = 0; i <= kRuns; ++i) {
            QElapsedTimer t;
            t.start();
            // Making the PDF canvas counts in drawMs, as does the drawing.
            PdfCanvas pdf(QDir(folder).filePath(QStringLiteral("uls/Invoice-drawn.pdf")));
            DrawInvoicePage(pdf, *document, PageTarget::Pdf);
            const double drawMs = msSince(t);
            t.restart();
            // Making the recorder counts in recordMs as well.
            const std::unique_ptr<RecordingCanvas> canvas = pdfSizedRecorder(metric);
            DrawInvoicePage(*canvas, *document, PageTarget::Pdf);
            const double recordMs = msSince(t);
            if (i > 0) {
                drawOnly.push_back(drawMs);
                recording.push_back(recordMs);
            }
        }
        // Only after the loop, as every recorder made above measured through metric.
        metric.abortDoc();

        int texts = 0, strokes = 0, pages = 0;
        for (const HaruOp &op : ops) {
            // Each comparison adds 1 when true and 0 when false.
            texts += op.kind == CanvasOp::TextOut;
            strokes += op.kind == CanvasOp::LineTo || op.kind == CanvasOp::Rectangle || op.kind == CanvasOp::FillRect;
            pages += op.kind == CanvasOp::BeginDoc || op.kind == CanvasOp::NewPage;
        }
        // A ratio of medians: 30 ms against 20 ms gives 1.5, which still meets the target of at
        // most 1.5.
        const double ratio = pdfMs / directMs;
        // The PDF canvas drawing alone, against the same libharu median.
        const double drawRatio = median(drawOnly) / directMs;
        std::printf("\nAn invoice of %d lines (%d pages, %d texts, %d lines and boxes) in %s, median of %d runs\n\n",
                    kLines, pages, texts, strokes, qPrintable(folder), kRuns);
        std::printf("%-60s %8.2f ms  %6lld bytes\n", "libharu writing the same texts and lines directly", directMs,
                    qlonglong(QFileInfo(directFile).size()));
        std::printf("%-60s %8.2f ms  %6lld bytes\n", "SaveInvoicePDF: read, drawn, its file put in place whole", pdfMs,
                    qlonglong(QFileInfo(MyPdf.FileName).size()));
        std::printf("%-60s %8.2f ms\n", "  the page drawn on the PDF canvas from a read document", median(drawOnly));
        std::printf("%-60s %8.2f ms\n", "the page drawn on the recording canvas", median(recording));
        std::printf("\n%-60s %8.2f    target at most %.1f: %s\n", "SaveInvoicePDF / libharu", ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "met" : "NOT met");
        std::printf("%-60s %8.2f\n", "PDF canvas drawing / libharu", drawRatio);
        // The time target is strict: exactly 100 ms is not met.
        std::printf("%-60s %8.2f ms target under %.0f ms: %s\n", "SaveInvoicePDF", pdfMs, kTargetMs,
                    pdfMs < kTargetMs ? "met" : "NOT met");
        // Cleared while module still lives, so the global never points at a module already
        // destroyed when the body returns.
        DataModule1 = nullptr;
    });
}
