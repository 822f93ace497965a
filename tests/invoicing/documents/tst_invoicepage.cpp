// The full-page invoice through the recording canvas: captions and banners by mode and row, the columns of the
// items as typed, the packing slip, page breaks and the totals moved down, the totals, sales messages and aging
// block; the lines of exactly one document; nothing drawn off the page whatever the settings; and the printed mark
// written only for a job that reached the printer whole.

#include "invoicing/documents/DocumentTest.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoicePage.h"
#include "platform/core/Conversion.h"
#include "platform/print/RecordingCanvas.h"
#include "support/PrintedPages.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/PrinterScale.h"
#include "shell/common/SharedPrinter.h"

#include <QPrinter>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

// Each test gets a fresh company from init, and the data slots drive the test of the same name row
// by row.
class TestInvoicePage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void captionsAndBanners_data();
    void captionsAndBanners();
    void itemColumnsAsTyped_data();
    void itemColumnsAsTyped();
    void packingSlip();
    void totalsBlock_data();
    void totalsBlock();
    void salesMessagesOrNotes();
    void agingOfTheDocumentsOwnCustomer_data();
    void agingOfTheDocumentsOwnCustomer();
    void pageBreaksAndContinuation();
    void totalsMovedDown_data();
    void totalsMovedDown();
    void linesOfExactlyOneDocument();
    void blankSlotHidesNothing();
    void nothingOffThePage_data();
    void nothingOffThePage();
    void barCodesWideEnoughToScan();
    void textClearOfTheFrames_data();
    void textClearOfTheFrames();
    void headerNotFoundEndsTheRendering();
    void customerNotFound();
    void markOnlyAfterAWholeJob();

private:
    qvn::db::Database &db() { return m_company->db(); }
    // Loads the document and draws it for the printer target onto a new recording canvas. The
    // canvas is returned even when loading fails, with nothing recorded.
    std::unique_ptr<RecordingCanvas> render(const QString &number, const QString &mode, const QString &custNo = "C1");
    void addStandardInvoice(const QString &number = "A100", FieldValues more = {});

    // Replaced in every init and released in every cleanup, so no rows carry over between tests.
    std::unique_ptr<ManagerTestCompany> m_company;
};

// Customer C1 carries the notes "Call first", which salesMessagesOrNotes expects in place of the
// sales messages.
void TestInvoicePage::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    // Rendering runs with DocBatchMode off in every test.
    DocBatchMode = false;
    addCustomer(db(), "C1", "Acme Ltd", {{"CustAdd1", "2 High Road"}, {"CustAdd2", "Leeds"}, {"CNotes", "Call first"}});
}

void TestInvoicePage::cleanup()
{
    // The shared printer is created only by markOnlyAfterAWholeJob; destroying it here keeps later
    // tests from printing to it. The forms globals are cleared so the next init starts from
    // defaults.
    DestroySharedPrinter();
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
}

std::unique_ptr<RecordingCanvas> TestInvoicePage::render(const QString &number, const QString &mode,
                                                         const QString &custNo)
{
    auto canvas = std::make_unique<RecordingCanvas>();
    // LoadInvoicePage yields no document when the header is missing, and then nothing is drawn at
    // all; headerNotFoundEndsTheRendering relies on the empty canvas.
    const std::optional<InvoicePageDocument> doc = LoadInvoicePage(db(), number, mode, custNo);
    if (doc)
        DrawInvoicePage(*canvas, *doc, PageTarget::Printer);
    return canvas;
}

void TestInvoicePage::addStandardInvoice(const QString &number, FieldValues more)
{
    // Each prepend puts its default ahead of the caller's fields. Because withFields lets later
    // entries win, anything the caller passes overrides these amounts.
    more.prepend({"IvNet", "36.00"});
    more.prepend({"IvTax", "3.60"});
    more.prepend({"IvTot", "39.60"});
    more.prepend({"IvBalDue", "39.60"});
    // The type is "Q" only when the caller passes exactly that pair, and "I" otherwise. The
    // caller's IvTran also stays in `more`, so it overrides the chosen type in any case.
    addDocument(db(), number, more.contains({"IvTran", "Q"}) ? "Q" : "I", "C1", more);
    // The single line gives 3 × 12.00 = 36.00, which matches the net amount of 36.00 stored above.
    addLines(db(), number, {{"A", "3", "Apple", "12.00", "Y", "36.00"}});
}

// ---- captions ---------------------------------------------------------------------------------------------------

