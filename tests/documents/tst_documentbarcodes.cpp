// Product bar codes on invoices and purchase orders, sent to PDF and printed to a PDF file: every code of 5, 12 and
// 20 characters and the number read back by zbarimg from the page rasterised at 300 dots an inch; the bars with a
// quiet zone of ten of their narrowest bars on either side clear of every ruled line; the codes left without their
// bar code named in one message once the output is done, however many pages of the run left them out; on paper too
// small for them (A7) and at the foot of a page, each code read whole inside its page or named; and each product's
// bar code in the company's type whatever the shared component was left at.

#include "invoicing/documents/DocumentTest.h"
#include "support/Tools.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoicePage.h"
#include "invoicing/documents/InvoicePdf.h"
#include "invoicing/windows/InvoicePrinting.h"
#include "platform/barcode/BarCode.h"
#include "platform/print/PdfCanvas.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/common/BarCode1.h"
#include "shell/common/SharedPrinter.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>

using namespace qvn::test;
using qvn::barcode::BarCode;
using qvn::barcode::BarCodeType;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

namespace {

enum class Document { Invoice, PurchaseOrder };
enum class Output { SendToPdf, PrintedToFile };

const QString kNumber = QStringLiteral("A100");
// 5, 12 and 20 characters: the longest a product code holds.
const QStringList kCodes = {QStringLiteral("BC005"), QStringLiteral("BC1234567890"),
                            QStringLiteral("BCDEFGHIJ01234567890")};

QString withCheck(const QString &code)
{
    return code + qvn::barcode::CheckCharacter(BarCodeType::Code39, code);
}

// A recording canvas of the target's page: the PDF canvas's, in its units, or a Letter page at 300 dots an inch.
template <class Recording = RecordingCanvas>
std::unique_ptr<Recording> canvasFor(PageTarget target)
{
    using qvn::print::PdfCanvas;
    return target == PageTarget::Pdf ? std::make_unique<Recording>(PdfCanvas::kPageWidth, PdfCanvas::kPageHeight,
                                                                   PdfCanvas::kUnitsPerInch, PdfCanvas::kUnitsPerInch)
                                     : std::make_unique<Recording>();
}

// A canvas on which every text drawn leaves the shared bar-code component at Code 39 with another code, as the
// number's bar code leaves it: a bar code drawn after any text must not take the type or the code left over.
class Code39AfterEveryText : public RecordingCanvas {
public:
    using RecordingCanvas::RecordingCanvas;
    void textOut(int x, int y, const QString &text) override
    {
        RecordingCanvas::textOut(x, y, text);
        BarCode1.setBarCodeType(BarCodeType::Code39);
        BarCode1.setCode(kNumber);
    }
};

} // namespace

Q_DECLARE_METATYPE(Document)
Q_DECLARE_METATYPE(Output)

class TestDocumentBarCodes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyCodeScans_data();
    void everyCodeScans();
    void quietZonesClearOfTheRules_data();
    void quietZonesClearOfTheRules();
    void leftOutNamedOnceAfterTheOutput_data();
    void leftOutNamedOnceAfterTheOutput();
    void onItsPageOrNamed_data();
    void onItsPageOrNamed();
    void productCodesInTheCompanysType_data();
    void productCodesInTheCompanysType();

private:
    qvn::db::Database &db() { return m_company->db(); }
    // The document numbered kNumber with one line for each code.
    void addDocument(Document document, const QStringList &codes);
    // The document of the context drawn on the canvas.
    void draw(Document document, qvn::print::Canvas &canvas, PageTarget target);
    // The document written to a PDF file the way the output does it, printed on the paper when given; the file's path.
    QString output(Document document, Output output, const std::optional<QPageSize> &paper = std::nullopt);

    std::unique_ptr<ManagerTestCompany> m_company;
};

void TestDocumentBarCodes::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    POFormSettings.poCaption = QStringLiteral("PURCHASE ORDER");
    BarCodesOnInv = BarCodeInvNos = BarCodesOnPO = BarCodePONos = QStringLiteral("Y");
    DocPdfMode = DocBatchMode = POPdfMode = POBatchMode = false;
    MyPdf = {};
    POMyPdf = {};
    addCustomer(db(), "C1", "Acme Ltd", {{"CustAdd1", "2 High Road"}});
    addVendor(db(), "V1", "Supply Co", {{"CustAdd1", "9 Mill Lane"}});
}

