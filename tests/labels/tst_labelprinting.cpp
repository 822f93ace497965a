// Label printing on the recording canvas (positions, pages, copies, the start label, rows no longer on file, the
// return address, product bar codes), the calibration ruler, the utility's address label with its POSTNET code,
// and a sheet printed to a PDF file whose words all lie on the paper.

#include "support/DataFolder.h"
#include "support/Tools.h"

#include "labels/LabelPrinting.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "shell/common/PrinterScale.h"
#include "support/PrintedPages.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using qvn::db::Database;
using qvn::db::Table;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;

namespace {

void add(Database &db, const char *table, const QList<QPair<QString, QString>> &fields)
{
    Table t(&db, QString::fromLatin1(table));
    t.open();
    t.append();
    for (const auto &f : fields)
        t.fieldByName(f.first).setAsString(f.second);
    t.post();
}

QList<LabelRow> customers(int n)
{
    QList<LabelRow> rows;
    for (int i = 1; i <= n; ++i)
        rows << LabelRow{QStringLiteral("C%1").arg(i), QString(), QString(), QString(), QStringLiteral("C")};
    return rows;
}

LabelPrintSettings sheet3x10(int start = 1, int copies = 1)
{
    LabelPrintSettings p;
    p.sheet = {150, 56, 825, 300, 10, 3, start, copies};
    p.font.size = 10; // a line 20 units high on the recording canvas
    return p;
}

// The rows printed in Arial on a letter page of a PDF file at 300 dots an inch, as the print dialog's PDF printer
// does it; the sheet is checked to fit the page first.
LabelPrintResult printToPdf(const QString &path, Database &db, const QList<LabelRow> &rows, LabelPrintSettings p)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setResolution(300);
    printer.setFullPage(true);
    qvn::print::PainterCanvas canvas(&printer);
    p.font.name = "Arial";
    if (SheetProblem(p.sheet, canvas.pageWidth(), canvas.pageHeight()))
        return {};
    return PrintLabels(canvas, db, rows, p);
}

} // namespace

class TestLabelPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void oneBasedBoxes_data();
    void oneBasedBoxes();
    void sheetProblems_data();
    void sheetProblems();
    void startLabelAndPages();
    void copiesAreConsecutive();
    void vanishedRowPrintsNothing();
    void returnAddress_data();
    void returnAddress();
    void productBarCodes();
    void barCodeWidths_data();
    void barCodeWidths();
    void barCodesOnPdfScan();
    void barCodesHeldToTheirLabels_data();
    void barCodesHeldToTheirLabels();
    void ruler();
    void postnetZip_data();
    void postnetZip();
    void addressLabel_data();
    void addressLabel();
    void sheetOnPdfStaysOnThePaper();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<qvn::test::DataFolder> m_data;
    std::unique_ptr<Database> m_db;
};

void TestLabelPrinting::initTestCase()
{
    m_data = std::make_unique<qvn::test::DataFolder>();
    m_db = std::make_unique<Database>(m_data->engine());
    m_db->open();
    for (int i = 1; i <= 30; ++i)
        add(*m_db, "Customer", {{"CustNo", QStringLiteral("C%1").arg(i)}, {"CustName", QStringLiteral("Customer %1").arg(i)}, {"CustAdd1", QStringLiteral("%1 Main Street").arg(i)}, {"CustAdd2", "Springfield IL 62701"}, {"CustShp1", "Dock 4"}});
    add(*m_db, "Vendors", {{"CustNo", "V1"}, {"CustName", "Vendor One"}, {"CustAdd1", "9 Mill Road"}});
    add(*m_db, "Products", {{"ProdCode", "ABC-1"}, {"ProdDesc", "blue widget"}, {"ProdSell", "5.00"}, {"PLoc", "A1"}});
    add(*m_db, "Products", {{"ProdCode", "abc_1"}, {"ProdDesc", "bad code"}, {"ProdSell", "1.00"}});
    for (const char *code : {"PROD5", "PRODUCT-0012", "PRODUCTCODE-TOO-LONG"})
        add(*m_db, "Products", {{"ProdCode", code}, {"ProdDesc", "scanned"}, {"ProdSell", "2.00"}});
}

void TestLabelPrinting::oneBasedBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("value");
    QTest::newRow("blank") << "  " << 1;
    QTest::newRow("leading zero") << "05" << 1;
    QTest::newRow("plain") << " 7" << 7;
}

void TestLabelPrinting::oneBasedBoxes()
{
    QFETCH(QString, box);
    QFETCH(int, value);
    QCOMPARE(OneBasedBox(box), value);
}