void TestInvoicePage::captionsAndBanners_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("duplicateSetting");
    QTest::addColumn<bool>("letterhead");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("banner");

    // A first printing never shows the duplicate banner. A reprint shows it only when
    // printDuplicate is on. A negative balance turns the invoice caption into the credit caption,
    // and type "R" gives the repeat-master caption even on letterhead.
    QTest::newRow("first printing") << "INV"
                                    << "I"
                                    << "N"
                                    << "39.60" << true << false << "Invoice - A100"
                                    << "I N V O I C E" << false;
    QTest::newRow("reprint, duplicate on") << "INV"
                                           << "I"
                                           << "Y"
                                           << "39.60" << true << false << "Invoice - A100"
                                           << "I N V O I C E" << true;
    QTest::newRow("reprint, duplicate off") << "INV"
                                            << "I"
                                            << "Y"
                                            << "39.60" << false << false << "Invoice - A100"
                                            << "I N V O I C E" << false;
    QTest::newRow("credit") << "INV"
                            << "I"
                            << "N"
                            << "-5.00" << true << false << "Invoice - A100"
                            << "C  R  E  D  I  T" << false;
    QTest::newRow("repeat master") << "INV"
                                   << "R"
                                   << "N"
                                   << "0.00" << true << false << "Invoice - A100"
                                   << "REPEAT MASTER SETUP" << false;
    QTest::newRow("repeat master, letterhead") << "INV"
                                               << "R"
                                               << "N"
                                               << "0.00" << true << true << "Invoice - A100"
                                               << "REPEAT MASTER SETUP" << false;
    // On letterhead an ordinary invoice has no caption at all, so the position check below is
    // skipped for this row.
    QTest::newRow("letterhead") << "INV"
                                << "I"
                                << "N"
                                << "39.60" << true << true << "Invoice - A100"
                                << "" << false;
    QTest::newRow("quote") << "QUO"
                           << "Q"
                           << "Y"
                           << "39.60" << true << false << "Quote - A100"
                           << "Q U O T E" << false;
    QTest::newRow("packing slip") << "PSL"
                                  << "I"
                                  << "Y"
                                  << "39.60" << true << false << "Packing Slip - A100"
                                  << "PACKING SLIP" << false;
    QTest::newRow("file copy") << "FCP"
                               << "I"
                               << "Y"
                               << "39.60" << true << false << "File Copy - A100"
                               << "FILE COPY" << false;
}

void TestInvoicePage::captionsAndBanners()
{
    QFETCH(QString, mode);
    QFETCH(QString, tran);
    QFETCH(QString, printed);
    QFETCH(QString, balance);
    QFETCH(bool, duplicateSetting);
    QFETCH(bool, letterhead);
    QFETCH(QString, title);
    QFETCH(QString, caption);
    QFETCH(bool, banner);
    FormSettings.printDuplicate = duplicateSetting;
    FormSettings.letterheadStyle = letterhead;
    addDocument(db(), "A100", tran, "C1", {{"IvPrinted", printed}, {"IvBalDue", balance}});
    const auto canvas = render("A100", mode);

    // The first recorded op begins the job, and its text is the job title built from the mode and
    // the number.
    QCOMPARE(canvas->ops().first().kind, CanvasOp::BeginDoc);
    QCOMPARE(canvas->ops().first().text, title);
    const int W = canvas->pageWidth();
    const int half = W / 2;
    // Every known caption is checked, so a row passes only when its expected caption is drawn and
    // none of the others is.
    const QStringList captions = {"I N V O I C E", "C  R  E  D  I  T", "REPEAT MASTER SETUP",
                                  "Q U O T E",     "PACKING SLIP",     "FILE COPY"};
    for (const QString &c : captions)
        QCOMPARE(bool(canvas->findText(c)), c == caption);
    if (!caption.isEmpty()) {
        const CanvasOp *op = canvas->findText(caption);
        const int width = int(caption.size()) * 16; // the caption font of the fake metric
        // The caption width is its character count times 16. "I N V O I C E" has 13 characters, so
        // it is 208 wide and is centred in the right half at half + (half − 208) / 2. On
        // letterhead it starts 150 past the middle instead.
        const int x = letterhead ? half + 150 : half + (half - width) / 2;
        QCOMPARE(op->to.x(), x);
    }
    QCOMPARE(bool(canvas->findText("** Duplicate **")), banner);
    // The letterhead leaves the number and the company block to the paper.
    QCOMPARE(bool(canvas->findText("A100")), !letterhead);
    QCOMPARE(bool(canvas->findText("Test Co")), !letterhead);
}

// ---- items ------------------------------------------------------------------------------------------------------

