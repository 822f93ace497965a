// The invoice as a PDF file and on the printer printed to a PDF file, read back with poppler's tools: the file's
// name and place, pages, page size, properties, fonts and texts, totals aligned on their right edge, the number's
// bar code read by zbarimg; what the PDF leaves out (shading, the duplicate banner, the printed mark); the logo and
// bar code boxes of the PDF; and a failed file that leaves nothing behind.

#include "invoicing/documents/DocumentTest.h"
#include "support/TestFiles.h"
#include "support/PrintedPages.h"
#include "support/Tools.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoicePage.h"
#include "invoicing/documents/InvoicePdf.h"
#include "platform/barcode/BarCode.h"
#include "platform/core/Conversion.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/SharedPrinter.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

namespace {

// Returns true only when every one of the four poppler tools is found on the PATH. The tests that
// read a file back skip when any of them is missing, so a missing tool never shows up as a failed
// comparison.
bool havePoppler()
{
    for (const char *tool : {"pdfinfo", "pdffonts", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

// Builds a multiline pattern anchored at the start of a line, with the key as it stands followed
// by a colon, and returns the rest of that line trimmed. For example, "Pages:          1" gives
// "1". A key that is not in the output gives an empty string, because the capture of a failed
// match is empty.
QString infoValue(const QString &info, const QString &key)
{
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

// Linear search that returns the first word whose text matches exactly, or nullptr when none does.
// The pointer points into the list, so it stays valid only while that list lives.
const PdfWord *wordOf(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace

// Every slot runs against a fresh company that init creates. The document functions read globals
// such as DocNumber, FormSettings and MyPdf, and each test sets them itself before it saves or
// prints.
class TestInvoicePdf : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileNames_data();
    void fileNames();
    void fileReadBack();
    void printerPathAt600Dpi();
    void numberBarCodeScans();
    void whatThePdfLeavesOut();
    void logoAndBarCodeBoxes();
    void failedFileLeavesNothing();
    void everyWordInsideThePaperAndItsMargin_data();
    void everyWordInsideThePaperAndItsMargin();

private:
    // Goes through m_company, so it must not be called before init or after cleanup has reset the
    // company.
    qvn::db::Database &db() { return m_company->db(); }
    void addInvoice(const QString &number, const QString &tran = "I");
    void context(const QString &number, const QString &mode);

    // Owns the test company and its database and folders. It is recreated in init and released in
    // cleanup, so no test sees another's records or files.
    std::unique_ptr<ManagerTestCompany> m_company;
};

void TestInvoicePdf::init()
{
    // The company comes first because db() and addCustomer go through it. MyPdf is cleared so that
    // a file name left by an earlier test cannot satisfy this test's checks. Customer C1 is the
    // account that every document here is written against.
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    MyPdf = {};
    addCustomer(db(), "C1", "Acme Ltd", {{"CustAdd1", "2 High Road"}});
}

void TestInvoicePdf::cleanup()
{
    // The shared printer and the two form-settings globals outlive a single test. Destroying and
    // resetting them here makes each test start from the defaults that SetDocumentSettings gives.
    DestroySharedPrinter();
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
}

void TestInvoicePdf::addInvoice(const QString &number, const QString &tran)
{
    // The totals agree with the lines. 3 at 12.00 gives 36.00 and 100 at 12.00 gives 1,200.00, so
    // the net is 1,236.00. Adding tax of 123.60 gives 1,359.60, which is also the balance due.
    addDocument(db(), number, tran, "C1",
                {{"IvNet", "1236.00"}, {"IvTax", "123.60"}, {"IvTot", "1359.60"}, {"IvBalDue", "1359.60"}});
    addLines(
        db(), number,
        {{"A", "3", "Apple", "12.00", "Y", "36.00"}, {"B", "100", "Bolt cutters, heavy", "12.00", "Y", "1200.00"}});
}

void TestInvoicePdf::context(const QString &number, const QString &mode)
{
    // SaveInvoicePDF and PrintInvoicePage take the document to draw from these globals, not from
    // arguments.
    DocNumber = number;
    DocMode = mode;
    AgingCustNo = "C1";
}

// The file name follows the mode, not the transaction code. INV gives "Invoice-" even for the
// repeat master R and the generated G, and QUO gives "Quote-". In the last row the slash, the dots
// and the asterisk are dropped, so "A1/../x*" becomes "A1x".
void TestInvoicePdf::fileNames_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("file");
    QTest::newRow("invoice") << "A100"
                             << "I"
                             << "INV"
                             << "Invoice-A100.pdf";
    QTest::newRow("quote") << "A101"
                           << "Q"
                           << "QUO"
                           << "Quote-A101.pdf";
    QTest::newRow("repeat master") << "A102"
                                   << "R"
                                   << "INV"
                                   << "Invoice-A102.pdf";
    QTest::newRow("generated") << "A102G1"
                               << "G"
                               << "INV"
                               << "Invoice-A102G1.pdf";
    QTest::newRow("characters no file name may hold") << "A1/../x*"
                                                      << "I"
                                                      << "INV"
                                                      << "Invoice-A1x.pdf";
}

void TestInvoicePdf::fileNames()
{
    QFETCH(QString, number);
    QFETCH(QString, tran);
    QFETCH(QString, mode);
    QFETCH(QString, file);
    addInvoice(number, tran);
    context(number, mode);
    // The returned status text serves as the failure message when the expected file is missing.
    const QString status = SaveInvoicePDF();
    const QString path = m_company->dir->ulsPath(file);
    QVERIFY2(QFileInfo::exists(path), qPrintable(status));
    QCOMPARE(MyPdf.FileName, path);
    // The path is escaped because it holds dots and separators. The time may have a one- or
    // two-digit hour followed by AM or PM.
    QVERIFY(QRegularExpression(QStringLiteral("^Send to PDF file %1 complete\\. \\(\\d{1,2}:\\d\\d:\\d\\d [AP]M\\)$")
                                   .arg(QRegularExpression::escape(path)))
                .match(status)
                .hasMatch());
    // Exactly one PDF is left in the folder: the named file, with no second or temporary copy
    // beside it.
    QCOMPARE(QDir(m_company->dir->ulsPath()).entryList({"*.pdf"}), QStringList{file});
}

void TestInvoicePdf::fileReadBack()
{
    if (!havePoppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    addInvoice("A100");
    context("A100", "INV");
    SaveInvoicePDF();
    const QString path = MyPdf.FileName;

    const QString info = toolOutput("pdfinfo", {path});
    QCOMPARE(infoValue(info, "Pages"), QStringLiteral("1"));
    // 612 x 792 points is US Letter, 8.5 by 11 inches at 72 points an inch.
    QVERIFY(infoValue(info, "Page size").startsWith("612 x 792 pts"));
    QCOMPARE(infoValue(info, "Title"), QStringLiteral("Invoice A100"));
    QCOMPARE(infoValue(info, "Author"), QStringLiteral("Test Co"));
    QCOMPARE(infoValue(info, "Subject"), QStringLiteral("I N V O I C E A100"));
    QVERIFY(infoValue(info, "Producer").startsWith(qvn::ui::applicationTitle()));
    const QString fonts = toolOutput("pdffonts", {path});
    // Helvetica must be listed, and none of pdffonts' yes/no columns may read yes for any font.
    QVERIFY2(fonts.contains("Helvetica") && !fonts.contains(" yes "), qPrintable(fonts));

    const QString text = toolOutput("pdftotext", {"-layout", path, "-"});
    // Blanks are removed so that a letter-spaced title such as "I N V O I C E" still matches.
    QVERIFY(QString(text).remove(' ').contains("INVOICE"));
    for (const char *expected : {"Test Co", "Acme Ltd", "2 High Road", "Date: March 07, 2024", "Number: A100",
                                 "Account Number: C1", "Payment Terms: Net 30", "Bolt cutters, heavy", "Grand Total:",
                                 "Balance Due:", "Thank you for your business", "Total Account Balance: 1,359.60"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);

    // The amounts of a column end where the column ends, whatever their widths.
    const QList<PdfWord> words = pdfWords(path);
    // Totals carry a dollar sign and line extensions do not. This keeps, for example, $1,236.00
    // apart from the plain 36.00.
    const PdfWord *net = wordOf(words, "$1,236.00");
    const PdfWord *tax = wordOf(words, "$123.60");
    const PdfWord *grand = wordOf(words, "$1,359.60");
    const PdfWord *line1 = wordOf(words, "36.00");
    const PdfWord *line2 = wordOf(words, "1,200.00");
    QVERIFY(net && tax && grand && line1 && line2);
    // Half a point of tolerance. $123.60 is narrower than $1,236.00, so equal right edges show
    // that the amounts are right-aligned, not placed at one left edge.
    QVERIFY(qAbs(net->box.right() - tax->box.right()) < 0.5);
    QVERIFY(qAbs(net->box.right() - grand->box.right()) < 0.5);
    QVERIFY(qAbs(line1->box.right() - line2->box.right()) < 0.5);
    // The captions of the totals start at exactly the same x, so they are left-aligned while their
    // amounts are right-aligned.
    QVERIFY(wordOf(words, "Balance") && wordOf(words, "Grand")->box.left() == wordOf(words, "Balance")->box.left());
}

void TestInvoicePdf::printerPathAt600Dpi()
{
    if (!havePoppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    addInvoice("A100");
    QList<Line> more;
    // Sixty more lines, each with a description that wraps, are enough to push the invoice onto a
    // second page.
    for (int i = 0; i < 60; ++i)
        more << Line{"P",
                     "1",
                     QStringLiteral("Part %1 with a description long enough to wrap onto a second line of "
                                    "the description column")
                         .arg(i),
                     "1.00",
                     "N",
                     "1.00"};
    addLines(db(), "A100", more, 3);
    CreateSharedPrinter(nullptr);
    const QString pdf = m_company->dir->filePath("printed.pdf");
    // The shared printer writes a PDF file at 600 dpi. This is the printer path, not
    // SaveInvoicePDF, and the returned message names that file.
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setResolution(600);
    SharedPrinter()->setOutputFileName(pdf);
    context("A100", "INV");
    QCOMPARE(PrintInvoicePage(), QStringLiteral("Document: A100 was sent to the file \"%1\".").arg(pdf));

    const int pages = infoValue(toolOutput("pdfinfo", {pdf}), "Pages").toInt();
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    const QString text = toolOutput("pdftotext", {pdf, "-"});
    // Page one ends with the note that points onward, and page two carries its own page number.
    QVERIFY(text.contains("Continued on page number 2 ..."));
    QVERIFY(text.contains("page 2"));
    QVERIFY(text.contains("Part 59"));
    const QList<PdfWord> words = pdfWords(pdf);
    const PdfWord *net = wordOf(words, "$1,236.00");
    const PdfWord *grand = wordOf(words, "$1,359.60");
    QVERIFY(net && grand);
    // Right alignment of the totals must hold through the printer's resolution too.
    QVERIFY(qAbs(net->box.right() - grand->box.right()) < 0.5);
    // Printing marks the invoice as printed. Saving a PDF does not, as whatThePdfLeavesOut shows.
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A100", {"IvPrinted"}), QStringList{"Y"});
}

void TestInvoicePdf::numberBarCodeScans()
{
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (!havePoppler() || zbarimg.isEmpty())
        QVN_SKIP_MISSING_TOOL("poppler-utils or zbar-tools are not installed");
    // This is set before the save, and the check below expects a bar code of the invoice number
    // that can be scanned.
    BarCodeInvNos = "Y";
    addInvoice("A100");
    context("A100", "INV");
    SaveInvoicePDF();
    const QString png = m_company->dir->filePath("page");
    // The page is rasterised at 300 dpi. With -singlefile, pdftoppm adds ".png" to the given
    // prefix, which is why the scan reads png + ".png".
    toolOutput("pdftoppm", {"-r", "300", "-png", "-singlefile", MyPdf.FileName, png});
    QProcess scan;
    scan.start(zbarimg, {"--raw", "-q", png + ".png"});
    // Waits up to 30 seconds for zbarimg to finish.
    QVERIFY(scan.waitForFinished(30000));
    // zbarimg reads the check character too.
    QCOMPARE(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(),
             QStringLiteral("A100") + qvn::barcode::CheckCharacter(qvn::barcode::BarCodeType::Code39, "A100"));
    // The bar code stands in its own box: 60 mm wider than the caption, 30 mm beyond it on each side.
    const std::optional<InvoicePageDocument> doc = LoadInvoicePage(db(), "A100", "INV", "C1");
    // At 254 units an inch one unit is 0.1 mm, so 2159 by 2794 is Letter, 600 units are 60 mm, and
    // 1079 is half the width rounded down. For a caption 500 wide the box is 1100 wide and starts
    // at 1079 + 289 - 300 = 1068.
    RecordingCanvas canvas(2159, 2794, 254, 254);
    DrawInvoicePage(canvas, *doc, PageTarget::Pdf);
    const int captionWidth = int(FormSettings.invoiceCaption.size()) * CaptionFont.size;
    // Takes the first filled rectangle recorded on the canvas as the bar code's box.
    const QRect box = canvas.ops(CanvasOp::FillRect).first().rect;
    QCOMPARE(box.width(), captionWidth + 600);
    QCOMPARE(box.left(), 1079 + (1079 - captionWidth) / 2 - 300);
}

void TestInvoicePdf::whatThePdfLeavesOut()
{
    // Both shading and the duplicate banner are switched on, so their absence from the PDF can
    // only come from the Pdf target.
    FormSettings.useShading = true;
    FormSettings.printDuplicate = true;
    // A100 is already printed, so the printer target draws the duplicate banner for it. A101 is
    // still unprinted and is the one saved below.
    addDocument(db(), "A100", "I", "C1", {{"IvPrinted", "Y"}});
    addDocument(db(), "A101", "I", "C1", {{"IvPrinted", "N"}});
    const std::optional<InvoicePageDocument> doc = LoadInvoicePage(db(), "A100", "INV", "C1");
    RecordingCanvas pdf(2159, 2794, 254, 254);
    DrawInvoicePage(pdf, *doc, PageTarget::Pdf);
    QVERIFY(!pdf.findText("** Duplicate **"));
    // Every line drawn for the PDF is black with a width of 1, so no shading colour reaches the
    // file.
    for (const CanvasOp &op : pdf.ops(CanvasOp::LineTo)) {
        QCOMPARE(op.pen.width, 1); // half the line width of 2
        QCOMPARE(op.pen.color, QColor(Qt::black));
    }
    RecordingCanvas printer;
    DrawInvoicePage(printer, *doc, PageTarget::Printer);
    QVERIFY(printer.findText("** Duplicate **"));

    // Saving a PDF leaves the printed mark as it was.
    context("A101", "INV");
    SaveInvoicePDF();
    // The column still reads Y for A100 and N for A101, so saving A101 did not mark it printed.
    QCOMPARE(columnOf(db(), "Invs", "IvPrinted"), (QStringList{"Y", "N"}));
}

void TestInvoicePdf::logoAndBarCodeBoxes()
{
    const QString logo = m_company->dir->filePath("logo.png");
    QImage small(60, 40, QImage::Format_RGB32);
    small.fill(Qt::red);
    QVERIFY(small.save(logo));
    FormSettings.printBitmapLogo = true;
    // The trailing blanks check that the path is trimmed. The single StretchDraw below shows the
    // logo was still found.
    FormSettings.logoPath = logo + "   ";
    BarCodesOnInv = "Y";
    addInvoice("A100");
    const std::optional<InvoicePageDocument> doc = LoadInvoicePage(db(), "A100", "INV", "C1");
    RecordingCanvas pdf(2159, 2794, 254, 254);
    DrawInvoicePage(pdf, *doc, PageTarget::Pdf);
    const QList<CanvasOp> pictures = pdf.ops(CanvasOp::StretchDraw);
    QCOMPARE(pictures.size(), 1);
    // At least 20 mm wide and high.
    QCOMPARE(pictures.first().rect.left(), 50);
    QCOMPARE(pictures.first().rect.width(), 200);
    QCOMPARE(pictures.first().rect.height(), 200);
    // The company block stands right of the logo's box.
    QVERIFY(pdf.findText("Test Co")->to.x() >= 50 + 250);
    // A product's bar code is drawn as on paper, in a box of "XXXXXXXXXX" (100 on this canvas) under its line, not
    // stretched across the description column: one box per product, each its quiet zone clear of the column's rule.
    QList<QRect> boxes;
    // White fills are taken as the product bar code boxes. The two products, A and B, must give
    // exactly two.
    for (const CanvasOp &op : pdf.ops(CanvasOp::FillRect))
        if (op.brush.color == QColor(Qt::white))
            boxes << op.rect;
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).width(), 100);
    QCOMPARE(boxes.at(1).width(), 100);
    // Both boxes share one left edge, so they sit in one column under their lines.
    QCOMPARE(boxes.at(0).left(), boxes.at(1).left());
    QVERIFY(boxes.at(0).left() > pdf.findText("Apple")->to.x());
    QVERIFY(boxes.at(0).top() > pdf.findText("Apple")->to.y());
}

void TestInvoicePdf::failedFileLeavesNothing()
{
    addInvoice("A100");
    context("A100", "INV");
    SaveInvoicePDF();
    QVERIFY(!MyPdf.FileName.isEmpty());
    const QString written = MyPdf.FileName;
    // The first file's bytes are kept so the failed save can be shown to leave them untouched.
    const QByteArray before = readAll(written);

    // A stored amount that is no number ends the file half drawn: the older file stays, MyPdf names none.
    editRecord(db(), "Invs", "ino", "IvNum", "A100", {{"IvTot", "n/a"}});
    // "n/a" in the total makes the save throw ConversionError partway through, and MyPdf is then
    // left without a file name.
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, SaveInvoicePDF());
    QVERIFY(MyPdf.FileName.isEmpty());
    QCOMPARE(readAll(written), before);
    // Hidden files are listed too, so no partial or temporary file from the failed save can remain
    // beside the first one.
    QCOMPARE(QDir(m_company->dir->ulsPath()).entryList(QDir::Files | QDir::Hidden), QStringList{"Invoice-A100.pdf"});

    // A number not on file writes nothing.
    DialogScript script;
    // Answers every message box with OK and records its text, so the missing-record message is
    // caught, not shown.
    script.autoOk();
    context("A999", "INV");
    // There is no A999 on file, so the save returns an empty status, writes no file, and shows
    // exactly one message.
    QCOMPARE(SaveInvoicePDF(), QString());
    QVERIFY(MyPdf.FileName.isEmpty());
    QCOMPARE(script.messageTexts(), QStringList{"Did not find invoice header record."});
}

void TestInvoicePdf::everyWordInsideThePaperAndItsMargin_data()
{
    QTest::addColumn<bool>("printer"); // through the shared printer printing to a file, else the PDF of the document
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("mode");
    // Each of the two paths gets five rows: invoices of 1, 20 and 120 lines, a quote and a packing
    // slip. That makes ten rows in all.
    for (const bool printer : {false, true}) {
        const char *path = printer ? "printer to a file" : "PDF";
        for (const int lines : {1, 20, 120})
            QTest::addRow("invoice, %s, %d lines", path, lines) << printer << lines << "I" << "INV";
        QTest::addRow("quote, %s", path) << printer << 20 << "Q" << "QUO";
        QTest::addRow("packing slip, %s", path) << printer << 20 << "I" << "PSL";
    }
}

// The shipped forms settings have no left or top margin: the page's own margin keeps every word a quarter inch
// inside the paper, the widest amounts the fields hold included, and no word runs into another.
void TestInvoicePdf::everyWordInsideThePaperAndItsMargin()
{
    if (!havePoppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    QFETCH(bool, printer);
    QFETCH(int, lines);
    QFETCH(QString, tran);
    QFETCH(QString, mode);
    FormSettings.leftMargin = QStringLiteral("0");
    FormSettings.topMargin = QStringLiteral("0");
    // Every amount holds the widest value the fields take here, so the total prints as
    // "9,999,999.99".
    addDocument(db(), "A9999999", tran, "C1",
                {{"IvNet", "9999999.99"},
                 {"IvTax", "9999999.99"},
                 {"IvTot", "9999999.99"},
                 {"IvBalDue", "9999999.99"},
                 {"IvPaid", "9999999.99"}});
    QList<Line> items;
    for (int i = 0; i < lines; ++i)
        items << Line{"PRODUCT-CODE-20CHARS",
                      "9999999.99",
                      QStringLiteral("Line %1 with a description long enough to be wrapped onto more rows of the "
                                     "description column of the page")
                          .arg(i + 1),
                      "9999999.99",
                      "Y",
                      "9999999.99"};
    addLines(db(), "A9999999", items);
    context("A9999999", mode);
    QString path;
    if (printer) {
        CreateSharedPrinter(nullptr);
        path = m_company->dir->filePath("printed.pdf");
        SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter()->setOutputFileName(path);
        PrintInvoicePage();
    } else {
        SaveInvoicePDF();
        path = MyPdf.FileName;
    }
    const QList<PdfWord> words = pdfWords(path);
    // For a packing slip the test looks for the word xxxxxxxxxx instead of the widest amount.
    QVERIFY(wordOf(words, mode == "PSL" ? "xxxxxxxxxx" : "9,999,999.99"));
    // The last line's description is "Line N" with N equal to the line count, so for 120 lines the
    // word "120" must appear.
    QVERIFY(wordOf(words, QStringLiteral("%1").arg(lines)));
    QVN_VERIFY_PRINTED_PAGES(path);
}

QTEST_MAIN(TestInvoicePdf)
#include "tst_invoicepdf.moc"
