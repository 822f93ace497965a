// The report viewer's outputs of a sorted, sub-totalled sheet: the text file's fields (a wide amount kept whole),
// the printout on the recording canvas (page header, page break on sub-totals, a last row near the foot, the record
// counts, a wide amount widening its column), and the PDF read back with pdftotext -bbox (its file name, nothing
// past the page's right edge for the nine-column reports at the grid's default font); the text columns of the printed
// file and of the PDF as wide as their widest texts, cut only where the report is wider than the page; and a sheet of
// a few thousand rows sorted, sub-totalled and drawn exactly as before the viewer showed its sheet through a model.

#include "reports/ReportFixtures.h"
#include "support/PrintedPages.h"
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

#include <algorithm>
#include <utility>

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

// A long detail report: every description 32 characters (or as many as told), every column at its widest.
ReportData widestSales(int rows, int description = 32)
{
    QList<QStringList> records;
    for (int i = 0; i < rows; ++i)
        records << QStringList{QStringLiteral("WWWWWWWWWWWWWWWWWWW%1").arg(i % 10),
                               QString(description, QLatin1Char('W')),
                               QStringLiteral("2024/03/%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                               QStringLiteral("WWWWWWWWWW"),
                               QStringLiteral("WWWWWWWWWW"),
                               QStringLiteral("WWWWWWWW"),
                               QStringLiteral("99,999.999"),
                               QStringLiteral("99,999.999"),
                               QStringLiteral("9,999,999.99")};
    return salesReport(records);
}

// Every call the drawing made, where and with what.
QString canvasDigest(const RecordingCanvas &canvas)
{
    QStringList lines;
    for (const CanvasOp &op : canvas.ops())
        lines << QStringLiteral("%1 %2 %3,%4 %5,%6 %7 %8 %9")
                     .arg(op.kind)
                     .arg(op.page)
                     .arg(op.from.x())
                     .arg(op.from.y())
                     .arg(op.to.x())
                     .arg(op.to.y())
                     .arg(op.font.size)
                     .arg(op.pen.width)
                     .arg(op.text);
    return digest(lines);
}

// The lines of a PDF's pages as they read back: the words of each (drawn on one baseline in one font, so their boxes
// share a middle), left to right, after one blank each.
QStringList printedLines(const QString &path)
{
    QList<PdfWord> words = pdfWords(path);
    auto line = [](const PdfWord &w) { return std::pair(w.pageIndex, qRound(w.box.center().y())); };
    std::stable_sort(words.begin(), words.end(), [&line](const PdfWord &a, const PdfWord &b) {
        return std::pair(line(a), a.box.left()) < std::pair(line(b), b.box.left());
    });
    QStringList lines;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0 && line(words.at(i - 1)) == line(words.at(i)))
            lines.last() += QLatin1Char(' ') + words.at(i).text;
        else
            lines << words.at(i).text;
    }
    return lines;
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
    void textColumnsAsWideAsTheirTexts_data();
    void textColumnsAsWideAsTheirTexts();
    void largeSheetAsBefore_data();
    void largeSheetAsBefore();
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

void TestReportOutput::textColumnsAsWideAsTheirTexts_data()
{
    QTest::addColumn<ReportData>("data");
    QTest::addColumn<bool>("printer");       // the shared printer printing to a file, else the viewer's PDF
    QTest::addColumn<QString>("gridFamily"); // the PDF's: the grid's font, whose widths its columns are laid on
    QTest::addColumn<bool>("whole");         // every text of the first record reads back whole

    // "WIDGET10" has as many characters as "Product#", which comes first, and is wider; the description has fewer
    // characters than its heading and is a little wider.
    const ReportData sameLength = salesReport(
        {salesRow("WIDGET10", "Heavy duty steel widget, 10 mm", "2026/12/15", "1.250", "2.000", "2.50")});
    // Fewer characters than the headings, and wider.
    const ReportData fewerWider = salesReport(
        {salesRow("WWWWWW", "HEAVY DUTY STEEL WIDGET, 10 MM", "2026/12/15", "1.250", "2.000", "2.50")});
    const QString arial = QStringLiteral("Arial");
    for (const bool printer : {true, false}) {
        const char *way = printer ? "printer" : "PDF";
        QTest::addRow("as long as the heading, wider, %s", way) << sameLength << printer << arial << true;
        QTest::addRow("shorter than the heading, wider, %s", way) << fewerWider << printer << arial << true;
    }
    // The grid in a font of one width for every character, which the PDF draws in Helvetica: the PDF's columns, laid
    // on the grid's widths, are narrower than its wider texts, and its font is made as much smaller as they need.
    QTest::addRow("monospaced grid, PDF")
        << salesReport({salesRow("WWWWWW", QString(29, QLatin1Char('W')), "2026/12/15", "1.250", "2.000", "2.50")})
        << false << QStringLiteral("Liberation Mono") << true;
    // Wider than the page, the descriptions of fewer characters than their heading and wider: the printout cuts its
    // texts at their columns, the PDF makes its font as much smaller as the widest text needs.
    QTest::addRow("wider than the page, printer") << widestSales(3, 29) << true << arial << false;
    QTest::addRow("wider than the page, PDF") << widestSales(3, 29) << false << arial << true;
}