void TestInvoicePage::itemColumnsAsTyped_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("shownQuantity");
    QTest::addColumn<QString>("shownPrice");
    QTest::addColumn<QString>("shownExtension");

    // Shown values follow the typed text, not a fixed format. Thousands separators are added, a
    // quantity or price with more than four decimals is shown whole, and only the first ten
    // characters are kept, as in "1,234,567.". An extension is shown with two decimals.
    QTest::newRow("one decimal") << "2.5"
                                 << "1.5"
                                 << "3.75"
                                 << "2.5"
                                 << "1.5"
                                 << "3.75";
    QTest::newRow("thousands, two decimals") << "1234.50"
                                             << "1000"
                                             << "1234500"
                                             << "1,234.50"
                                             << "1,000"
                                             << "1,234,500.00";
    QTest::newRow("whole") << "3"
                           << "12.123456"
                           << "36.37"
                           << "3"
                           << "12.123456"
                           << "36.37";
    QTest::newRow("more than four decimals") << "2.12345"
                                             << "1.1234567"
                                             << "2.38"
                                             << "2"
                                             << "1"
                                             << "2.38";
    QTest::newRow("ten characters kept") << "1234567.5"
                                         << "1"
                                         << "1234567.50"
                                         << "1,234,567."
                                         << "1"
                                         << "1,234,567.50";
    QTest::newRow("no extension") << "1"
                                  << ""
                                  << ""
                                  << "1"
                                  << ""
                                  << "";
    // A line with only a description shows a single space in the price column.
    QTest::newRow("description only") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << " "
                                      << "";
}

void TestInvoicePage::itemColumnsAsTyped()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, extension);
    QFETCH(QString, shownQuantity);
    QFETCH(QString, shownPrice);
    QFETCH(QString, shownExtension);
    addDocument(db(), "A100", "I", "C1");
    addLines(db(), "A100", {{"P1", quantity, "Widget", price, "Y", extension}});
    const auto canvas = render("A100", "INV");

    const CanvasOp *description = canvas->findText("Widget");
    QVERIFY(description);
    // Everything drawn at the same height as the description counts as part of that item's row.
    const int row = description->to.y();
    QStringList onRow;
    for (const auto &[at, text] : textsWithPlaces(*canvas))
        if (at.y() == row)
            onRow << text;
    // The "T" is the mark for the taxed flag "Y". The product code "P1" is not in the row with
    // these settings.
    QCOMPARE(onRow, (QStringList{shownQuantity, "Widget", shownPrice, "T", shownExtension}));
}

void TestInvoicePage::packingSlip()
{
    addDocument(db(), "A100", "I", "C1", {{"IvNet", "40.00"}, {"IvTot", "40.00"}, {"IvBalDue", "40.00"}});
    // Lines include a priced item, a sub-total, a text-only line, a discount and a zero-priced
    // coupon, to check what a packing slip keeps and hides.
    addLines(db(), "A100",
             {{"A", "3", "Apple", "12.00", "N", "36.00"},
              {"SUB-TOTAL", "", "*** Sub-Total SUB-TOTAL $36.00", "", "", ""},
              {"", "", "Gift wrapped", "", "", ""},
              {"DISCOUNT10", "", "10% Discount", "-3.60", "", "-3.60"},
              {"COUPON", "1", "Discount coupon", "0.00", "N", "0.00"}});
    const auto canvas = render("A100", "PSL");
    const QStringList texts = canvas->texts();
    // Prices and extensions are hidden behind ten x's. The test expects exactly two such
    // placeholders, and neither of the amounts 12.00 or 36.00.
    QCOMPARE(texts.count("xxxxxxxxxx"), 2);
    QVERIFY(!texts.contains("12.00") && !texts.contains("36.00"));
    QVERIFY(!canvas->findTextContaining("Sub-Total") && !canvas->findTextContaining("Discount"));
    QVERIFY(texts.contains("Gift wrapped"));
    // The packing-slip notice takes the place of the totals, the balance and the aging block.
    QVERIFY(texts.contains("This is a packing slip. Please pay from invoice."));
    QVERIFY(!canvas->findText("Total:") && !canvas->findText("Balance Due:"));
    QVERIFY(!canvas->findTextContaining("Total Account Balance"));
}

// ---- totals -----------------------------------------------------------------------------------------------------