void TestLabelPrinting::sheetProblems_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("refused");
    QTest::newRow("start 30 of 3 x 10") << 30 << 56 << false;
    QTest::newRow("start 31 of 3 x 10") << 31 << 56 << true;
    QTest::newRow("sheet past the page's right edge") << 1 << 100 << true;
}

void TestLabelPrinting::sheetProblems()
{
    QFETCH(int, start);
    QFETCH(int, left);
    QFETCH(bool, refused);
    LabelSheet s = sheet3x10(start).sheet;
    s.left = left;
    QCOMPARE(SheetProblem(s, 2550, 3300).has_value(), refused);
    QCOMPARE(ReadLabelSheet({"150", "56", "3", "10", "825", "", "1", "1"}), std::nullopt);
}

void TestLabelPrinting::startLabelAndPages()
{
    RecordingCanvas c;
    const LabelPrintResult r = PrintLabels(c, *m_db, customers(30), sheet3x10(5));
    QCOMPARE(r.printed, 30);
    const CanvasOp *first = c.findText("Customer 1");
    QCOMPARE(first->to, QPoint(56 + 825, 150 + 300)); // row 2, column 2
    QCOMPARE(c.ops(CanvasOp::NewPage).size(), 1);
    const CanvasOp *second = c.findText("Customer 27"); // 26 fit from position 5
    QCOMPARE(second->page, 2);
    QCOMPARE(second->to, QPoint(56, 150));
    QCOMPARE(c.findText("Springfield IL 62701")->to.y(), 150 + 300 + 2 * 20);
    QCOMPARE(r.statusText(), QStringLiteral("Complete. 30 label(s) sent to printer."));
}

void TestLabelPrinting::copiesAreConsecutive()
{
    RecordingCanvas c;
    QCOMPARE(PrintLabels(c, *m_db, customers(2), sheet3x10(1, 3)).printed, 6);
    QStringList names;
    for (const CanvasOp &op : c.ops(CanvasOp::TextOut))
        if (op.text.startsWith("Customer"))
            names << op.text;
    QCOMPARE(names, (QStringList{"Customer 1", "Customer 1", "Customer 1", "Customer 2", "Customer 2", "Customer 2"}));
    QCOMPARE(c.ops(CanvasOp::NewPage).size(), 0);
}

void TestLabelPrinting::vanishedRowPrintsNothing()
{
    RecordingCanvas c;
    QList<LabelRow> rows = customers(1);
    rows << LabelRow{"GONE", "Old Name", "", "", "C"} << LabelRow{"V1", "", "", "", "V"};
    const LabelPrintResult r = PrintLabels(c, *m_db, rows, sheet3x10());
    QCOMPARE(r.printed, 2);
    QCOMPARE(r.leftOut, QStringList{"C GONE"});
    QVERIFY(!c.findText("Old Name"));
    QCOMPARE(c.findText("Vendor One")->to, QPoint(56 + 825, 150)); // the next position, no gap
    QCOMPARE(r.statusText(),
             QStringLiteral("Complete. 2 label(s) sent to printer. Left out (no longer on file): C GONE."));
}

void TestLabelPrinting::returnAddress_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("shipping");
    QTest::addColumn<QPoint>("name");
    QTest::addColumn<QString>("line1");
    QTest::newRow("without return address") << false << false << QPoint(56, 150) << "1 Main Street";
    QTest::newRow("with return address and caption") << true << false << QPoint(56 + 4 * 10, 150 + 6 * 20) << "1 Main Street";
    QTest::newRow("shipping lines") << false << true << QPoint(56, 150) << "Dock 4";
}

void TestLabelPrinting::returnAddress()
{
    QFETCH(bool, on);
    QFETCH(bool, shipping);
    QFETCH(QPoint, name);
    QFETCH(QString, line1);
    LabelPrintSettings p = sheet3x10();
    p.returnAddress = on;
    p.useShipping = shipping;
    p.printLine = true;
    p.lineWidth = 2;
    p.caption = " TO: ";
    p.companyName = "My Company";
    p.companyAddress = {"1 Road", "Town", "", ""};
    p.bitmapPath = m_dir.filePath("missing.bmp");
    RecordingCanvas c;
    PrintLabels(c, *m_db, customers(1), p);
    QCOMPARE(c.findText("Customer 1")->to, name);
    QCOMPARE(c.findText(line1)->to, name + QPoint(0, 20));
    QCOMPARE(bool(c.findText("My Company")), on);
    QCOMPARE(bool(c.findText("TO:")), on);
    const QList<CanvasOp> lines = c.ops(CanvasOp::LineTo);
    QCOMPARE(lines.size(), on ? 1 : 0);
    if (on) {
        QCOMPARE(lines[0].from, QPoint(31, 150 + 5 * 20 + 20));
        QCOMPARE(lines[0].to, QPoint(56 + 82 * 8, 150 + 5 * 20 + 20));
        QCOMPARE(lines[0].pen.width, 2);
    }
}

