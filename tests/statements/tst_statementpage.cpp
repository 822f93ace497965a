// The statement renderers on the recording canvas (every invoice's row whole and in order, continuation pages,
// letterhead, the sales-message block and the notes, currency symbols, a shading spacing of 0, the too-big-font
// message), the statement PDF read back with poppler's tools (properties, texts, every word inside the paper and its
// margins, a name holding "/"), and the plain-text statement as golden text.

#include "invoicing/documents/DocumentTest.h"
#include "support/PrintedPages.h"
#include "support/Tools.h"

#include "platform/print/PdfCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "statements/Statement.h"
#include "statements/StatementPage.h"

#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

namespace {

// A fixed day keeps the printed statement date and the golden text stable.
const QDate kToday(2024, 3, 20);

// A statement of n documents as LoadStatement leaves it.
void setSheet(int n, const QString &name = QStringLiteral("Ann Able"))
{
    StmtSheet = {};
    StmtSheet.labels = {name, "1 Elm Street", "Springfield", "", ""};
    StmtSheet.custNo = QStringLiteral("C1");
    StmtSheet.grid.append(
        {"Year/Mo/Dy", "Invoice#", "Reference/Comment", "Total Amount", "Paid Amount", "Balance Due", "C"});
    for (int k = 0; k < n; ++k)
        StmtSheet.grid.append({QStringLiteral("2024/03/%1").arg(k % 28 + 1, 2, 10, QLatin1Char('0')),
                               QStringLiteral("A%1").arg(k + 1), "Invoice", "1,100.00", "100.00", "1,000.00", "I"});
    StmtSheet.grid.append({"", "", "*** Account Totals:", "1,100.00", "100.00", "1,000.00", ""});
    StmtAging1 = QStringLiteral("1,000.00");
    StmtAging2 = StmtAging3 = StmtAging4 = QStringLiteral("0.00");
    StmtCustNotes.clear();
    // Flag "N" leaves the sales messages in place of the notes.
    StmtNotesFlag = QStringLiteral("N");
}

void setStatementSettings()
{
    SetDocumentSettings();
    FormSettings.boxAroundStatements = true;
    FormSettings.statementCaption = QStringLiteral("STATEMENT");
    FormSettings.statementNote = QStringLiteral("Please pay within 30 days");
    CompanyAddr3 = QStringLiteral("IL 62701");
    CompanyAddr4 = QStringLiteral("USA");
}

bool poppler()
{
    // The PDF checks need both tools on the path; either one missing counts as none.
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

QString infoValue(const QString &info, const QString &key)
{
    // MultilineOption anchors the pattern at each line, so "Key:" matches at the start of any line
    // of pdfinfo's output; a missing key gives an empty string, and key goes into the pattern
    // unescaped.
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

} // namespace

class TestStatementPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyInvoiceRowPrinted_data();
    void everyInvoiceRowPrinted();
    void continuationPages();
    void textClearOfTheBoxLine_data();
    void textClearOfTheBoxLine();
    void letterhead();
    void salesBlockLeftOutLow();
    void notesInPlaceOfSalesMessages();
    void currencyOnTotalsOnly();
    void shadingSpacing_data();
    void shadingSpacing();
    void fontTooBig();
    void pdfReadBack();
    void printedPages_data();
    void printedPages();
    void pdfNameWithSlash();
    void text_data();
    void text();

private:
    std::unique_ptr<ManagerTestCompany> m_company;
};

void TestStatementPage::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    setStatementSettings();
    setSheet(3);
}

void TestStatementPage::cleanup()
{
    m_company.reset();
}

void TestStatementPage::everyInvoiceRowPrinted_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("dpi"); // of a letter page: a printer's dots, the PDF's tenths of a millimetre
    QTest::newRow("printer") << int(StatementTarget::Printer) << 300;
    QTest::newRow("PDF") << int(StatementTarget::Pdf) << 254;
}