void TestDocumentBarCodes::cleanup()
{
    DestroySharedPrinter();
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
    BarCodesOnInv = BarCodeInvNos = BarCodesOnPO = BarCodePONos = QStringLiteral("N");
}

void TestDocumentBarCodes::addDocument(Document document, const QStringList &codes)
{
    if (document == Document::Invoice) {
        qvn::test::addDocument(db(), kNumber, "I", "C1");
        QList<Line> lines;
        for (const QString &code : codes)
            lines << Line{code, "1", code + " item", "1.00", "Y", "1.00"};
        addLines(db(), kNumber, lines);
        SetDocumentContext(kNumber, QStringLiteral("I"), QStringLiteral("C1"));
        return;
    }
    addRecord(db(), "PORec",
              {{"IvNum", kNumber},
               {"IvTran", "O"},
               {"IvCustNo", "V1"},
               {"IvDate", "03/07/2024"},
               {"IvSortDt", "2024/03/07"},
               {"IvNet", "3.00"},
               {"IvTax", "0.00"},
               {"IvTot", "3.00"},
               {"IvPrinted", "N"},
               {"PORecDt", " "}});
    int k = 1;
    for (const QString &code : codes)
        addRecord(db(), "PODetRec",
                  {{"DtlPONum", kNumber},
                   {"DtlType", "P"},
                   {"DtlIndexLine", kNumber + QStringLiteral("%1").arg(k++, 2, 10, QLatin1Char('0'))},
                   {"DtlPCode", code},
                   {"DtlQuan", "1"},
                   {"DtlDesc2", code + " item"},
                   {"DtlUnitPr", "1.00"},
                   {"DtlTaxFlag", "N"},
                   {"DtlExtend", "1.00"}});
    SetPOContext(kNumber, QStringLiteral("V1"), QString::fromLatin1(kPOModeOrder));
}

void TestDocumentBarCodes::draw(Document document, qvn::print::Canvas &canvas, PageTarget target)
{
    if (document == Document::Invoice) {
        if (const std::optional<InvoicePageDocument> doc = LoadInvoicePage(db(), DocNumber, DocMode, AgingCustNo))
            DrawInvoicePage(canvas, *doc, target);
    } else if (const std::optional<PODocument> doc = LoadPOForDocument()) {
        DrawDocumentPage(canvas, POPageOf(*doc), target);
    }
}

QString TestDocumentBarCodes::output(Document document, Output output, const std::optional<QPageSize> &paper)
{
    const bool invoice = document == Document::Invoice;
    if (output == Output::SendToPdf) {
        if (invoice)
            SaveInvoicePDF();
        else
            PrintPOToPdf();
        return invoice ? MyPdf.FileName : POMyPdf.FileName;
    }
    const QString path = m_company->dir->filePath("printed.pdf");
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setResolution(300);
    if (paper)
        SharedPrinter()->setPageSize(*paper);
    SharedPrinter()->setOutputFileName(path);
    if (invoice)
        PrintInvoicePage();
    else
        PrintPOToPrinter();
    return path;
}

void TestDocumentBarCodes::everyCodeScans_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<Output>("output");
    QTest::newRow("invoice sent to PDF") << Document::Invoice << Output::SendToPdf;
    QTest::newRow("purchase order sent to PDF") << Document::PurchaseOrder << Output::SendToPdf;
    QTest::newRow("invoice printed to a file") << Document::Invoice << Output::PrintedToFile;
    QTest::newRow("purchase order printed to a file") << Document::PurchaseOrder << Output::PrintedToFile;
}

// What a scanner meets: the page as a picture of 300 dots an inch, every code on it read, none left out.
void TestDocumentBarCodes::everyCodeScans()
{
    QFETCH(Document, document);
    QFETCH(Output, output);
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() || zbarimg.isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed");
    addDocument(document, kCodes);
    DialogScript script;
    const QString pdf = this->output(document, output);
    QVERIFY(script.messageTexts().isEmpty());
    const QString png = m_company->dir->filePath("page");
    toolOutput("pdftoppm", {"-r", "300", "-png", "-singlefile", pdf, png});
    QProcess scan;
    scan.start(zbarimg, {"--raw", "-q", png + ".png"});
    QVERIFY(scan.waitForFinished(30000));
    QStringList read = QString::fromUtf8(scan.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    read.sort();
    QStringList expected{withCheck(kNumber)};
    for (const QString &code : kCodes)
        expected << withCheck(code);
    expected.sort();
    QCOMPARE(read, expected);
}

void TestDocumentBarCodes::quietZonesClearOfTheRules_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<int>("target");
    for (const auto &[name, document] :
         {std::pair{"invoice", Document::Invoice}, std::pair{"purchase order", Document::PurchaseOrder}}) {
        QTest::addRow("%s on paper", name) << document << int(PageTarget::Printer);
        QTest::addRow("%s in a PDF", name) << document << int(PageTarget::Pdf);
    }
}