void TestLabelPrinting::productBarCodes()
{
    LabelPrintSettings p = sheet3x10();
    p.barCodes = true;
    p.returnAddress = true; // products never get one
    p.companyName = "My Company";
    RecordingCanvas c;
    const QList<LabelRow> rows{{"ABC-1", "", "", "", "P"}, {"abc_1", "", "", "", "P"}, {"C1", "", "", "", "C"}};
    const LabelPrintResult result = PrintLabels(c, *m_db, rows, p);
    QCOMPARE(result.printed, 3);
    QCOMPARE(result.barCodesText(), "These product labels were printed without their bar code:\nabc_1: \"_\" is not a "
                                    "character of Code 39 (digits, upper-case letters, space and -.$/+%).");
    QCOMPARE(c.findText("BLUE WIDGET")->to, QPoint(56, 170));
    QVERIFY(c.findText("5.00   A1"));
    const QList<CanvasOp> fills = c.ops(CanvasOp::FillRect);
    QVERIFY(!fills.isEmpty());
    QCOMPARE(fills[0].rect.topLeft(), QPoint(56 + 23, 150 + 60)); // a quiet zone in from the label's edge
    for (const CanvasOp &op : fills)
        QVERIFY(op.rect.right() < 56 + 825); // the rejected code drew nothing on the second label
    QVERIFY(c.findText("BAD CODE"));
    QCOMPARE(c.texts().count("My Company"), 1); // the customer's label only
    QVERIFY(PrinterScaleX > 0);
}

void TestLabelPrinting::barCodeWidths_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("labelWidth");
    // At 300 dots an inch, bars of 7.5 mil: 13 narrow bars a character; the quiet zone on either side is 10 of them,
    // 23 dots.
    QTest::addColumn<int>("leastWidth");
    QTest::newRow("5 characters") << "PROD5" << 825 << 232;
    QTest::newRow("12 characters") << "PRODUCT-0012" << 825 << 437;
    QTest::newRow("20 characters") << "PRODUCTCODE-TOO-LONG" << 825 << 671;
    QTest::newRow("20 characters on a label 2 inches wide") << "PRODUCTCODE-TOO-LONG" << 600 << 0;
}

// A bar code starts under the product's lines a quiet zone in from the label's edge, as wide as "XXXXXXXX" or as its
// code needs for bars a scanner reads; one that then does not fit its label with both quiet zones is left out and
// named.
void TestLabelPrinting::barCodeWidths()
{
    QFETCH(QString, code);
    QFETCH(int, labelWidth);
    QFETCH(int, leastWidth);
    LabelPrintSettings p = sheet3x10();
    p.sheet.width = labelWidth;
    p.barCodes = true;
    RecordingCanvas c;
    const LabelPrintResult result = PrintLabels(c, *m_db, {{code, "", "", "", "P"}}, p);
    QCOMPARE(result.printed, 1);
    QVERIFY(c.findText("SCANNED"));
    const QList<CanvasOp> fills = c.ops(CanvasOp::FillRect);
    if (leastWidth == 0) {
        QVERIFY(fills.isEmpty());
        QCOMPARE(result.barCodesLeftOut,
                 QStringList{code + ": its bar code needs 2.39 in. (bars a scanner reads and "
                                    "the clear space on either side), and the label is 2.00 in. wide"});
        return;
    }
    QVERIFY(result.barCodesLeftOut.isEmpty());
    QCOMPARE(fills.first().rect.topLeft(), QPoint(56 + 23, 150 + 60));
    QCOMPARE(fills.first().rect.width(), std::max(leastWidth, c.textWidth("XXXXXXXX")));
    QVERIFY(fills.first().rect.right() + 23 < 56 + labelWidth);
}