void TestStatementPage::everyInvoiceRowPrinted()
{
    QFETCH(int, target);
    QFETCH(int, dpi);
    setSheet(0);
    const QList<StatementRow> invoices = {
        {"2024/01/05", "A101", "Seed order", "250.00", "250.00", "0.00", "I"},
        {"2024/02/11", "A117", "Garden tools", "1,024.50", "24.50", "1,000.00", "I"},
        {"2024/03/02", "A123", "Finance charge", "15.00", "0.00", "15.00", "F"},
        {"2024/03/18", "A130", "Fence posts", "480.00", "80.00", "400.00", "I"},
    };
    const QStringList dates = {"Jan 05, 2024", "Feb 11, 2024", "Mar 02, 2024", "Mar 18, 2024"};
    for (const StatementRow &r : invoices)
        StmtSheet.grid.insert(StmtSheet.grid.size() - 1, r);
    // The page is 8.5 by 11 inches at the given resolution: 2550 by 3300 at 300 dots, 2159 by 2794
    // at 254.
    RecordingCanvas canvas(dpi * 17 / 2, dpi * 11, dpi, dpi);
    // setSheet(0) leaves only the header and totals rows, and the four invoices were inserted just
    // ahead of the totals.
    DrawStatementPage(canvas, StatementTarget(target), kToday);
    int above = -1;
    for (qsizetype k = 0; k < invoices.size(); ++k) {
        const StatementRow &r = invoices.at(k);
        const CanvasOp *number = canvas.findText(r[1]);
        QVERIFY2(number, qPrintable(r[1]));
        QStringList line;
        // Gathers every text drawn on the invoice number's baseline, in drawing order, so the row
        // must show its seven cells left to right with nothing else on that line, and the date
        // reformatted from year/month/day to "Mon dd, yyyy".
        for (const CanvasOp &op : canvas.ops(CanvasOp::TextOut))
            if (op.to.y() == number->to.y())
                line << op.text;
        QCOMPARE(line, (QStringList{dates.at(k), r[1], r[2], r[3], r[4], r[5], r[6]}));
        // Strictly rising baselines mean the rows come down the page in sheet order.
        QVERIFY2(number->to.y() > above, qPrintable(r[1]));
        above = number->to.y();
    }
}

void TestStatementPage::continuationPages()
{
    setSheet(200);
    // With the company address left off, page 1 must lack the company name, yet each continuation
    // page is expected to carry the name, address, page number and column headings, but not the
    // phone.
    FormSettings.dontPrintCompanyAddress = QStringLiteral("Y");
    RecordingCanvas canvas;
    DrawStatementPage(canvas, StatementTarget::Printer, kToday);
    // Pages are counted as one more than the NewPage operations.
    const int pages = canvas.ops(CanvasOp::NewPage).size() + 1;
    QVERIFY(pages >= 2);
    QVERIFY(canvas.texts(1).contains(QStringLiteral("Continued on page 2 ...")));
    QVERIFY(!canvas.texts(1).contains(CompanyName));
    const QStringList second = canvas.texts(2);
    for (const QString &t : {CompanyName, CompanyAddr1, CompanyAddr4, QStringLiteral("Page Number: 2"),
                             QStringLiteral("Invoice#"), QStringLiteral("Balance Due")})
        QVERIFY2(second.contains(t), qPrintable(t));
    QVERIFY(!second.contains(CompanyPhone));
    for (int p = 1; p < pages; ++p) {
        // The account status and totals are expected on the last page only.
        QVERIFY(!canvas.texts(p).contains(QStringLiteral("Account Status:")));
        QVERIFY(!canvas.texts(p).contains(QStringLiteral("*** Account Totals:")));
    }
    QVERIFY(canvas.texts(pages).contains(QStringLiteral("Account Status:")));
    QVERIFY(canvas.texts(pages).contains(QStringLiteral("*** Account Totals:")));
    // Every text and line stays on the paper.
    for (const CanvasOp &op : canvas.ops()) {
        if (op.kind == CanvasOp::TextOut) {
            // Each text must start on the page and end 20 units short of the right edge, and its
            // baseline plus one 20-unit line must stay 20 above the bottom.
            QVERIFY2(op.to.x() >= 0 && op.to.x() + canvas.textWidth(op.text) <= canvas.pageWidth() - 20,
                     qPrintable(op.text));
            QVERIFY2(op.to.y() >= 0 && op.to.y() + 20 <= canvas.pageHeight() - 20, qPrintable(op.text));
        }
    }
}

void TestStatementPage::textClearOfTheBoxLine_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("leftMargin");
    QTest::addColumn<bool>("box"); // else the shading and the rules alone frame the text
    QTest::newRow("printer, the shipped margin 0") << int(StatementTarget::Printer) << "0" << true;
    QTest::newRow("PDF, the shipped margin 0") << int(StatementTarget::Pdf) << "0" << true;
    QTest::newRow("PDF, margin 2") << int(StatementTarget::Pdf) << "2" << true;
    QTest::newRow("PDF, margin 50") << int(StatementTarget::Pdf) << "50" << true;
    QTest::newRow("printer, no box") << int(StatementTarget::Printer) << "0" << false;
    QTest::newRow("PDF, no box") << int(StatementTarget::Pdf) << "0" << false;
}