// Each bar code (the number's, then the products' in the order of the lines) with bars a scanner reads and ten of
// its narrowest bars clear of every ruled line on either side: the columns' rules, the page box.
void TestDocumentBarCodes::quietZonesClearOfTheRules()
{
    QFETCH(Document, document);
    QFETCH(int, target);
    addDocument(document, kCodes);
    const auto canvas = canvasFor(PageTarget(target));
    DialogScript script;
    draw(document, *canvas, PageTarget(target));
    QVERIFY(script.messageTexts().isEmpty());
    QList<CanvasOp> boxes;
    for (const CanvasOp &op : canvas->ops(CanvasOp::FillRect))
        if (op.brush.color == QColor(Qt::white))
            boxes << op;
    const QStringList codes = QStringList{kNumber} + kCodes;
    QCOMPARE(boxes.size(), codes.size());
    const QList<CanvasOp> rules = canvas->ops(CanvasOp::LineTo) + canvas->ops(CanvasOp::Rectangle);
    QVERIFY(rules.size() > 6);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        BarCode code;
        code.setCode(codes.at(i));
        const QRect &box = boxes.at(i).rect;
        QVERIFY2(box.width() >= code.leastWidth(canvas->resolutionX()), qPrintable(codes.at(i)));
        const int quiet = code.quietZone(box.width());
        QVERIFY(quiet > 0);
        const QRect clear = box.adjusted(-quiet, 0, quiet, 0);
        QVERIFY(QRect(0, 0, canvas->pageWidth(), canvas->pageHeight()).contains(clear));
        for (const CanvasOp &rule : rules) {
            if (rule.page != boxes.at(i).page)
                continue;
            const int pen = std::max(1, rule.pen.width);
            // A rectangle's four sides, a line's one.
            QList<QLine> sides{QLine(rule.from, rule.to)};
            if (rule.kind == CanvasOp::Rectangle)
                sides = {QLine(rule.from.x(), rule.from.y(), rule.to.x(), rule.from.y()),
                         QLine(rule.from.x(), rule.to.y(), rule.to.x(), rule.to.y()),
                         QLine(rule.from.x(), rule.from.y(), rule.from.x(), rule.to.y()),
                         QLine(rule.to.x(), rule.from.y(), rule.to.x(), rule.to.y())};
            for (const QLine &side : sides) {
                const QRect inked =
                    QRect(side.p1(), side.p2()).normalized().adjusted(-pen / 2, -pen / 2, pen / 2, pen / 2);
                QVERIFY2(!inked.intersects(clear), qPrintable(codes.at(i)));
            }
        }
    }
}

void TestDocumentBarCodes::leftOutNamedOnceAfterTheOutput_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<Output>("output");
    QTest::addColumn<QString>("message");
    const QString invalid = "Invalid bar code type defined for this product code. Product Code: bc_1";
    const QString tooWide = "The bar code of this product code is wider than the description column, so it was left "
                            "out. Product Code: BCDEFGHIJ01234567890";
    // Printed on a page 4 inches wide, whose description column is narrower than the longest code needs.
    QTest::newRow("invoice, its packing slip and file copy printed")
        << Document::Invoice << Output::PrintedToFile << invalid + "\n" + tooWide;
    QTest::newRow("purchase order and its file copy printed")
        << Document::PurchaseOrder << Output::PrintedToFile << invalid + "\n" + tooWide;
    QTest::newRow("invoice sent to PDF") << Document::Invoice << Output::SendToPdf << invalid;
    QTest::newRow("purchase order sent to PDF") << Document::PurchaseOrder << Output::SendToPdf << invalid;
}

