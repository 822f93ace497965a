// The receipt and the pick list through the recording canvas: the receipt's head by mode and row, its item and
// price lines as typed, its totals and closing text, and the strip printed on one page as long as it came out (read
// back from a PDF); the pick list's lines sorted by location with the lines it leaves out, its total and its pages.

#include "invoicing/documents/DocumentTest.h"
#include "support/PrintedPages.h"
#include "support/Tools.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoiceReceipt.h"
#include "platform/print/Canvas.h"
#include "platform/print/PdfCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/SharedPrinter.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

namespace {

// A fixed time of day keeps the receipt's time line stable. It comes out as "Time: 2:05:09 PM".
const QTime kNow(14, 5, 9);

} // namespace

// The receipt is drawn onto an 800-wide recording canvas, and the pick list onto a default one.
// Every slot starts from a fresh company, and cleanup restores the printer and the form settings.
class TestInvoiceReceipt : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void head_data();
    void head();
    void itemLines_data();
    void itemLines();
    void totals_data();
    void totals();
    void closingTextAndLength();
    void printedOnAStripOfItsLength();
    void failedJobMarksNothingAndKeepsThePaper();
    void pickListSortsAndLeavesOut();
    void pickListPages();
    void printedPages_data();
    void printedPages();

private:
    qvn::db::Database &db() { return m_company->db(); }
    std::unique_ptr<RecordingCanvas> receipt(const QString &number, const QString &mode, int *length = nullptr);
    std::unique_ptr<RecordingCanvas> pickList(const QString &number);

    // Recreated in init and released in cleanup, like the globals that cleanup resets.
    std::unique_ptr<ManagerTestCompany> m_company;
};

void TestInvoiceReceipt::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    addCustomer(db(), "C1", "Acme Ltd", {{"CustAdd1", "2 High Road"}, {"CustAdd3", "Leeds"}, {"CNotes", "Call first"}});
}

void TestInvoiceReceipt::cleanup()
{
    DestroySharedPrinter();
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
}

std::unique_ptr<RecordingCanvas> TestInvoiceReceipt::receipt(const QString &number, const QString &mode, int *length)
{
    // The canvas is 800 wide at 200 dpi and 100000 high, so the receipt is drawn as one strip that
    // never reaches the canvas foot. If the document fails to load, the canvas stays empty and
    // *length is left unchanged. Otherwise *length gets the y where the drawing ended.
    auto canvas = std::make_unique<RecordingCanvas>(800, 100000, 200, 200);
    const std::optional<ReceiptDocument> doc = LoadInvoiceReceipt(db(), number, mode, "C1");
    if (doc) {
        const int end = DrawInvoiceReceipt(*canvas, *doc, 800, kNow);
        if (length)
            *length = end;
    }
    return canvas;
}

std::unique_ptr<RecordingCanvas> TestInvoiceReceipt::pickList(const QString &number)
{
    // A document that fails to load gives an empty canvas, not an error.
    auto canvas = std::make_unique<RecordingCanvas>();
    const std::optional<PickListDocument> doc = LoadPickList(db(), number, "C1");
    if (doc)
        DrawPickList(*canvas, *doc);
    return canvas;
}