void TestStatementPage::textClearOfTheBoxLine()
{
    QFETCH(int, target);
    QFETCH(QString, leftMargin);
    QFETCH(bool, box);
    FormSettings.leftMargin = leftMargin;
    FormSettings.boxAroundStatements = box;
    // Shading is switched on only when the box is off, so the no-box rows check text against the
    // shading and rules alone.
    FormSettings.useShading = !box;
    setSheet(60);
    const bool pdf = target == int(StatementTarget::Pdf);
    // The PDF rows use a canvas of 254 units per inch, tenths of a millimetre; the printer rows
    // use the canvas default.
    RecordingCanvas canvas = pdf ? RecordingCanvas(2031, 2666, 254, 254) : RecordingCanvas();
    measureAsPrinted(canvas);
    DrawStatementPage(canvas, StatementTarget(target), kToday);
    const QStringList touching = textsOnFrameLines(canvas);
    QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QLatin1Char('\n'))));
    // The box's left line stands 20 units in; every text starts at least a millimetre right of it, and at the
    // left margin when that is further in.
    const int millimetre = pdf ? 10 : qRound(canvas.resolutionX() / 25.4);
    const int left = std::max(20 + millimetre, leftMargin.toInt());
    int texts = 0;
    for (const CanvasOp &op : canvas.ops()) {
        if (op.kind != CanvasOp::TextOut || op.text.trimmed().isEmpty())
            continue;
        ++texts;
        QVERIFY2(op.to.x() >= left, qPrintable(QStringLiteral("%1 at %2").arg(op.text).arg(op.to.x())));
        QVERIFY2(op.to.x() + canvas.textWidth(op.text) <= canvas.pageWidth() - 20, qPrintable(op.text));
    }
    // More than 60 texts shows that the 60 rows were drawn and checked, not skipped.
    QVERIFY(texts > 60);
}

void TestStatementPage::letterhead()
{
    FormSettings.letterheadStyle = true;
    RecordingCanvas canvas;
    DrawStatementPage(canvas, StatementTarget::Printer, kToday);
    // In letterhead style neither the caption nor the company name is drawn.
    QVERIFY(!canvas.findText(QStringLiteral("STATEMENT")));
    QVERIFY(!canvas.findText(CompanyName));
    const CanvasOp *page = canvas.findText(QStringLiteral("Page Number: 1"));
    const CanvasOp *name = canvas.findText(QStringLiteral("Ann Able"));
    QVERIFY(page && name);
    const int lh = 20; // the recording canvas: twice the body font's 10 points
    // Eleven lines of 20 below the 30-unit top put the page number at 250, and the customer name
    // shares that line.
    QCOMPARE(page->to.y(), 30 + 11 * lh);
    QCOMPARE(name->to.y(), page->to.y());
}

void TestStatementPage::salesBlockLeftOutLow()
{
    // 3300 high, lines of 20: page 1 holds 135 rows; 127 more bring the totals into the lowest 7 lines plus 100
    // units of page 2, 126 more do not.
    for (const auto &[rows, shown] : {std::pair{3, true}, std::pair{135 + 126, true}, std::pair{135 + 127, false}}) {
        setSheet(rows);
        RecordingCanvas canvas;
        DrawStatementPage(canvas, StatementTarget::Printer, kToday);
        // The presence of the sales block is judged by its first message alone.
        QCOMPARE(bool(canvas.findText(SalesMsg1)), shown);
    }
}

void TestStatementPage::notesInPlaceOfSalesMessages()
{
    StmtNotesFlag = QStringLiteral("Y");
    StmtCustNotes = QStringLiteral("Deliver to the back door on weekdays only, between nine and five, and ring twice "
                                   "before you leave the parcel.");
    RecordingCanvas canvas;
    DrawStatementPage(canvas, StatementTarget::Printer, kToday);
    const int H = canvas.pageHeight(), lh = 20;
    QStringList block;
    // Reads the four lines of the block, at H-240 through H-180, keeping the last text drawn on
    // each; the note is expected to wrap into the first two, with the other two left blank.
    for (int i = 1; i <= 4; ++i) {
        QString at;
        for (const CanvasOp &op : canvas.ops(CanvasOp::TextOut))
            if (op.to.y() == H - (8 - i) * lh - 100)
                at = op.text;
        block << at;
    }
    QVERIFY(!block[0].isEmpty());
    QVERIFY(!block[1].isEmpty());
    QCOMPARE(block[2], QString());
    QCOMPARE(block[3], QString());
    QVERIFY(!canvas.findText(SalesMsg1));
}