void TestInvoicePage::totalsBlock_data()
{
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("taxCaption");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("pdDate");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("open invoice") << "I"
                                  << "Sales Tax:"
                                  << "3.60"
                                  << "0.00"
                                  << "39.60"
                                  << "" << QStringList{"Total:",       "$36.00", "Sales Tax:",   "$3.60",
                                                       "Grand Total:", "$39.60", "Balance Due:", "$39.60"};
    // With an empty tax caption the tax row is dropped, but a set caption still shows a tax of
    // $0.00. The grand total is the stored 39.60 whatever the tax.
    QTest::newRow("no tax caption, no tax")
        << "I"
        << ""
        << "0.00"
        << "0.00"
        << "36.00"
        << "" << QStringList{"Total:", "$36.00", "Grand Total:", "$39.60", "Balance Due:", "$36.00"};
    QTest::newRow("tax caption, zero tax")
        << "I"
        << "VAT:"
        << "0.00"
        << "0.00"
        << "36.00"
        << "" << QStringList{"Total:", "$36.00", "VAT:", "$0.00", "Grand Total:", "$39.60", "Balance Due:", "$36.00"};
    // Partial payments for an ordinary invoice show the stored paid amount without the currency
    // symbol.
    QTest::newRow("part paid")
        << "I"
        << "Sales Tax:"
        << "3.60"
        << "10.00"
        << "29.60"
        << ""
        << QStringList{
               "Total:",       "$36.00", "Sales Tax:", "$3.60", "Grand Total:", "$39.60", "Partial Payments: 10.00",
               "Balance Due:", "$29.60"};
    // For type "Z" the row shows the total less the balance, with the symbol: 39.60 − 9.60 =
    // $30.00. This is shown even though the paid field is 0.00.
    QTest::newRow("partial payments row")
        << "Z"
        << "Sales Tax:"
        << "3.60"
        << "0.00"
        << "9.60"
        << ""
        << QStringList{
               "Total:",       "$36.00", "Sales Tax:", "$3.60", "Grand Total:", "$39.60", "Partial Payments: $30.00",
               "Balance Due:", "$9.60"};
    // The stored paid date 2024/03/20 is shown written out, together with the paid amount.
    QTest::newRow("paid") << "I"
                          << "Sales Tax:"
                          << "3.60"
                          << "39.60"
                          << "0.00"
                          << "2024/03/20"
                          << QStringList{"Total:",
                                         "$36.00",
                                         "Sales Tax:",
                                         "$3.60",
                                         "Grand Total:",
                                         "$39.60",
                                         "Paid Date: March 20, 2024",
                                         "Paid Amount: $39.60",
                                         "Balance Due:",
                                         "$0.00"};
    // A quote ends with its notice and has no balance line.
    QTest::newRow("quote") << "Q"
                           << "Sales Tax:"
                           << "3.60"
                           << "0.00"
                           << "39.60"
                           << "" << QStringList{"Total:",       "$36.00", "Sales Tax:",           "$3.60",
                                                "Grand Total:", "$39.60", "This is only a quote."};
}

void TestInvoicePage::totalsBlock()
{
    QFETCH(QString, tran);
    QFETCH(QString, taxCaption);
    QFETCH(QString, tax);
    QFETCH(QString, paid);
    QFETCH(QString, balance);
    QFETCH(QString, pdDate);
    QFETCH(QStringList, expected);
    // The tax caption is read from the global at drawing time, so each row sets it before
    // rendering.
    TaxCaption = taxCaption;
    // Aging and sales messages are off, so that the totals block is the last text drawn and the
    // exact comparison from "Total:" to the end holds.
    FormSettings.customerAging = false;
    FormSettings.salesMessage = false;
    addDocument(db(), "A100", tran, "C1",
                {{"IvNet", "36.00"},
                 {"IvTax", tax},
                 {"IvTot", "39.60"},
                 {"IvPaid", paid},
                 {"IvBalDue", balance},
                 {"IvPdDate", pdDate}});
    addLines(db(), "A100", {{"A", "3", "Apple", "12.00", "Y", "36.00"}});
    const auto canvas = render("A100", tran == "Q" ? "QUO" : "INV");
    const QStringList texts = canvas->texts();
    const qsizetype from = texts.indexOf("Total:");
    // "Total:" must exist and must not be the first text, since the header and the items come
    // before it.
    QVERIFY(from > 0);
    QCOMPARE(texts.mid(from), expected);

    // The amounts line up on their right edge; a paid date stands on the grand total's row.
    const CanvasOp *grand = canvas->findText("$39.60");
    const CanvasOp *net = canvas->findText("$36.00");
    // Both amounts have six characters at body font size 10. Their right edges, the start plus 60,
    // coincide only when the two start points are equal.
    QCOMPARE(grand->to.x() + 6 * 10, net->to.x() + 6 * 10);
    // Only the paid row has a paid date, and for it the date must sit on the grand total's line.
    if (const CanvasOp *paidDate = canvas->findTextContaining("Paid Date:"))
        QCOMPARE(paidDate->to.y(), canvas->findText("Grand Total:")->to.y());
}