// A code its type cannot carry and one too wide for its column, left out of every page of the run: one message
// names each once, after the last page, and the codes that fit are drawn.
void TestDocumentBarCodes::leftOutNamedOnceAfterTheOutput()
{
    QFETCH(Document, document);
    QFETCH(Output, output);
    QFETCH(QString, message);
    addDocument(document, {"BC005", "bc_1", "BCDEFGHIJ01234567890", "BC1234567890"});
    FormSettings.packingSlip = FormSettings.fileCopy = true;
    FormSettings.invoiceCopies = POFormSettings.copies = QStringLiteral("2");
    POFormSettings.fileDuplicateCopy = true;
    QStringList drawnAtTheMessage;
    int pages = 0, barCodes = 0;
    DialogScript script;
    script.autoOk();
    DocumentPrinters printers;
    printers.page = [&] {
        RecordingCanvas narrow(1200, 3300, 300, 300);
        draw(document, narrow, PageTarget::Printer);
        ++pages;
        for (const CanvasOp &op : narrow.ops(CanvasOp::FillRect))
            barCodes += op.brush.color == QColor(Qt::white);
        drawnAtTheMessage << QString::number(script.messageTexts().size());
        return QStringLiteral("printed");
    };
    printers.pdf = [&] { return this->output(document, Output::SendToPdf); };
    printers.printerSetup = [] { return true; };
    printers.setCopies = [](int) {};
    if (output == Output::SendToPdf)
        (document == Document::Invoice ? DocPdfMode : POPdfMode) = true;
    if (document == Document::Invoice)
        DispatchPrint({kNumber, "I", "C1"}, printers, PrintCaller::PrinterChosen);
    else
        DispatchPOPrint({kNumber, "V1"}, printers, false);
    QCOMPARE(script.messageTexts(), QStringList{message});
    if (output == Output::PrintedToFile) {
        QCOMPARE(pages, document == Document::Invoice ? 3 : 2);
        QCOMPARE(drawnAtTheMessage, QStringList(pages, "0")); // none while the pages were drawn
        // The number, BC005 and BC1234567890 on every page.
        QCOMPARE(barCodes, pages * 3);
    }
    QVERIFY(script.failures().isEmpty());
}

void TestDocumentBarCodes::onItsPageOrNamed_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<Output>("output");
    QTest::addColumn<QPageSize>("paper"); // the printer's
    QTest::addColumn<QString>("topMargin");
    // A7: the lines start at the page's foot, and the longer codes need more room than the page has across.
    QTest::newRow("invoice printed on A7") << Document::Invoice << Output::PrintedToFile << QPageSize(QPageSize::A7) << "30";
    QTest::newRow("purchase order printed on A7") << Document::PurchaseOrder << Output::PrintedToFile << QPageSize(QPageSize::A7) << "30";
    // A card of 3 x 5 inches: room below the lines, but the description column runs past the page's right edge.
    QTest::newRow("invoice printed on a card of 3 x 5 in.") << Document::Invoice << Output::PrintedToFile << QPageSize(QSizeF(3, 5), QPageSize::Inch) << "30";
    // A6: room below every line, and across for all but the longest code.
    QTest::newRow("invoice printed on A6") << Document::Invoice << Output::PrintedToFile << QPageSize(QPageSize::A6) << "30";
    // Sent to PDF the page is Letter: a top margin of 16 cm brings each line to its foot.
    QTest::newRow("invoice sent to PDF") << Document::Invoice << Output::SendToPdf << QPageSize(QPageSize::Letter) << "1600";
    QTest::newRow("purchase order sent to PDF") << Document::PurchaseOrder << Output::SendToPdf << QPageSize(QPageSize::Letter) << "1600";
}