void TestStatementPage::currencyOnTotalsOnly()
{
    RecordingCanvas canvas;
    DrawStatementPage(canvas, StatementTarget::Printer, kToday);
    // The rows show amounts without a symbol; of all the texts, exactly three carry a dollar sign,
    // among them the two checked here.
    QVERIFY(canvas.findText(QStringLiteral("1,000.00")));
    QVERIFY(canvas.findText(QStringLiteral("$1,000.00")));
    QVERIFY(canvas.findText(QStringLiteral("$100.00")));
    QCOMPARE(canvas.texts().filter(QStringLiteral("$")).size(), 3);
    // The row date is shown in short form and the statement date spelled out in full.
    QVERIFY(canvas.findText(QStringLiteral("Mar 01, 2024")));
    QVERIFY(canvas.findText(QStringLiteral("Statement Date: March 20, 2024")));
}

void TestStatementPage::shadingSpacing_data()
{
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<int>("step");
    QTest::newRow("0 taken as 8") << "0" << 8;
    // An empty setting is treated like 0, both giving a step of 8.
    QTest::newRow("empty taken as 8") << "" << 8;
    QTest::newRow("12") << "12" << 12;
}

void TestStatementPage::shadingSpacing()
{
    QFETCH(QString, spacing);
    QFETCH(int, step);
    FormSettings.useShading = true;
    FormSettings.shadingLineSpacing = spacing;
    RecordingCanvas canvas;
    DrawStatementPage(canvas, StatementTarget::Printer, kToday);
    QList<int> ys;
    // Shading is told apart by its pen width of 1, and the gap between the first two such lines is
    // the step.
    for (const CanvasOp &op : canvas.ops(CanvasOp::LineTo))
        if (op.pen.width == 1)
            ys << op.to.y();
    QVERIFY(ys.size() > 4);
    QCOMPARE(ys.at(1) - ys.at(0), step);
    // The PDF draws no shading.
    RecordingCanvas shaded(2159, 2794, 254, 254);
    DrawStatementPage(shaded, StatementTarget::Pdf, kToday);
    // Shading is switched off only after the shaded PDF is drawn, so equal operation counts show
    // that the PDF adds nothing for shading.
    FormSettings.useShading = false;
    RecordingCanvas plain(2159, 2794, 254, 254);
    DrawStatementPage(plain, StatementTarget::Pdf, kToday);
    QCOMPARE(shaded.ops().size(), plain.ops().size());
}

void TestStatementPage::fontTooBig()
{
    BodyFont.size = 40;
    DialogScript script;
    // The script answers the message with OK, so drawing runs on without a user; exactly one
    // message must be shown.
    script.autoOk();
    RecordingCanvas canvas;
    DrawStatementPage(canvas, StatementTarget::Printer, kToday);
    QCOMPARE(script.messages().size(), qsizetype(1));
    QCOMPARE(script.messages().first().text, QString::fromLatin1(kFontTooBigText));
    // The statement is drawn all the same.
    QVERIFY(canvas.findText(QStringLiteral("*** Account Totals:")));
}