void TestInvoicePage::salesMessagesOrNotes()
{
    // The padding is trimmed before drawing, and the message is looked up without its spaces.
    SalesMsg2 = QStringLiteral("  Second line  ");
    addStandardInvoice();
    auto canvas = render("A100", "INV");
    const int H = canvas->pageHeight();
    const int h = 20;
    const CanvasOp *first = canvas->findText("Thank you for your business");
    QVERIFY(first);
    // The line height is 20, twice the font size of 10. The first message sits at H − 7·20 − 100 =
    // H − 240, and the second one line lower.
    QCOMPARE(first->to.y(), H - 7 * h - 100);
    QCOMPARE(canvas->findText("Second line")->to.y(), H - 6 * h - 100);

    // A customer who asks for the notes gets them in place of the messages.
    editRecord(db(), "Customer", "custno", "CustNo", "C1", {{"CE1", "Y"}});
    canvas = render("A100", "INV");
    QVERIFY(!canvas->findText("Thank you for your business"));
    QCOMPARE(canvas->findText("Call first")->to.y(), H - 7 * h - 100);
}

void TestInvoicePage::agingOfTheDocumentsOwnCustomer_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("block");
    QTest::newRow("invoice") << "INV" << true;
    QTest::newRow("file copy") << "FCP" << true;
    QTest::newRow("quote") << "QUO" << false;
    QTest::newRow("packing slip") << "PSL" << false;
}

void TestInvoicePage::agingOfTheDocumentsOwnCustomer()
{
    QFETCH(QString, mode);
    QFETCH(bool, block);
    // Dates are relative to today, so one document falls in the current band and the other, 45
    // days old, falls in the 31–60 band.
    const QString today = QDate::currentDate().toString("MM/dd/yyyy");
    const QString old = QDate::currentDate().addDays(-45).toString("MM/dd/yyyy");
    addDocument(db(), "A100", mode == "QUO" ? "Q" : "I", "C1", {{"IvDate", today}, {"IvBalDue", "39.60"}});
    addDocument(db(), "A101", "I", "C1", {{"IvDate", old}, {"IvBalDue", "10.00"}});
    // Another customer aged last must not show through.
    addCustomer(db(), "C2", "Other");
    addDocument(db(), "B1", "I", "C2", {{"IvDate", today}, {"IvBalDue", "999.00"}});
    // Leaves aging computed for another customer. Drawing A100 must age C1 itself and not reuse
    // that result.
    AgingCustNo = "C2";
    ComputeCustomerAging();
    const auto canvas = render("A100", mode);
    // C1's balances add up to 39.60 + 10.00 = 49.60. B1's 999.00 belongs to C2 and must never
    // appear.
    QCOMPARE(bool(canvas->findText("Total Account Balance: 49.60")), block);
    QCOMPARE(bool(canvas->findText("31-60: 10.00")), block);
    QCOMPARE(bool(canvas->findText("Current: 39.60")), block);
    QCOMPARE(bool(canvas->findText("Over 90: 0.00")), block);
    QVERIFY(!canvas->findTextContaining("999.00"));
}

// ---- pages ------------------------------------------------------------------------------------------------------

void TestInvoicePage::pageBreaksAndContinuation()
{
    addDocument(db(), "A100", "I", "C1", {{"IvShip1", "Dock 4"}});
    QList<Line> lines;
    // Two hundred lines are more than one page holds, which forces at least one page break.
    for (int i = 1; i <= 200; ++i)
        lines << Line{"P", "1", QStringLiteral("Item %1").arg(i), "1.00", "N", "1.00"};
    addLines(db(), "A100", lines);
    const auto canvas = render("A100", "INV");
    // Pages are counted as the page breaks plus one.
    const int pages = canvas->ops(CanvasOp::NewPage).size() + 1;
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    for (int p = 1; p <= pages; ++p) {
        const QStringList texts = canvas->texts(p);
        // The customer and the ship-to address are repeated on every page. A later page shows its
        // page number instead of the document number.
        QVERIFY(texts.contains("Acme Ltd") && texts.contains("Dock 4"));
        if (p > 1) {
            QVERIFY(texts.contains(QStringLiteral("page %1").arg(p)));
            QVERIFY(!texts.contains("A100"));
        }
        if (p < pages)
            QVERIFY(texts.contains(QStringLiteral("Continued on page number %1 ...").arg(p + 1)));
    }
    for (int i = 1; i <= 200; ++i)
        QVERIFY(canvas->findText(QStringLiteral("Item %1").arg(i)));
    QVERIFY(canvas->texts(pages).contains("Grand Total:"));

    // With no lines at all the table and the totals still stand in their columns.
    addDocument(db(), "A200", "I", "C1");
    const auto empty = render("A200", "INV");
    QCOMPARE(empty->ops(CanvasOp::NewPage).size(), 0);
    QVERIFY(empty->findText("Grand Total:")->to.x() > empty->findText("Date: March 07, 2024")->to.x());
}

