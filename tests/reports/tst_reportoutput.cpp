// The report viewer's outputs of a sorted, sub-totalled sheet: the text file's fields (a wide amount kept whole),
// the printout on the recording canvas (page header, page break on sub-totals, a last row near the foot, the record
// counts, a wide amount widening its column), and the PDF read back with pdftotext -bbox (its file name, nothing
// past the page's right edge for the nine-column reports at the grid's default font).

#include "reports/ReportFixtures.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include "platform/print/PdfCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPass.h"

#include <QFontMetrics>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;

namespace {

ReportPrintSettings printSettings(bool pageBreaks = false)
{
    ReportPrintSettings p;
    p.companyName = QStringLiteral("Test Company");
    p.now = QDateTime(QDate(2024, 3, 8), QTime(9, 30));
    p.leftMargin = 60;
    p.topMargin = 60;
    p.pageBreakOnSubtotals = pageBreaks;
    return p;
}

// A long detail report: every description 32 characters, every column at its widest.
ReportData widestSales(int rows)
{
    QList<QStringList> records;
    for (int i = 0; i < rows; ++i)
        records << QStringList{QStringLiteral("WWWWWWWWWWWWWWWWWWW%1").arg(i % 10),
                               QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
                               QStringLiteral("2024/03/%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                               QStringLiteral("WWWWWWWWWW"),
                               QStringLiteral("WWWWWWWWWW"),
                               QStringLiteral("WWWWWWWW"),
                               QStringLiteral("99,999.999"),
                               QStringLiteral("99,999.999"),
                               QStringLiteral("9,999,999.99")};
    return salesReport(records);
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT

private slots:
    void textFile();
    void printedPage();
    void pageBreakOnSubtotals();
    void lastRowNearTheFoot();
    void wideAmountWidensItsColumn();
    void pdfFileName();
    void pdfStaysOnThePage_data();
    void pdfStaysOnThePage();
};

void TestReportOutput::textFile()
{
    ReportSheet s = sorted(salesReport({salesRow("P1", "Bolt, long enough to fill it all", "2024/03/05", "1.250",
                                                 "1.500", "12,345,678.90")}),
                           "Sales Report");
    const QStringList lines = ReportTextLines(s);
    QCOMPARE(lines.mid(0, 5),
             QStringList({"Sales Report by Product#", "Test Company", "Date: Friday, March 8, 2024, 09:30 AM",
                          "Selected records from 03/01/2024 to 03/31/2024", " "}));
    // Each cell after a blank: text padded to 12 (32 for the description), numbers right-aligned in 12.
    QCOMPARE(lines.at(6), QStringLiteral(" P1          "
                                         " Bolt, long enough to fill it all"
                                         " 2024/03/05  "
                                         " A100        "
                                         " SHORT       "
                                         " C1          "
                                         "        1.250"
                                         "        1.500"
                                         " 12,345,678.90"));
    QVERIFY(lines.at(7).endsWith(QStringLiteral(" ** Totals   "
                                                "        1.500"
                                                " 12,345,678.90")));

    QTemporaryDir dir;
    const QString path = dir.filePath("Sales Report.TXT");
    QString error;
    QVERIFY(WriteReportTextFile(path, {QStringLiteral("Caf\u00e9 Łódź €"), QStringLiteral("x")}, &error));
    QCOMPARE(readAll(path), QStringLiteral("Caf\u00e9 Łódź €\r\nx\r\n").toUtf8());
    QVERIFY(!WriteReportTextFile(dir.filePath("no/such/folder/x.TXT"), lines, &error));
    QVERIFY(!error.isEmpty());
}

void TestReportOutput::printedPage()
{
    ReportSheet s = sorted(registerReport({registerRow("A", "2024/03/05", "A1", "1.00", "0.00", "1.00"),
                                           registerRow("BB", "2024/03/06", "A2", "2.00", "0.00", "2.00")}),
                           "Invoice Register");
    RecordingCanvas canvas;
    const ReportPrintSummary summary = DrawReportPrintout(canvas, s, printSettings());
    QCOMPARE(canvas.ops(CanvasOp::BeginDoc).value(0).text, QStringLiteral("Invoice Register"));
    QCOMPARE(canvas.texts().mid(0, 5),
             QStringList({"Test Company", "Invoice Register by Customer#", "Page 1",
                          "Date: Friday, March 8, 2024, 09:30 AM", "Selected records from 03/01/2024 to 04/30/2024"}));
    // A record whose first cell has one character is not counted.
    QCOMPARE(summary.records, 1);
    QCOMPARE(canvas.texts().last(), QStringLiteral("Report Complete. 1 records printed."));
    QCOMPARE(summary.pages, 1);
    // The amounts stand right-aligned in one field: their right edges meet.
    const CanvasOp *one = canvas.findText("1.00");
    const CanvasOp *grand = canvas.findText("3.00");
    QVERIFY(one && grand);
    QCOMPARE(one->to.x(), grand->to.x());
    // The caption row and the grand total are ruled twice, each sub-total once.
    const QList<CanvasOp> lines = canvas.ops(CanvasOp::LineTo);
    QCOMPARE(lines.size(), 2 + 2 + 2);
    for (const CanvasOp &l : lines)
        QCOMPARE(l.pen.width, 3);
}

void TestReportOutput::pageBreakOnSubtotals()
{
    ReportSheet s = sorted(registerReport({registerRow("C1", "2024/03/05", "A1", "1.00", "0.00", "1.00"),
                                           registerRow("C2", "2024/03/06", "A2", "2.00", "0.00", "2.00"),
                                           registerRow("C3", "2024/03/07", "A3", "3.00", "0.00", "3.00")}),
                           "Invoice Register");
    RecordingCanvas canvas;
    const ReportPrintSummary summary = DrawReportPrintout(canvas, s, printSettings(true));
    QCOMPARE(summary.pages, 4);
    QVERIFY(canvas.texts(1).contains("C1"));
    QVERIFY(canvas.texts(1).contains("** Totals"));
    QVERIFY(!canvas.texts(1).contains("C2"));
    QVERIFY(canvas.texts(1).contains("Continued on page 2 ..."));
    QVERIFY(canvas.texts(2).contains("Page 2"));
    QVERIFY(canvas.texts(2).contains("Customer#"));
    QVERIFY(canvas.texts(2).contains("C2"));
    QVERIFY(canvas.texts(4).contains("Grand Total"));
    QCOMPARE(summary.records, 3);
}

void TestReportOutput::lastRowNearTheFoot()
{
    ReportSheet s = sorted(registerReport({registerRow("C1", "2024/03/05", "A1", "1.00", "0.00", "1.00")}),
                           "Invoice Register");
    // Header (5 lines of 20) and five rows of 23 from y 60: the last ends at 275, below the height less 200.
    RecordingCanvas canvas(2550, 470);
    const ReportPrintSummary summary = DrawReportPrintout(canvas, s, printSettings());
    QCOMPARE(summary.pages, 2);
    const QStringList last = canvas.texts(2);
    QCOMPARE(last,
             QStringList({"Test Company", "Invoice Register by Customer#", "Page 2",
                          "Date: Friday, March 8, 2024, 09:30 AM", "Selected records from 03/01/2024 to 04/30/2024",
                          "Customer#", "Invoice#", "Short Name", "Year/Mo/Dy", "Net Amount", "Tax Amount",
                          "Grand Total", "C", "Report Complete. 1 records printed."}));
}

void TestReportOutput::wideAmountWidensItsColumn()
{
    ReportSheet s = sorted(registerReport({registerRow("C1", "2024/03/05", "A1", "1,000,000,000.00", "0.00", "1.00")}),
                           "Invoice Register");
    RecordingCanvas canvas;
    DrawReportPrintout(canvas, s, printSettings());
    const CanvasOp *wide = canvas.findText("1,000,000,000.00");
    const CanvasOp *tax = canvas.findText("0.00");
    QVERIFY(wide && tax);
    // The default metric is ten units a character: the amount ends before the next column's field begins.
    QVERIFY2(wide->to.x() + 16 * 10 < tax->to.x(), qPrintable(QString::number(tax->to.x())));
    QVERIFY(canvas.findText("Grand Total"));
    QVERIFY(canvas.findText("1,000,000,000.00"));
}

void TestReportOutput::pdfFileName()
{
    ReportSheet s = sorted(salesReport({salesRow("P1", "Bolt", "2024/03/05", "1.250", "1.500", "1.88")}),
                           "Sales Report", 2);
    QCOMPARE(ReportPdfFileName(s.caption), QStringLiteral("Report-Sales Report by Date.pdf"));
    QCOMPARE(ReportPdfFileName(QStringLiteral("A/B: C")), QStringLiteral("Report-A_B_ C.pdf"));
}

void TestReportOutput::pdfStaysOnThePage_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("details") << "Sales Report";
    QTest::newRow("register") << "Invoice Register";
}

void TestReportOutput::pdfStaysOnThePage()
{
    QFETCH(QString, report);
    const bool nine = report == QLatin1String("Sales Report");
    ReportData data = nine ? widestSales(60)
                           : registerReport({registerRow("WWWWWWWW", "2024/03/05", "WWWWWWWWWW", "1,234,567,890.00",
                                                         "99,999.99", "1,234,667,889.99")});
    ReportSheet s = sorted(data, report);
    QTemporaryDir dir;
    const QString path = dir.filePath(ReportPdfFileName(s.caption));
    qvn::print::PdfCanvas pdf(path);
    pdf.setLandscape(IsLandscapeReport(report));
    ReportPdfSettings settings;
    settings.font.bold = true;
    settings.lineWidth = 2;
    settings.gridWidths = gridWidths(s);
    const ReportPdfSummary summary = DrawReportPdf(pdf, s, settings);
    QVERIFY(QFile::exists(path));
    int sum = 0;
    for (int w : settings.gridWidths)
        sum += w;
    qInfo("%s: grid %d px wide, factor %.3f, rules end at %d of %d, %d points", qPrintable(report), sum, summary.factor,
          summary.right, pdf.pageWidth(), summary.fontSize);
    QVERIFY(summary.fontSize >= 6);
    QVERIFY(summary.right <= pdf.pageWidth());
    QCOMPARE(summary.records, nine ? 60 : 1);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    // A page that reads back empty was drawn off the paper, or not at all.
    const QList<PdfWord> words = pdfWords(path);
    QVERIFY(!words.isEmpty());
    // The paper's own quarter-inch margin (18 points) stays clear on every side.
    QCOMPARE(wordsOutsideMargin(words, 17.5), QStringList());
    QCOMPARE(words.first().page.width() > words.first().page.height(), nine);
    bool complete = false;
    for (const PdfWord &w : words)
        complete = complete || w.text == QLatin1String("Complete.");
    QVERIFY(complete);
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