void TestInvoiceReceipt::head_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("duplicateSetting");
    QTest::addColumn<bool>("letterhead");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("head");

    // The duplicate banner appears only in the reprint row: an invoice already printed, with the
    // setting on. Quotes, packing slips and file copies that were reprinted show none. A negative
    // balance turns the caption into credit, and transaction R turns it into the repeat-master
    // note.
    QTest::newRow("invoice") << "INV"
                             << "I"
                             << "N"
                             << "9.00" << true << false << "Invoice - A100"
                             << QStringList{"I N V O I C E", "A100",        "Test Co",
                                            "1 Main Street", "Springfield", "555-0100"};
    QTest::newRow("reprint") << "INV"
                             << "I"
                             << "Y"
                             << "9.00" << true << false << "Invoice - A100"
                             << QStringList{"I N V O I C E", "A100",        "** Duplicate **", "Test Co",
                                            "1 Main Street", "Springfield", "555-0100"};
    QTest::newRow("reprint, duplicate off")
        << "INV"
        << "I"
        << "Y"
        << "9.00" << false << false << "Invoice - A100"
        << QStringList{"I N V O I C E", "A100", "Test Co", "1 Main Street", "Springfield", "555-0100"};
    QTest::newRow("credit") << "INV"
                            << "I"
                            << "N"
                            << "-9.00" << true << false << "Invoice - A100"
                            << QStringList{"C R E D I T",   "A100",        "Test Co",
                                           "1 Main Street", "Springfield", "555-0100"};
    QTest::newRow("repeat master") << "INV"
                                   << "R"
                                   << "N"
                                   << "0.00" << true << false << "Invoice - A100"
                                   << QStringList{"REPEAT MASTER SETUP", "A100",        "Test Co",
                                                  "1 Main Street",       "Springfield", "555-0100"};
    QTest::newRow("quote reprinted") << "QUO"
                                     << "Q"
                                     << "Y"
                                     << "9.00" << true << false << "Quote - A100"
                                     << QStringList{"Q U O T E",     "A100",        "Test Co",
                                                    "1 Main Street", "Springfield", "555-0100"};
    QTest::newRow("packing slip reprinted")
        << "PSL"
        << "I"
        << "Y"
        << "9.00" << true << false << "Packing Slip - A100"
        << QStringList{"PACKING SLIP", "A100", "Test Co", "1 Main Street", "Springfield", "555-0100"};
    QTest::newRow("file copy reprinted") << "FCP"
                                         << "I"
                                         << "Y"
                                         << "9.00" << true << false << "File Copy - A100"
                                         << QStringList{"FILE COPY",     "A100",        "Test Co",
                                                        "1 Main Street", "Springfield", "555-0100"};
    // With the letterhead style nothing is drawn before the customer's name, except the
    // repeat-master note in the last row.
    QTest::newRow("letterhead") << "INV"
                                << "I"
                                << "N"
                                << "9.00" << true << true << "Invoice - A100" << QStringList{};
    QTest::newRow("letterhead, repeat master")
        << "INV"
        << "R"
        << "N"
        << "0.00" << true << true << "Invoice - A100" << QStringList{"REPEAT MASTER SETUP"};
}

void TestInvoiceReceipt::head()
{
    QFETCH(QString, mode);
    QFETCH(QString, tran);
    QFETCH(QString, printed);
    QFETCH(QString, balance);
    QFETCH(bool, duplicateSetting);
    QFETCH(bool, letterhead);
    QFETCH(QString, title);
    QFETCH(QStringList, head);
    FormSettings.printDuplicate = duplicateSetting;
    FormSettings.letterheadStyle = letterhead;
    addDocument(db(), "A100", tran, "C1", {{"IvPrinted", printed}, {"IvBalDue", balance}});
    const auto canvas = receipt("A100", mode);
    // The first recorded operation carries the document's title, for example "Invoice - A100".
    QCOMPARE(canvas->ops().first().text, title);
    const QStringList texts = canvas->texts();
    // The head is every text drawn before the customer name "Acme Ltd".
    QCOMPARE(texts.mid(0, texts.indexOf("Acme Ltd")), head);
    // With the letterhead the top nine lines of the caption font stay empty but for the repeat-master note.
    if (letterhead)
        QVERIFY(canvas->findText("Acme Ltd")->to.y() > 9 * 32);
    if (letterhead && !head.isEmpty())
        QCOMPARE(canvas->findText("REPEAT MASTER SETUP")->to, QPoint(400 + 150, 2 * 32));
}

void TestInvoiceReceipt::itemLines_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("codes");
    QTest::addColumn<Line>("line");
    QTest::addColumn<QStringList>("printed");

    // Quantities are grouped but keep their decimals: "1234.5" becomes "1,234.5", "2.000" stays as
    // typed, and "5." loses its point. The extension is shown with two decimals, so "5" becomes
    // "5.00". A taxable line adds " T" after the extension.
    QTest::newRow("grouped, one decimal") << "INV" << true << Line{"A", "1234.5", "Apple", "2.00", "Y", "2469.00"}
                                          << QStringList{"A", "Apple", "1,234.5 @ 2.00", "2,469.00 T"};
    QTest::newRow("three decimals kept") << "INV" << false << Line{"A", "2.000", "Apple", "1.50", "N", "3.00"}
                                         << QStringList{"Apple", "2.000 @ 1.50", "3.00"};
    QTest::newRow("a point without decimals")
        << "INV" << false << Line{"A", "5.", "Apple", "1", "N", "5"} << QStringList{"Apple", "5 @ 1", "5.00"};
    // With no unit price only the description prints. An extension that is not a number is printed
    // as it stands.
    QTest::newRow("no unit price") << "INV" << true << Line{"", "1", "Delivered Tuesday", "", "N", ""}
                                   << QStringList{"Delivered Tuesday"};
    QTest::newRow("extension no number") << "INV" << false << Line{"A", "1", "Apple", "1", "N", "n/a"}
                                         << QStringList{"Apple", "1 @ 1", "n/a"};
    // The packing slip shows the quantity as typed, ungrouped, and no price or extension.
    QTest::newRow("packing slip") << "PSL" << true << Line{"A", "1234.5", "Apple", "2.00", "Y", "2469.00"}
                                  << QStringList{"A", "Apple", "Quantity: 1234.5"};
}