// Product labels printed to a PDF file scan at 300 dots an inch, the longest code a product has among them.
void TestLabelPrinting::barCodesOnPdfScan()
{
    const QString path = m_dir.filePath("barcodes.pdf");
    LabelPrintSettings p = sheet3x10();
    p.barCodes = true;
    const QList<LabelRow> rows{
        {"PROD5", "", "", "", "P"}, {"PRODUCT-0012", "", "", "", "P"}, {"PRODUCTCODE-TOO-LONG", "", "", "", "P"}};
    const LabelPrintResult result = printToPdf(path, *m_db, rows, p);
    QCOMPARE(result.printed, 3);
    QVERIFY(result.barCodesLeftOut.isEmpty());
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() || zbarimg.isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed");
    const QString png = m_dir.filePath("barcodes");
    qvn::test::toolOutput("pdftoppm", {"-r", "300", "-png", "-singlefile", path, png});
    QProcess scan;
    scan.start(zbarimg, {"--raw", "-q", png + ".png"});
    QVERIFY(scan.waitForFinished(30000));
    QStringList read = QString::fromUtf8(scan.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    read.sort();
    QStringList expected;
    for (const QString code : {"PROD5", "PRODUCT-0012", "PRODUCTCODE-TOO-LONG"})
        expected << code + qvn::barcode::CheckCharacter(qvn::barcode::BarCodeType::Code39, code);
    expected.sort();
    QCOMPARE(read, expected);
}

void TestLabelPrinting::barCodesHeldToTheirLabels_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height"); // from one row of labels to the next, at 300 dots an inch
    QTest::addColumn<int>("rows");   // the last row ending at the Letter page's foot
    QTest::addColumn<bool>("drawn");
    QTest::newRow("labels 0.4 in. high") << 180 << 120 << 26 << false;
    QTest::newRow("labels 1 in. high") << 300 << 300 << 10 << true;
}

// A full sheet of product labels in the wizard's font, measured as printed: each bar code lies inside its own label,
// never over the next row's lines nor past the paper's foot under the last row, or it is left out and named.
void TestLabelPrinting::barCodesHeldToTheirLabels()
{
    QFETCH(int, top);
    QFETCH(int, height);
    QFETCH(int, rows);
    QFETCH(bool, drawn);
    LabelPrintSettings p;
    p.sheet = {top, 56, 825, height, rows, 3, 1, rows * 3};
    p.font = {"Arial", 8};
    p.barCodes = true;
    RecordingCanvas c;
    qvn::test::measureAsPrinted(c);
    const LabelPrintResult result = PrintLabels(c, *m_db, {{"PROD5", "", "", "", "P"}}, p);
    QCOMPARE(result.printed, rows * 3);
    QCOMPARE(c.ops(CanvasOp::NewPage).size(), 0);
    QCOMPARE(c.texts().count("SCANNED"), rows * 3);
    const QList<CanvasOp> fills = c.ops(CanvasOp::FillRect);
    if (!drawn) {
        QVERIFY(fills.isEmpty());
        QCOMPARE(result.barCodesLeftOut.size(), 1);
        const QString named = result.barCodesLeftOut.first();
        QVERIFY2(named.startsWith("PROD5: its lines and bar code need ") &&
                     named.endsWith(" in. down, and the label is 0.40 in. high"),
                 qPrintable(named));
        return;
    }
    QVERIFY(result.barCodesLeftOut.isEmpty());
    QList<QRect> labels;
    for (const CanvasOp &op : fills) {
        const int row = (op.rect.top() - top) / height, column = (op.rect.left() - 56) / 825;
        const QRect label(56 + column * 825, top + row * height, 825, height);
        QVERIFY2(label.contains(op.rect), qPrintable(QStringLiteral("row %1, column %2").arg(row).arg(column)));
        if (!labels.contains(label))
            labels << label;
    }
    QCOMPARE(labels.size(), rows * 3);
    QCOMPARE(labels.last().bottom(), c.pageHeight() - 1);
}

void TestLabelPrinting::ruler()
{
    RecordingCanvas c(2550, 3300, 300, 300);
    DrawCalibrationRuler(c);
    const QList<CanvasOp> lines = c.ops(CanvasOp::LineTo);
    QCOMPARE(lines.size(), 31 + 51); // the horizontal marks past 2550 are left out
    QCOMPARE(lines[8].from, QPoint(50, 400));
    QCOMPARE(lines[8].pen.width, 4);
    QCOMPARE(lines[1].pen.width, 2);
    QVERIFY(c.findText("400"));
    QVERIFY(c.findTextContaining("printing around 318 DPI"));
    for (const CanvasOp &op : c.ops(CanvasOp::TextOut))
        QVERIFY2(op.to.x() >= 0 && op.to.y() >= 0 && op.to.x() + c.textWidth(op.text) <= 2550, qPrintable(op.text));
}