// Where a line's bar code would not fit below it on its page, it is left out and named: each product code is read
// from the page (the paper less the quarter inch every word keeps clear) and no bar of it from that quarter inch
// above or below the page, or it is named in the one message after the output and read nowhere.
void TestDocumentBarCodes::onItsPageOrNamed()
{
    QFETCH(Document, document);
    QFETCH(Output, output);
    QFETCH(QPageSize, paper);
    QFETCH(QString, topMargin);
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() || zbarimg.isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed");
    FormSettings.topMargin = topMargin;
    addDocument(document, kCodes);
    DialogScript script;
    script.autoOk();
    const QString pdf = this->output(document, output, paper);
    QVERIFY(script.messageTexts().size() <= 1);
    QStringList named;
    for (const QString &line : script.messageTexts().join('\n').split('\n', Qt::SkipEmptyParts)) {
        const QString mark = QStringLiteral("Product Code: ");
        QVERIFY2(line.contains(mark), qPrintable(line));
        named << line.mid(line.indexOf(mark) + mark.size());
    }

    const QString dir = m_company->dir->filePath("pages");
    QVERIFY(QDir().mkpath(dir));
    // Grey maps: quicker to write and read than PNG files, with nothing lost a scanner would see.
    toolOutput("pdftoppm", {"-r", "300", "-gray", pdf, dir + "/paper"});
    const QFileInfoList papers = QDir(dir).entryInfoList({"paper-*.pgm"}, QDir::Files, QDir::Name);
    QVERIFY(!papers.isEmpty());
    QStringList onPage, pastPage;
    const auto readIn = [&](const QImage &image, const QString &name, QStringList &read) {
        const QString pgm = dir + '/' + name;
        QVERIFY(image.save(pgm));
        QProcess scan;
        scan.start(zbarimg, {"--raw", "-q", pgm});
        QVERIFY(scan.waitForFinished(30000));
        read << QString::fromUtf8(scan.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    for (const QFileInfo &file : papers) {
        const QImage whole(file.filePath());
        const int quarterInch = 300 / 4;
        const QRect page = whole.rect().adjusted(quarterInch, quarterInch, -quarterInch, -quarterInch);
        readIn(whole.copy(page), "page-" + file.fileName(), onPage);
        // The quarter inch above the page and the one below it, one under the other: bars cut by the page's edge.
        QImage edges = whole.copy(0, 0, whole.width(), 2 * quarterInch);
        for (int row = 0; row < quarterInch; ++row)
            std::memcpy(edges.scanLine(quarterInch + row), whole.constScanLine(page.bottom() + 1 + row),
                        std::size_t(edges.bytesPerLine()));
        readIn(edges, "edges-" + file.fileName(), pastPage);
    }
    for (const QString &code : QStringList{kNumber} + kCodes) {
        const QString read = withCheck(code);
        QVERIFY2(!pastPage.contains(read), qPrintable(code + " drawn past its page"));
        if (named.contains(code))
            QVERIFY2(!onPage.contains(read), qPrintable(code + " named and drawn"));
        else
            QVERIFY2(onPage.contains(read), qPrintable(code + " neither read on its page nor named"));
    }
}

void TestDocumentBarCodes::productCodesInTheCompanysType_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("type"); // the company's
    QTest::addColumn<QStringList>("codes");
    // Codes Code 39 carries as well: drawn in it, they would be drawn all the same.
    QTest::newRow("invoice on paper, UPC-A") << Document::Invoice << int(PageTarget::Printer) << "U" << QStringList{"01234567890", "72527273070"};
    QTest::newRow("purchase order in a PDF, EAN-13") << Document::PurchaseOrder << int(PageTarget::Pdf) << "E" << QStringList{"400638133393", "590123412345"};
}

// Each product's bar code in the company's type, bar for bar as the type draws it, whatever the component was left
// at by what was drawn before (the number's Code 39 among them).
void TestDocumentBarCodes::productCodesInTheCompanysType()
{
    QFETCH(Document, document);
    QFETCH(int, target);
    QFETCH(QString, type);
    QFETCH(QStringList, codes);
    ::BarCodeType = type;
    addDocument(document, codes);
    const auto canvas = canvasFor<Code39AfterEveryText>(PageTarget(target));
    DialogScript script;
    draw(document, *canvas, PageTarget(target));
    QVERIFY(script.messageTexts().isEmpty());
    const QList<CanvasOp> fills = canvas->ops(CanvasOp::FillRect);
    // Each bar code is its white box and then its bars: the number's first, then the products' in the lines' order.
    QList<qsizetype> boxes;
    for (qsizetype i = 0; i < fills.size(); ++i)
        if (fills.at(i).brush.color == QColor(Qt::white))
            boxes << i;
    QCOMPARE(boxes.size(), 1 + codes.size());
    for (qsizetype k = 0; k < codes.size(); ++k) {
        const qsizetype from = boxes.at(k + 1);
        const qsizetype to = k + 2 < boxes.size() ? boxes.at(k + 2) : fills.size();
        BarCode expected;
        expected.setBarCodeType(type == "U" ? BarCodeType::UPC_A : BarCodeType::EAN_13);
        expected.setCode(codes.at(k));
        RecordingCanvas drawn(canvas->pageWidth(), canvas->pageHeight(), canvas->resolutionX(), canvas->resolutionY());
        drawn.beginDoc(QString());
        expected.paintToCanvas(drawn, fills.at(from).rect);
        const QList<CanvasOp> bars = drawn.ops(CanvasOp::FillRect);
        QCOMPARE(to - from, bars.size());
        for (qsizetype i = 0; i < bars.size(); ++i)
            QVERIFY2(fills.at(from + i).rect == bars.at(i).rect, qPrintable(codes.at(k)));
    }
}

QTEST_MAIN(TestDocumentBarCodes)
#include "tst_documentbarcodes.moc"