void TestInvoiceReceipt::itemLines()
{
    QFETCH(QString, mode);
    QFETCH(bool, codes);
    QFETCH(Line, line);
    QFETCH(QStringList, printed);
    // The code "A" opens the printed lines only when product codes are switched on.
    FormSettings.printProductCodes = codes;
    addDocument(db(), "A100", "I", "C1");
    addLines(db(), "A100", {line});
    const auto canvas = receipt("A100", mode);
    const QStringList texts = canvas->texts();
    // The item lines start right after the time line. If no time line were found, indexOf would
    // give -1 and the comparison would start at the first text.
    const qsizetype from = texts.indexOf(QRegularExpression("Time: .*")) + 1;
    QCOMPARE(texts.mid(from, printed.size()), printed);
    // The extension ends where the widest flag would end: at the right edge.
    if (const CanvasOp *ext = canvas->findTextContaining("2,469.00"))
        QCOMPARE(ext->to.x(), 800 - int(QStringLiteral("2,469.00 Y").size()) * 10);
}

void TestInvoiceReceipt::totals_data()
{
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("taxCaption");
    QTest::addColumn<QString>("taxRate");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("pdDate");
    QTest::addColumn<QStringList>("expected");

    // With a rate, the tax line reads like "10% Sales Tax". With an empty caption and zero tax it
    // is left out. With a caption but no rate only the caption prints.
    QTest::newRow("open, with rate") << "I"
                                     << "Sales Tax"
                                     << "10"
                                     << "3.60"
                                     << "0.00"
                                     << "39.60"
                                     << "" << QStringList{"Total:",       "$36.00", "10% Sales Tax", "$3.60",
                                                          "Grand Total:", "$39.60", "Paid Amount:",  "$0.00",
                                                          "Balance Due:", "$39.60"};
    QTest::newRow("no caption, zero tax")
        << "I"
        << ""
        << ""
        << "0.00"
        << "0.00"
        << "39.60"
        << ""
        << QStringList{"Total:", "$36.00", "Grand Total:", "$39.60", "Paid Amount:", "$0.00", "Balance Due:", "$39.60"};
    QTest::newRow("caption, zero tax, no rate") << "I"
                                                << "VAT"
                                                << ""
                                                << "0.00"
                                                << "0.00"
                                                << "39.60"
                                                << "" << QStringList{"Total:",       "$36.00", "VAT",          "$0.00",
                                                                     "Grand Total:", "$39.60", "Paid Amount:", "$0.00",
                                                                     "Balance Due:", "$39.60"};
    // For transaction Z the stored paid amount is 0.00, yet the row expects $30.00, which is the
    // total of 39.60 less the balance of 9.60.
    QTest::newRow("partial payments") << "Z"
                                      << ""
                                      << ""
                                      << "0.00"
                                      << "0.00"
                                      << "9.60"
                                      << "" << QStringList{"Total:",       "$36.00", "Grand Total:", "$39.60",
                                                           "Paid Amount:", "$30.00", "Balance Due:", "$9.60"};
    // A paid invoice adds its paid date, written out as "March 20, 2024". A quote stops after the
    // grand total with its own note.
    QTest::newRow("paid") << "I"
                          << ""
                          << ""
                          << "0.00"
                          << "39.60"
                          << "0.00"
                          << "2024/03/20" << QStringList{"Total:",       "$36.00",       "Grand Total:",
                                                         "$39.60",       "Paid Amount:", "$39.60",
                                                         "Balance Due:", "$0.00",        "Paid Date: March 20, 2024"};
    QTest::newRow("quote") << "Q"
                           << ""
                           << ""
                           << "0.00"
                           << "0.00"
                           << "39.60"
                           << "" << QStringList{"Total:", "$36.00", "Grand Total:", "$39.60", "This is only a quote."};
}