void TestStatementPage::pdfReadBack()
{
    if (!poppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    // 120 rows are enough to need a second page, so the continuation texts can be checked.
    setSheet(120);
    const QString status = SaveStatementPDF();
    // The file is named "Statement-" plus the first label line, in UlsFolder.
    const QString path = UlsFolder() + QStringLiteral("/Statement-Ann Able.pdf");
    QCOMPARE(status, QStringLiteral("PDF Statement: ") + path + QStringLiteral(" complete."));
    QCOMPARE(StmntPdf.FileName, path);
    const QString info = toolOutput(QStringLiteral("pdfinfo"), {path});
    QCOMPARE(infoValue(info, "Author"), CompanyName);
    QCOMPARE(infoValue(info, "Subject"), QStringLiteral("Statement-Ann Able"));
    QVERIFY(infoValue(info, "Pages").toInt() >= 2);
    const QString text = toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    for (const char *t : {"Statement Date:", "Account Status:", "Continued on page 2 ...", "Page Number: 2"})
        QVERIFY2(text.contains(QLatin1String(t)), t);
    // Every word inside the paper and its margins: the left margin, the box's 2 mm on the other sides.
    const double unit = 72.0 / 254.0;
    const QList<PdfWord> words = pdfWords(path);
    QVERIFY(!words.isEmpty());
    for (const PdfWord &w : words) {
        QVERIFY2(w.box.left() >= 50 * unit - 0.5, qPrintable(w.text));
        QVERIFY2(w.box.right() <= (2159 - 20) * unit, qPrintable(w.text));
        QVERIFY2(w.box.top() >= 0 && w.box.bottom() <= (2794 - 20) * unit, qPrintable(w.text));
    }
}

void TestStatementPage::printedPages_data()
{
    QTest::addColumn<bool>("printer"); // the shared printer printing to a file, else the statement's PDF
    QTest::newRow("printer to a file") << true;
    QTest::newRow("PDF") << false;
}

// A statement of two pages, framed and shaded, with the shipped margin of 0: every word a quarter inch inside the
// paper and none in another's place, on both paths.
void TestStatementPage::printedPages()
{
    QFETCH(bool, printer);
    FormSettings.leftMargin = QStringLiteral("0");
    FormSettings.topMargin = QStringLiteral("0");
    FormSettings.useShading = true;
    // The long name tests the address block at the widest the test asks for, with both margins at
    // 0.
    setSheet(60, QStringLiteral("Ann Able of a name that is long"));
    QString path;
    if (printer) {
        path = m_company->dir->filePath(QStringLiteral("printed.pdf"));
        // The shared printer is made with no parent, sent to a PDF file, and destroyed once the
        // page is printed, so the file can be read back like the statement's own PDF.
        CreateSharedPrinter(nullptr);
        SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter()->setOutputFileName(path);
        PrintStatementPage();
        DestroySharedPrinter();
    } else {
        SaveStatementPDF();
        path = StmntPdf.FileName;
    }
    // Both paths are checked on the same file by the same macro.
    QVN_VERIFY_PRINTED_PAGES(path);
}

void TestStatementPage::pdfNameWithSlash()
{
    setSheet(2, QStringLiteral("Smith/Jones: A*B"));
    // In the file name "/", ":" and "*" each become "_" and the space is kept; the PDF's Subject
    // keeps the name as typed.
    QCOMPARE(StatementPdfFileName(StmtSheet.labels[0]),
             UlsFolder() + QStringLiteral("/Statement-Smith_Jones_ A_B.pdf"));
    SaveStatementPDF();
    // The file is checked before poppler's tools are looked for, so this part still runs where
    // they are missing.
    QVERIFY(QFileInfo::exists(UlsFolder() + QStringLiteral("/Statement-Smith_Jones_ A_B.pdf")));
    if (!poppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    QCOMPARE(infoValue(toolOutput(QStringLiteral("pdfinfo"), {StmntPdf.FileName}), "Subject"),
             QStringLiteral("Statement-Smith/Jones: A*B"));
}

void TestStatementPage::text_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("separator");
    // Flag "Y" separates the sections with 82 dashes and "N" with a single space.
    QTest::newRow("separator lines") << "Y" << QString(82, QLatin1Char('-'));
    QTest::newRow("blank lines") << "N" << " ";
}

void TestStatementPage::text()
{
    QFETCH(QString, flag);
    QFETCH(QString, separator);
    FormSettings.textSeparatorLines = flag;
    setSheet(1);
    // The golden lines keep trailing spaces, as after the invoice number, so any change in padding
    // or wording shows up as a difference.
    const QStringList expected = {
        "Test Co                          STATEMENT",
        "1 Main Street",
        "Springfield",
        "IL 62701",
        "USA",
        "555-0100",
        separator,
        "Ann Able",
        "1 Elm Street",
        "Springfield",
        separator,
        "Statement Date: March 20, 2024",
        "Account Number: C1",
        "Please pay within 30 days",
        separator,
        "*** Invoice Date: Mar 01, 2024   Invoice Number: A1       ",
        "Description: Invoice",
        "Total: 1,100.00   Paid: 100.00   Balance: 1,000.00",
        " ",
        "Total Account Charges: 1,100.00",
        "Total Account Payments: 100.00",
        "Total Account Balance Due: 1,000.00",
        separator,
        "Thank you for your business",
        " ",
        "Your Account Status:",
        "Current: 1,000.00",
        "31-60: 0.00",
        "61-90: 0.00",
        "Over 90: 0.00",
    };
    QCOMPARE(BuildStatementText(kToday), expected);
}

QTEST_MAIN(TestStatementPage)
#include "tst_statementpage.moc"