void TestInvoicePage::totalsMovedDown_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<QString>("maxLines");
    QTest::addColumn<int>("movedBy");
    // Moved by maxLines − counted + 1 lines while the count fits, for example 10 − 3 + 1 = 8.
    // Beyond maxLines there is no move. A maxLines larger than a page can hold is capped, which
    // the negative row marks.
    QTest::newRow("3 of 10") << 3 << "10" << 8;
    QTest::newRow("10 of 10") << 10 << "10" << 1;
    QTest::newRow("11 of 10") << 11 << "10" << 0;
    QTest::newRow("more than fit") << 1 << "99" << -1;
}

void TestInvoicePage::totalsMovedDown()
{
    QFETCH(int, counted);
    QFETCH(QString, maxLines);
    QFETCH(int, movedBy);
    FormSettings.maxLines = maxLines;
    // A body font size of 20 gives a line height of 2 × 20 = 40, which the expected moves are
    // measured in.
    BodyFont.size = 20;
    const int h = 2 * BodyFont.size;
    FormSettings.customerAging = false;
    FormSettings.salesMessage = false;
    addDocument(db(), "A100", "I", "C1");
    QList<Line> lines;
    for (int i = 0; i < counted; ++i)
        lines << Line{"", "1", "Item", "1.00", "N", "1.00"};
    addLines(db(), "A100", lines);
    // The position of "Total:" with moving off is the baseline the moved position is compared
    // against.
    FormSettings.moveDownTotals = false;
    const int plain = render("A100", "INV")->findText("Total:")->to.y();
    FormSettings.moveDownTotals = true;
    const auto canvas = render("A100", "INV");
    const int moved = canvas->findText("Total:")->to.y();
    if (movedBy >= 0) {
        QCOMPARE(moved - plain, movedBy * h);
    } else {
        // Moved at most to where a page of items ends: the block stays on the page.
        QVERIFY(moved > plain);
        // The cap is the page height less 11 lines, plus two half lines, which is 10 lines above
        // the page bottom. With a line height of 40 that is pageHeight − 400.
        QCOMPARE(moved, canvas->pageHeight() - 11 * h + h / 2 + h / 2);
        for (const auto &[at, text] : textsWithPlaces(*canvas))
            QVERIFY2(at.y() + h <= canvas->pageHeight(), qPrintable(text));
    }
}

void TestInvoicePage::linesOfExactlyOneDocument()
{
    addDocument(db(), "A1000", "I", "C1");
    addDocument(db(), "A100001", "I", "C1");
    // Line keys interleave: "A100001" is line 1 of A1000 and the start of every key of A100001.
    addLines(db(), "A100001", {{"X", "1", "Other document", "1.00", "N", "1.00"}});
    addLines(db(), "A1000", {{"A", "1", "First", "1.00", "N", "1.00"}, {"B", "1", "Second", "1.00", "N", "1.00"}});
    // Continues A1000's numbering at "A100003", so the third line's key comes after A100001's own
    // keys.
    addLines(db(), "A1000", {{"C", "1", "Third", "1.00", "N", "1.00"}}, 3);
    const auto canvas = render("A1000", "INV");
    QVERIFY(canvas->findText("First") && canvas->findText("Second") && canvas->findText("Third"));
    QVERIFY(!canvas->findText("Other document"));
    QVERIFY(canvas->findText("First")->to.y() < canvas->findText("Third")->to.y());
    const auto other = render("A100001", "INV");
    QVERIFY(other->findText("Other document") && !other->findText("First"));
}

void TestInvoicePage::blankSlotHidesNothing()
{
    addDocument(db(), "A100", "I", "C1");
    // A line with no code, no quantity and no description still draws its amount, and the lines
    // after it still follow.
    addLines(db(), "A100", {{"", "", "", "5.00", "N", "5.00"}, {"B", "1", "Last line", "1.00", "N", "1.00"}});
    const auto canvas = render("A100", "INV");
    QVERIFY(canvas->findText("Last line"));
    QVERIFY(canvas->findText("5.00"));
}

void TestInvoicePage::textClearOfTheFrames_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("pdf");
    // Every mode is run once for the printer and once for PDF.
    for (const bool pdf : {false, true})
        for (const char *mode : {"INV", "QUO", "PSL"})
            QTest::addRow("%s, %s", mode, pdf ? "PDF" : "printer") << QString::fromLatin1(mode) << pdf;
}