void TestLabelPrinting::postnetZip_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("zip");
    QTest::newRow("ZIP") << QStringList{"Acme", "Springfield IL 62701", ""} << "62701";
    QTest::newRow("ZIP+4") << QStringList{"Acme", "Springfield IL 62701-1234"} << "627011234";
    QTest::newRow("last of the line") << QStringList{"12345 Road 54321"} << "54321";
    QTest::newRow("none") << QStringList{"Acme", "London"} << "";
    QTest::newRow("six digits are none") << QStringList{"Code 123456"} << "";
}

void TestLabelPrinting::postnetZip()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, zip);
    QCOMPARE(PostnetZip(lines), zip);
}

void TestLabelPrinting::addressLabel_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QSize>("label"); // the default label's width and height at 300 dots an inch, 1050 x 337
    QTest::addColumn<int>("bars");    // 0 none, -1 above the text, 1 below
    QTest::addColumn<QString>("leftOut");
    const QSize label(1050, 337);
    QTest::newRow("above") << int(PostnetPlace::Above) << "IL 62701" << label << -1 << "";
    QTest::newRow("below") << int(PostnetPlace::Below) << "IL 62701" << label << 1 << "";
    QTest::newRow("none chosen") << int(PostnetPlace::None) << "IL 62701" << label << 0 << "";
    QTest::newRow("no ZIP") << int(PostnetPlace::Below) << "London" << label << 0 << "";
    // The lines end 77 down, the bars would stand from 87 to 124: the label's foot at 116.
    QTest::newRow("below, past the label's foot") << int(PostnetPlace::Below) << "IL 62701" << QSize(1050, 80) << 0 << "The POSTNET bar code of ZIP 62701 was left out: it would run past the foot of the label.";
    QTest::newRow("a label too narrow for its clear space") << int(PostnetPlace::Above) << "IL 62701" << QSize(500, 337) << 0 << "The POSTNET bar code of ZIP 62701 was left out: it needs 1.92 in. (its bars and the clear space on either side), and the label is 1.67 in. wide.";
}

// The POSTNET code above or below the address, its bars and the clear space on either side inside the label (the one
// fit test of every bar code), or left out, the label printed without it and why told.
void TestLabelPrinting::addressLabel()
{
    QFETCH(int, place);
    QFETCH(QString, last);
    QFETCH(QSize, label);
    QFETCH(int, bars);
    QFETCH(QString, leftOut);
    RecordingCanvas c;
    LabelSheet s = DefaultAddressLabel(300, 300);
    QCOMPARE(s.width, 1050);
    s.width = label.width();
    s.height = label.height();
    qvn::print::CanvasFont f;
    f.size = 10;
    QCOMPARE(DrawAddressLabel(c, {"Acme", last}, PostnetPlace(place), s, f), leftOut);
    const QList<CanvasOp> fills = c.ops(CanvasOp::FillRect);
    QCOMPARE(fills.isEmpty(), bars == 0);
    QVERIFY(c.findText(last));
    const int nameY = c.findText("Acme")->to.y();
    if (bars < 0)
        QVERIFY(fills[0].rect.bottom() < nameY);
    if (bars > 0)
        QVERIFY(fills[0].rect.top() > c.findText(last)->to.y());
    if (bars != 0) {
        qvn::barcode::BarCode postnet;
        postnet.setBarCodeType(qvn::barcode::BarCodeType::PostNet);
        postnet.setCode(PostnetZip({last}));
        const int quiet = postnet.quietZone(fills[0].rect.width());
        QVERIFY(quiet >= 300 / 8); // the clear space the post asks for on either side
        QVERIFY(QRect(s.left, s.top, s.width, s.height).contains(fills[0].rect.adjusted(-quiet, 0, quiet, 0)));
    }
}

void TestLabelPrinting::sheetOnPdfStaysOnThePaper()
{
    const QString path = m_dir.filePath("labels.pdf");
    LabelPrintSettings p = sheet3x10();
    p.returnAddress = false;
    QCOMPARE(printToPdf(path, *m_db, customers(30), p).printed, 30);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    // A sheet with no word on it is what this test is here to catch.
    const QList<qvn::test::PdfWord> words = qvn::test::pdfWords(path);
    QVERIFY(!words.isEmpty());
    int names = 0;
    for (const qvn::test::PdfWord &w : words) {
        QVERIFY2(w.box.left() >= 0 && w.box.top() >= 0 && w.box.right() <= 612 && w.box.bottom() <= 792,
                 qPrintable(w.text));
        names += w.text == QLatin1String("Customer");
    }
    QCOMPARE(names, 30);
}

QTEST_MAIN(TestLabelPrinting)
#include "tst_labelprinting.moc"