void TestInvoiceReceipt::totals()
{
    QFETCH(QString, tran);
    QFETCH(QString, taxCaption);
    QFETCH(QString, taxRate);
    QFETCH(QString, tax);
    QFETCH(QString, paid);
    QFETCH(QString, balance);
    QFETCH(QString, pdDate);
    QFETCH(QStringList, expected);
    // The tax caption is a global that the receipt reads. SalesMsg1 is cleared before drawing.
    TaxCaption = taxCaption;
    SalesMsg1.clear();
    addDocument(db(), "A100", tran, "C1",
                {{"IvNet", "36.00"},
                 {"IvTax", tax},
                 {"IvTaxRt", taxRate},
                 {"IvTot", "39.60"},
                 {"IvPaid", paid},
                 {"IvBalDue", balance},
                 {"IvPdDate", pdDate}});
    const auto canvas = receipt("A100", tran == "Q" ? "QUO" : "INV");
    const QStringList texts = canvas->texts();
    // Compares the run of texts that starts at "Total:".
    QCOMPARE(texts.mid(texts.indexOf("Total:"), expected.size()), expected);
    const CanvasOp *net = canvas->findText("$36.00");
    // "$36.00" has 7 characters of 10 each, so it starts at 730 and ends at the right edge.
    QCOMPARE(net->to.x(), 800 - 7 * 10);

    // A packing slip asks for payment from the invoice instead.
    const auto slip = receipt("A100", "PSL");
    const QStringList slipTexts = slip->texts();
    QVERIFY(!slipTexts.contains("Total:"));
    QCOMPARE(slipTexts.mid(slipTexts.indexOf("This is a packing slip."), 2),
             (QStringList{"This is a packing slip.", "Please pay from invoice."}));
}

void TestInvoiceReceipt::closingTextAndLength()
{
    SalesMsg2 = "Open daily";
    addDocument(db(), "A100", "I", "C1");
    int length = 0;
    auto canvas = receipt("A100", "INV", &length);
    // The four messages joined by single blanks, the empty ones too.
    QCOMPARE(canvas->texts().last(), QStringLiteral("Thank you for your business Open daily  "));
    // The returned length is the y of the last text plus 20, and no operation lies below it.
    QCOMPARE(length, canvas->ops(CanvasOp::TextOut).last().to.y() + 20);
    QVERIFY(canvas->findText("Time: 2:05:09 PM"));
    QVERIFY(canvas->findText("Date: March 07, 2024"));
    for (const CanvasOp &op : canvas->ops())
        QVERIFY(op.to.y() <= length);

    // With CE1 set to Y for the customer, the receipt ends with the customer's notes ("Call
    // first").
    editRecord(db(), "Customer", "custno", "CustNo", "C1", {{"CE1", "Y"}});
    canvas = receipt("A100", "INV");
    QCOMPARE(canvas->texts().last(), QStringLiteral("Call first"));
}

void TestInvoiceReceipt::printedOnAStripOfItsLength()
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    addDocument(db(), "A100", "I", "C1", {{"IvNet", "36.00"}, {"IvTot", "36.00"}, {"IvBalDue", "36.00"}});
    QList<Line> lines;
    // Forty item lines make the receipt longer than the printer's paper.
    for (int i = 0; i < 40; ++i)
        lines << Line{"A", "1", QStringLiteral("Item %1").arg(i), "1.00", "N", "1.00"};
    addLines(db(), "A100", lines);
    CreateSharedPrinter(nullptr);
    const QString pdf = m_company->dir->filePath("receipt.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setResolution(600);
    SharedPrinter()->setOutputFileName(pdf);
    // The printer's page layout is kept so it can be checked unchanged after the job. The
    // receipt's own long page must not stay on the shared printer.
    const QPageLayout before = SharedPrinter()->pageLayout();
    const double paperWidth = before.fullRectPoints().width();
    DocNumber = "A100";
    DocMode = "INV";
    AgingCustNo = "C1";
    QCOMPARE(PrintInvoiceReceipt(), QStringLiteral("Document: A100 was sent to the file \"%1\".").arg(pdf));
    QCOMPARE(SharedPrinter()->pageLayout(), before);
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A100", {"IvPrinted"}), QStringList{"Y"});

    const QString info = toolOutput("pdfinfo", {pdf});
    // The whole receipt comes out as one page, as wide as the paper (within a point) and taller
    // than it.
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
    const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(info);
    const double width = size.captured(1).toDouble(), height = size.captured(2).toDouble();
    QVERIFY2(qAbs(width - paperWidth) < 1, qPrintable(info));
    // Longer than the paper, and its last text near its foot.
    QVERIFY2(height > before.fullRectPoints().height(), qPrintable(info));
    const QList<PdfWord> words = pdfWords(pdf);
    QVERIFY(!words.isEmpty());
    // The word whose box reaches lowest on the page.
    const PdfWord lowest = *std::max_element(
        words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) { return a.box.bottom() < b.box.bottom(); });
    QVERIFY(QStringList({"Thank", "you", "for", "your", "business"}).contains(lowest.text));
    // The closing text ends less than 72 points (one inch) above the page's foot, so the page is
    // cut to the receipt's length.
    QVERIFY(height - lowest.box.bottom() < 72);
}

