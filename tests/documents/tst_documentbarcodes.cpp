// Product bar codes on invoices and purchase orders, sent to PDF and printed to a PDF file: every code of 5, 12 and
// 20 characters and the number read back by zbarimg from the page rasterised at 300 dots an inch; the bars with a
// quiet zone of ten of their narrowest bars on either side clear of every ruled line; the codes left without their
// bar code named in one message once the output is done, however many pages of the run left them out; at the foot of
// a page each code read whole inside its page or named, and paper too small for the document (A7) printing nothing;
// each product's bar code in the company's type whatever the shared component was left at; and the number's bar code
// left out named as the products' are.

#include "documents/BothDocuments.h"
#include "support/Tools.h"

#include "invoicing/windows/InvoicePrinting.h"
#include "platform/barcode/BarCode.h"
#include "platform/print/PdfCanvas.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/common/BarCode1.h"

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

const QString kNumber = kDocumentNumber;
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
    void numberLeftOutNamed_data();
    void numberLeftOutNamed();

private:
    qvn::db::Database &db() { return m_docs.db(); }
    // The document numbered kNumber with one line for each code.
    void addDocument(Document document, const QStringList &codes);
    void draw(Document document, qvn::print::Canvas &canvas, PageTarget target)
    {
        m_docs.draw(document, canvas, target);
    }
    QString output(Document document, Output output, const std::optional<QPageSize> &paper = std::nullopt)
    {
        return m_docs.output(document, output, paper);
    }

    BothDocuments m_docs;
};

void TestDocumentBarCodes::init()
{
    m_docs.setUp();
    BarCodesOnInv = BarCodeInvNos = BarCodesOnPO = BarCodePONos = QStringLiteral("Y");
}

void TestDocumentBarCodes::cleanup()
{
    m_docs.tearDown();
}

void TestDocumentBarCodes::addDocument(Document document, const QStringList &codes)
{
    QList<Line> lines;
    for (const QString &code : codes)
        lines << Line{code, "1", code + " item", "1.00", "Y", "1.00"};
    m_docs.add(document, lines);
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
    const QString png = m_docs.company->dir->filePath("page");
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
    QTest::addColumn<bool>("told"); // the paper is too small for the layout: nothing is printed
    // A7, a card of 3 x 5 inches and A6: too narrow for the columns and totals, whatever room the codes would find.
    QTest::newRow("invoice printed on A7") << Document::Invoice << Output::PrintedToFile << QPageSize(QPageSize::A7) << "30" << true;
    QTest::newRow("purchase order printed on A7") << Document::PurchaseOrder << Output::PrintedToFile << QPageSize(QPageSize::A7) << "30" << true;
    QTest::newRow("invoice printed on a card of 3 x 5 in.") << Document::Invoice << Output::PrintedToFile << QPageSize(QSizeF(3, 5), QPageSize::Inch) << "30" << true;
    QTest::newRow("invoice printed on A6") << Document::Invoice << Output::PrintedToFile << QPageSize(QPageSize::A6) << "30" << true;
    // A top margin that brings the first line of each page down to the last place a line may start on it (4.7 in.
    // at 300 dots an inch on Letter, 12 cm in the PDF): each line with its bar code at the foot of its page.
    QTest::newRow("invoice printed on Letter") << Document::Invoice << Output::PrintedToFile << QPageSize(QPageSize::Letter) << "1400" << false;
    QTest::newRow("purchase order printed on Letter") << Document::PurchaseOrder << Output::PrintedToFile << QPageSize(QPageSize::Letter) << "1400" << false;
    QTest::newRow("invoice sent to PDF") << Document::Invoice << Output::SendToPdf << QPageSize(QPageSize::Letter) << "1200" << false;
    QTest::newRow("purchase order sent to PDF") << Document::PurchaseOrder << Output::SendToPdf << QPageSize(QPageSize::Letter) << "1200" << false;
}

// Where a line's bar code would not fit below it on its page, it is left out and named: each product code is read
// from the page (the paper less the quarter inch every word keeps clear) and no bar of it from that quarter inch
// above or below the page, or it is named in the one message after the output and read nowhere; so is the number,
// whose bars a page this full holds only where they move nothing under them down. Paper too small for the document's
// layout prints nothing: it is told before the output begins.
void TestDocumentBarCodes::onItsPageOrNamed()
{
    QFETCH(Document, document);
    QFETCH(Output, output);
    QFETCH(QPageSize, paper);
    QFETCH(QString, topMargin);
    QFETCH(bool, told);
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() || zbarimg.isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed");
    FormSettings.topMargin = topMargin;
    addDocument(document, kCodes);
    DialogScript script;
    script.autoOk();
    if (told) {
        QVERIFY_THROWS_EXCEPTION(PaperTooSmallError, this->output(document, output, paper));
        QVERIFY(!QFile::exists(m_docs.printedFile()));
        QVERIFY(script.messageTexts().isEmpty());
        return;
    }
    const QString pdf = this->output(document, output, paper);
    QVERIFY(script.messageTexts().size() <= 1);
    QStringList named;
    for (const QString &line : script.messageTexts().join('\n').split('\n', Qt::SkipEmptyParts)) {
        const QString product = QStringLiteral("Product Code: ");
        const QString mark = line.contains(product) ? product : QStringLiteral(" Number: ");
        QVERIFY2(line.contains(mark), qPrintable(line));
        named << line.mid(line.lastIndexOf(mark) + mark.size());
    }

    const QString dir = m_docs.company->dir->filePath("pages");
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

void TestDocumentBarCodes::numberLeftOutNamed_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<QString>("message");
    QTest::newRow("invoice") << Document::Invoice << "The bar code of this number is wider than its page, so it was left out. Invoice Number: A100";
    QTest::newRow("purchase order") << Document::PurchaseOrder << "The bar code of this number is wider than its page, so it was left out. Purchase Order Number: A100";
}

// A page of 2 inches across in fonts of 2 points: the layout fits it, the number's bar code (60 mm wider than its
// caption in a PDF) does not, and the message after the output names the number as it names product codes.
void TestDocumentBarCodes::numberLeftOutNamed()
{
    QFETCH(Document, document);
    QFETCH(QString, message);
    BarCodesOnInv = BarCodesOnPO = QStringLiteral("N");
    for (qvn::FontRecord *font : {&BodyFont, &CaptionFont, &CompanyFont, &CustomerFont, &AgingFont, &SalesMsgFont})
        font->size = 2;
    addDocument(document, {"BC005"});
    RecordingCanvas canvas(508, qvn::print::PdfCanvas::kPageHeight, 254, 254);
    DialogScript script;
    script.autoOk();
    draw(document, canvas, PageTarget::Pdf);
    QCOMPARE(script.messageTexts(), QStringList{message});
    QVERIFY(canvas.findText(kNumber));
    QVERIFY(canvas.ops(CanvasOp::FillRect).isEmpty());
}

QTEST_MAIN(TestDocumentBarCodes)
#include "tst_documentbarcodes.moc"