// Every frame the forms settings draw (the box, the rules, the column lines, the aging block's shading) with the
// shipped margin of 0: the company lines, the date, the terms and the aging line start clear of the box's line, and
// no text touches a column's line, measured as printed.
void TestInvoicePage::textClearOfTheFrames()
{
    QFETCH(QString, mode);
    QFETCH(bool, pdf);
    // The left margin of 0 puts the text closest to the box's line.
    FormSettings.leftMargin = "0";
    FormSettings.useShading = true;
    addStandardInvoice("A100", {{"IvTran", mode == "QUO" ? "Q" : "I"}, {"IvTerms", "Net 30"}});
    // A second open document of C1, so the customer's account holds more than the invoice being
    // drawn.
    addDocument(db(), "A0", "I", "C1", {{"IvTot", "5.00"}, {"IvBalDue", "5.00"}});
    // For PDF the canvas takes the page size and resolution given here, and for the printer its
    // defaults.
    RecordingCanvas canvas = pdf ? RecordingCanvas(2031, 2666, 254, 254) : RecordingCanvas();
    measureAsPrinted(canvas);
    const std::optional<InvoicePageDocument> doc = LoadInvoicePage(db(), "A100", mode, "C1");
    QVERIFY(doc);
    DrawInvoicePage(canvas, *doc, pdf ? PageTarget::Pdf : PageTarget::Printer);
    QVERIFY(canvas.findTextContaining(QStringLiteral("Payment Terms")));
    if (mode == "INV")
        QVERIFY(canvas.findTextContaining(AgingCaption1.trimmed()));
    // Lists every text that touches a frame line; the row passes only when the list is empty, and
    // on failure the message names each offending text.
    const QStringList touching = textsOnFrameLines(canvas);
    QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QLatin1Char('\n'))));
}

void TestInvoicePage::nothingOffThePage_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<bool>("everything");
    // The shading spacing rows cover "00", "0" and an empty value alongside the usual 8. The last
    // row turns every optional part off.
    QTest::newRow("no lines, spacing 00") << 0 << "00" << true;
    QTest::newRow("no lines, spacing 0") << 0 << "0" << true;
    QTest::newRow("one line, spacing empty") << 1 << "" << true;
    QTest::newRow("120 lines, spacing 8") << 120 << "8" << true;
    QTest::newRow("120 lines, every setting off") << 120 << "8" << false;
}

void TestInvoicePage::nothingOffThePage()
{
    QFETCH(int, lines);
    QFETCH(QString, spacing);
    QFETCH(bool, everything);
    FormSettings.shadingLineSpacing = spacing;
    FormSettings.useShading = everything;
    FormSettings.moveDownTotals = everything;
    FormSettings.printProductCodes = everything;
    FormSettings.customerAging = everything;
    FormSettings.salesMessage = everything;
    POFormSettings.printInvoiceQtyTotal = everything ? "Y" : "N";
    POFormSettings.skipLineBetweenItems = everything ? "Y" : "N";
    BarCodesOnInv = everything ? "Y" : "N";
    BarCodeInvNos = everything ? "Y" : "N";
    addStandardInvoice("A100", {{"IvShip1", "Dock 4"}});
    QList<Line> more;
    for (int i = 1; i < lines; ++i)
        more << Line{QStringLiteral("P%1").arg(i), "2", QString("Long description ").repeated(8), "1.00", "Y", "2.00"};
    addLines(db(), "A100", more, 2);
    // For zero lines the standard invoice's only line is deleted, since the table is open at its
    // first and only record.
    if (lines == 0) {
        qvn::db::Table t(&db(), "idetail");
        t.open();
        t.deleteRecord();
    }
    // No autoOk here, so the test expects no scripted dialog failure to be recorded while drawing.
    DialogScript script;
    const auto canvas = render("A100", "INV");
    // The job must reach its end, not stop part way through.
    QVERIFY(canvas->ops().last().kind == CanvasOp::EndDoc);
    const QRect page(0, 0, canvas->pageWidth(), canvas->pageHeight());
    for (const CanvasOp &op : canvas->ops()) {
        if (op.kind == CanvasOp::TextOut)
            QVERIFY2(page.contains(op.to) && op.to.y() + 2 * op.font.size <= page.bottom(), qPrintable(op.text));
        if (op.kind == CanvasOp::LineTo || op.kind == CanvasOp::Rectangle)
            QVERIFY(page.contains(op.to) && page.contains(op.from));
        if (op.kind == CanvasOp::FillRect || op.kind == CanvasOp::StretchDraw)
            QVERIFY(page.contains(op.rect));
    }
    // Shading lines a spacing apart, none of them at the same place twice.
    if (everything) {
        QList<int> shading;
        for (const CanvasOp &op : canvas->ops(CanvasOp::LineTo))
            if (op.pen.width == 1 && op.page == 1)
                shading << op.to.y();
        QVERIFY(shading.size() > 3);
        QCOMPARE(shading.at(1) - shading.at(0), 8);
    }
    QVERIFY(script.failures().isEmpty());
}