void TestInvoiceReceipt::failedJobMarksNothingAndKeepsThePaper()
{
    addDocument(db(), "A100", "I", "C1", {{"IvNet", "1.00"}, {"IvTot", "1.00"}, {"IvBalDue", "1.00"}});
    addLines(db(), "A100", {{"A", "1", "Apple", "1.00", "N", "1.00"}});
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    // A printer that cannot take the job: its file cannot be written.
    SharedPrinter()->setOutputFileName(m_company->dir->filePath("no/such/folder/receipt.pdf"));
    const QPageLayout before = SharedPrinter()->pageLayout();
    DocNumber = "A100";
    DocMode = "INV";
    AgingCustNo = "C1";
    // The expected Qt warning is consumed, and the test fails if it is not emitted.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY_THROWS_EXCEPTION(qvn::print::CanvasError, PrintInvoiceReceipt());
    // After the CanvasError the printer's layout is as before, and the invoice stays unprinted.
    QCOMPARE(SharedPrinter()->pageLayout(), before);
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A100", {"IvPrinted"}), QStringList{"N"});
}

void TestInvoiceReceipt::pickListSortsAndLeavesOut()
{
    addProduct(db(), "A", "Apple", {{"PLoc", "Shelf 2"}});
    addProduct(db(), "B", "Bolt", {{"PLoc", "Shelf 1"}});
    // S has PNoStock set to Y. Together with the line with no code and the line whose product Z is
    // not on file, it is left out of the list.
    addProduct(db(), "S", "Service", {{"PLoc", "Shelf 0"}, {"PNoStock", "Y"}});
    addDocument(db(), "A100", "I", "C1");
    addLines(db(), "A100",
             {{"A", "2.5", "Apple", "1.00", "N", "2.50"},
              {"", "9", "No code", "", "N", ""},
              {"B", "100,000.00", "Bolt", "1.00", "N", "100000.00"},
              {"Z", "7", "Not on file", "1.00", "N", "7.00"},
              {"S", "3", "Service", "1.00", "N", "3.00"}});
    const auto canvas = pickList("A100");
    QCOMPARE(canvas->ops().first().text, QStringLiteral("Pick List - A100"));
    const QStringList texts = canvas->texts();
    const qsizetype from = texts.indexOf("Date: March 07, 2024") + 1;
    // Lines sort by location, so Shelf 1 (B) comes before Shelf 2 (A). The quantity "100,000.00"
    // prints as typed, and the total of 100,000 and 2.5 gives 100,002.5. The column headings are
    // drawn after the first line.
    QCOMPARE(texts.mid(from), (QStringList{"Shelf 1", "100,000.00", "B      Bolt", "Storage Location", "Quantity",
                                           "Product Code and Item Description", "Shelf 2", "2.5", "A      Apple",
                                           "*** End of Pick List. Grand Total Quantity: 100,002.5"}));
    QVERIFY(texts.contains("Pick List for Invoice A100     Customer: Acme Ltd"));
    // The lines left out sort last ("aaa..."), so the end line starts at the margin.
    QCOMPARE(canvas->findTextContaining("*** End")->to.x(), 50);

    // Nothing to pick: the head and the end line at the margin, with no digits for a zero total.
    addDocument(db(), "A101", "I", "C1");
    const auto none = pickList("A101");
    QCOMPARE(none->texts().last(), QStringLiteral("*** End of Pick List. Grand Total Quantity: "));
    QCOMPARE(none->findTextContaining("*** End")->to.x(), 50);
}