// A text column as wide as its widest text as the paper measures it: where the page has room, every text reads back
// whole; where the report is wider than the page, the printout cuts; no text ever runs into the next column.
void TestReportOutput::textColumnsAsWideAsTheirTexts()
{
    QFETCH(ReportData, data);
    QFETCH(bool, printer);
    QFETCH(QString, gridFamily);
    QFETCH(bool, whole);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    const ReportSheet s = sorted(data, "Sales Report");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    printSheet(s, path, printer, gridFamily);
    QVN_VERIFY_PRINTED_PAGES(path);

    QStringList texts;
    for (int col = 0; col <= s.lastKeyColumn; ++col)
        texts << s.rows.at(1).cells.at(col).trimmed().toString();
    const QString record = texts.join(QLatin1Char(' '));
    const QStringList lines = printedLines(path);
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const QString &l) { return l.startsWith(record.left(3)); });
    QVERIFY2(found != lines.end(), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(found->startsWith(record + QLatin1Char(' ')), whole);
}

void TestReportOutput::largeSheetAsBefore_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QList<int>>("passes"); // sort columns in turn; 10 + c: sub-totals off
    // What the sheet, the text file, the printout and the PDF were before the viewer drew its grid from a model.
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printout");
    QTest::addColumn<QString>("pdf");

    QTest::newRow("register by customer") << "Invoice Register" << QList<int>{0} << "ed6785aab5afcce113c9f0edf0169c78a371ef0f" << "0ab50fd13ca3d2e8e58bcc58d40940cd58154c4f" << "718145701946461b14bc2af34ff3a47f930857b9" << "65b9dcc603d1493bfe36de3cf92b3091edb5f7fe";
    QTest::newRow("register by date, months") << "Invoice Register" << QList<int>{3} << "4b2c0984c304ba2c92b1fa12208752ea0e7e6128" << "689101fa77bec0ee33b60df1547c9ee1e7205174" << "7fea9457c256e3227e0e6251be11149efdde0a31" << "df2d9329a2a656245ac7fbd61e438a52c0aceabc";
    QTest::newRow("register by name, then back") << "Invoice Register" << QList<int>{2, 2, 0} << "5802d98bad0a9d90ae28896e7f9563fb9062f804" << "0ab50fd13ca3d2e8e58bcc58d40940cd58154c4f" << "718145701946461b14bc2af34ff3a47f930857b9" << "65b9dcc603d1493bfe36de3cf92b3091edb5f7fe";
    QTest::newRow("register by customer, then by date") << "Invoice Register" << QList<int>{0, 3} << "812c1d991d4d3ba42329c8a3812f08e41fb9690a" << "689101fa77bec0ee33b60df1547c9ee1e7205174" << "7fea9457c256e3227e0e6251be11149efdde0a31" << "df2d9329a2a656245ac7fbd61e438a52c0aceabc";
    QTest::newRow("register, sub-totals off") << "Invoice Register" << QList<int>{0, 13} << "c317e6926739b7e05e47dc3ace94d0df0e8feeef" << "6612292e03106148e14d4c9f80b4bf5aef91b4b6" << "ffddd134803ba7dd629cbfbe06f0a6a2a6129f0d" << "f8e2019cf962661862b03cbc93ef626aed1bd2e0";
    QTest::newRow("sales by product") << "Sales Report" << QList<int>{0} << "73f9ddc5d09c8537d78474caa3010e81bd609af3" << "ee3600e3c88fc9cf37ef3fc4c5c93fde4afe0308" << "2698b5587f777bffb645333d5e08998161bce20a" << "851129b976896b5ab59e2c7958dd541bab0a586f";
    QTest::newRow("sales by date, months") << "Sales Report" << QList<int>{2} << "d5ed2f9eb62185a4e6a8e4ac441b4a6701e81f7d" << "c0e2a12f7d7626038708d205c2839d86d81349cb" << "a56c15650e9ba70e6ed4de58c6e8bb700a22bab1" << "b08dabb6b5f1bebed243bb0ca1670b6ec7a87d15";
}

// A sheet of a few thousand rows passed once or more, then written as text, printed and drawn as PDF on the recording
// canvas: each the same to the last character and position as before. QVN_PRINT_SHEET_DIGESTS=1 prints what they are.
void TestReportOutput::largeSheetAsBefore()
{
    QFETCH(QString, report);
    QFETCH(QList<int>, passes);
    ReportSheet s = ReportSheet::fromData(largeReport(report, 3000), report);
    TopTenTable chart;
    for (const int pass : passes)
        QCOMPARE(RunReportPass(s, pass % 10, pass < 10, chart), ReportPassOutcome::Done);
    QVERIFY(s.rows.size() > 3000);

    RecordingCanvas printed;
    DrawReportPrintout(printed, s, printSettings(true));
    RecordingCanvas drawn(2159, 2794, 254, 254);
    ReportPdfSettings settings;
    settings.lineWidth = 2;
    for (int c = 0; c < s.columnCount; ++c)
        settings.gridWidths << WidestColumnText(s, c, [](const QString &t) { return 8 * int(t.size() + 3); });
    DrawReportPdf(drawn, s, settings);
    const QStringList found = {sheetDigest(s), digest(ReportTextLines(s)), canvasDigest(printed), canvasDigest(drawn)};
    if (qEnvironmentVariableIsSet("QVN_PRINT_SHEET_DIGESTS"))
        qInfo("%s: << \"%s\" << \"%s\" << \"%s\" << \"%s\"", QTest::currentDataTag(), qPrintable(found[0]),
              qPrintable(found[1]), qPrintable(found[2]), qPrintable(found[3]));
    QFETCH(QString, sheet);
    QFETCH(QString, text);
    QFETCH(QString, printout);
    QFETCH(QString, pdf);
    QCOMPARE(found, (QStringList{sheet, text, printout, pdf}));
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