// The number's bar code and a product's, printed in boxes of "XXXXXXXXXX", are as wide as their codes need for bars
// a scanner reads (7.5 mil, 2.25 dots at 300 dots an inch; Code 39 takes 13 of them a character, start and stop and
// the check character included), the product's its quiet zone of ten such bars (23 dots) clear of the description
// column's ruled line, which stands closer to the description's left edge.
void TestInvoicePage::barCodesWideEnoughToScan()
{
    BarCodesOnInv = "Y";
    BarCodeInvNos = "Y";
    addDocument(db(), "A100", "I", "C1");
    addLines(db(), "A100", {{"PRODUCTCODE-TOO-LONG", "1", "Widget", "1.00", "Y", "1.00"}});
    DialogScript script;
    const auto canvas = render("A100", "INV");
    QVERIFY(script.failures().isEmpty());
    QVERIFY(script.messageTexts().isEmpty());
    QList<QRect> boxes;
    // Bar-code boxes are the white fills, one for the number and one for the product code.
    for (const CanvasOp &op : canvas->ops(CanvasOp::FillRect))
        if (op.brush.color == QColor(Qt::white))
            boxes << op.rect;
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).width(), 203); // "A100": 7 characters
    // The number's box must end at least 100 short of the right edge of the page.
    QVERIFY(boxes.at(0).right() <= canvas->pageWidth() - 100);
    QCOMPARE(boxes.at(1).width(), 671); // 23 characters
    const int description = canvas->findText("Widget")->to.x();
    int rule = 0;
    // The rule is the rightmost vertical line left of the description.
    for (const CanvasOp &op : canvas->ops(CanvasOp::LineTo))
        if (op.from.x() == op.to.x() && op.to.x() < description)
            rule = std::max(rule, op.to.x());
    // The rule must lie within 23 of the description's start, which is the case the quiet zone
    // guards against.
    QVERIFY(rule > description - 23);
    QCOMPARE(boxes.at(1).left(), rule + 2 + 23); // the rule's pen 2 wide
}

// ---- failures and the printed mark ------------------------------------------------------------------------------

void TestInvoicePage::headerNotFoundEndsTheRendering()
{
    // autoOk answers the message box, so the test does not wait on it.
    DialogScript script;
    script.autoOk();
    const auto canvas = render("A999", "INV");
    // A missing header draws nothing at all, not even the start of the job.
    QVERIFY(canvas->ops().isEmpty());
    QCOMPARE(script.messageTexts(), QStringList{"Did not find invoice header record."});
}

void TestInvoicePage::customerNotFound()
{
    // C9 has no customer row.
    addDocument(db(), "A100", "I", "C9", {{"IvShip1", "Dock 4"}});
    DialogScript script;
    script.autoOk();
    const auto canvas = render("A100", "INV", "C9");
    QCOMPARE(script.messageTexts(), QStringList{"I do not find this customer number in your customer database."});
    // The notice stands in for the customer's address, the totals are still drawn, and the ship-to
    // address is left out.
    const CanvasOp *notice = canvas->findText("** INVALID CUSTOMER NUMBER **");
    QVERIFY(notice);
    QVERIFY(canvas->findText("Grand Total:"));
    QVERIFY(!canvas->findText("Dock 4"));
}

void TestInvoicePage::markOnlyAfterAWholeJob()
{
    addStandardInvoice("A100");
    addStandardInvoice("A101");
    // PrintInvoicePage reads the document, the mode and the aging customer from these globals
    // instead of taking arguments.
    DocNumber = "A101";
    DocMode = "INV";
    AgingCustNo = "C1";
    // Without a printer the job fails before it begins: no mark.
    QVERIFY_THROWS_EXCEPTION(qvn::print::CanvasError, PrintInvoicePage());
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A101", {"IvPrinted"}), QStringList{"N"});

    // The shared printer writes a PDF file, so the job can run to its end without a device.
    CreateSharedPrinter(nullptr);
    const QString pdf = m_company->dir->filePath("printed.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    // A stored amount that is no number ends the job half drawn: it is dropped and marks nothing.
    editRecord(db(), "Invs", "ino", "IvNum", "A101", {{"IvNet", "3O.00"}});
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, PrintInvoicePage());
    QCOMPARE(recordFields(db(), "Invs", "ino", "IvNum", "A101", {"IvPrinted"}), QStringList{"N"});

    // A whole job marks its own row, and only it.
    DocNumber = "A100";
    // A whole job returns a message naming the output file.
    QCOMPARE(PrintInvoicePage(), QStringLiteral("Document: A100 was sent to the file \"%1\".").arg(pdf));
    // Checks IvPrinted row by row in the order the two documents were added: only A100 is marked.
    QCOMPARE(columnOf(db(), "Invs", "IvPrinted"), (QStringList{"Y", "N"}));
    // The file must exist and must not be empty.
    QVERIFY(QFileInfo(pdf).size() > 0);
}

// Runs every private slot of the class as a test, with a Qt application in place.
QTEST_MAIN(TestInvoicePage)
#include "tst_invoicepage.moc"