void TestInvoiceReceipt::pickListPages()
{
    addProduct(db(), "A", "Apple", {{"PLoc", "Shelf 2"}});
    addDocument(db(), "A100", "I", "C1");
    QList<Line> lines;
    // Ninety-nine lines whose names are zero-padded, "Apple 00" to "Apple 98", so no name is a
    // prefix of another.
    for (int i = 0; i < 99; ++i)
        lines << Line{"A", "1", QStringLiteral("Apple %1").arg(i, 2, 10, QLatin1Char('0')), "1.00", "N", "1.00"};
    addLines(db(), "A100", lines);
    const auto canvas = pickList("A100");
    // Every NewPage operation starts one more page after the first.
    const int pages = int(canvas->ops(CanvasOp::NewPage).size()) + 1;
    QVERIFY(pages >= 2);
    QVERIFY(canvas->texts(1).contains("Continued on page number 2 ..."));
    const QStringList second = canvas->texts(2);
    QVERIFY(second.contains("Test Co") && second.contains("Pick List Page 2"));
    QVERIFY(second.contains("Pick List for Invoice A100     Customer: Acme Ltd"));
    // Later pages repeat the company, the page number and the invoice line, but not the column
    // headings.
    QVERIFY(!second.contains("Storage Location"));
    for (const CanvasOp &op : canvas->ops(CanvasOp::TextOut)) {
        // Text is size 10 on the first page and 8 after it, and no text reaches the page's height.
        QCOMPARE(op.font.size, op.page == 1 ? 10 : 8);
        QVERIFY(op.to.y() < canvas->pageHeight());
    }
    QCOMPARE(canvas->texts().last(), QStringLiteral("*** End of Pick List. Grand Total Quantity: 99"));
    // After a printed line the end line starts where that line's columns end: the column width of the first
    // page, and "Xx" in the smaller font.
    const CanvasOp *last = canvas->findText("A      Apple 98");
    // For example, if the last line starts at 50, the end line starts at 50 + 220 + 16 = 286.
    QCOMPARE(canvas->findTextContaining("*** End")->to.x(), last->to.x() + 22 * 10 + 2 * 8);
}

void TestInvoiceReceipt::printedPages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("printer"); // the shared printer printing to a file, else the PDF canvas
    // The receipt is checked only through the printer. The pick list is checked through both the
    // printer and the PDF canvas.
    QTest::newRow("receipt, printer to a file") << "receipt" << true;
    QTest::newRow("pick list, printer to a file") << "pick list" << true;
    QTest::newRow("pick list, PDF") << "pick list" << false;
}

// Long lines on both: every word a quarter inch inside the paper and none in another's place.
void TestInvoiceReceipt::printedPages()
{
    QFETCH(QString, kind);
    QFETCH(bool, printer);
    // A long location and the widest quantity, over seventy lines, fill the columns and run over
    // pages.
    addProduct(db(), "A", "Apple", {{"PLoc", "Shelf 2 of the far aisle"}});
    addDocument(db(), "A100", "I", "C1", {{"IvNet", "99.00"}, {"IvTot", "99.00"}, {"IvBalDue", "99.00"}});
    QList<Line> lines;
    for (int i = 0; i < 70; ++i)
        lines << Line{"A", "1234567.5", QStringLiteral("Apple %1 of a description as long as a line holds").arg(i),
                      "1.00", "N", "1.00"};
    addLines(db(), "A100", lines);
    DocNumber = "A100";
    DocMode = "INV";
    AgingCustNo = "C1";
    const QString pdf = m_company->dir->filePath("printed.pdf");
    if (printer) {
        CreateSharedPrinter(nullptr);
        SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter()->setOutputFileName(pdf);
        if (kind == "receipt")
            PrintInvoiceReceipt();
        else
            PrintPickList();
    } else {
        // The canvas lives only in this block, so it is gone before the file is read back.
        qvn::print::PdfCanvas canvas(pdf);
        const std::optional<PickListDocument> doc = LoadPickList(db(), "A100", "C1");
        QVERIFY(doc);
        DrawPickList(canvas, *doc);
    }
    QVN_VERIFY_PRINTED_PAGES(pdf);
}

QTEST_MAIN(TestInvoiceReceipt)
#include "tst_invoicereceipt.moc"
