// The quick view: its page through the recording canvas (addresses, item columns, totals and payment state, the
// quantity total without sub-total and discount lines), its caption and printed note as tables, and the window
// shown on the manager's row: nothing of another customer or document, "+" and "-", the receipt-mode note.

#include "invoicing/documents/DocumentTest.h"
#include "support/WindowChecks.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/ShowInv.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/session/DataModule.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

// Each slot runs against a fresh company built in init and torn down in cleanup, so documents
// added by one test never reach another, and the global window and form settings are rebuilt
// around each test.
class TestShowInv : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void page();
    void paymentState_data();
    void paymentState();
    void caption_data();
    void caption();
    void printedText_data();
    void printedText();
    void windowShowsOnlyItsOwnDocument();
    void plusAndMinus();

private:
    qvn::db::Database &db() { return m_company->db(); }
    // Dereferences the header lookup without a check, so the number must already be on file before
    // a preview is loaded.
    InvoicePreview preview(const QString &number);
    // Shows the window on the row of the number, as the View command does.
    void showOn(const QString &number, const std::function<void(TShowInv *)> &check);

    std::unique_ptr<ManagerTestCompany> m_company;
};

// Product codes and the quantity total are switched on because page() looks for "Product Code: A"
// and "Total Quantity". C3 is added so that windowShowsOnlyItsOwnDocument has a customer that
// sorts just after the missing C2.
void TestShowInv::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    FormSettings.printProductCodes = true;
    POFormSettings.printInvoiceQtyTotal = "Y";
    addCustomer(db(), "C1", "Acme Ltd", {{"CustAdd1", "2 High Road"}, {"CustAdd2", "Leeds"}});
    addCustomer(db(), "C3", "Next Customer Ltd", {{"CustAdd1", "9 Other Road"}});
    // The global window is created fresh for each test, and showOn shows this same instance.
    ShowInv = new TShowInv;
}

void TestShowInv::cleanup()
{
    // The window is deleted before the company goes. The global settings then return to their
    // defaults, and the last check fails the test if any top-level window is still open.
    delete ShowInv;
    ShowInv = nullptr;
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
    verifyNoTopLevelWindowsLeft();
}

InvoicePreview TestShowInv::preview(const QString &number)
{
    return LoadInvoicePreview(db(), *FindInvoiceHeader(db(), number), number);
}

void TestShowInv::showOn(const QString &number, const std::function<void(TShowInv *)> &check)
{
    // Puts the invoice table on the number through the "ino" index, as a row picked in the manager
    // would be. The test stops here if the key is not found.
    qvn::db::Table &invs = *DataModule1->InvTbl;
    invs.setIndexName("ino");
    invs.open();
    invs.setKey();
    invs.fieldByName("IvNum").setAsString(number);
    QVERIFY(invs.gotoKey());
    DocNumber = number;
    // The script answers the modal window while it is open: the check runs against the live
    // window, which then closes with OK.
    DialogScript script;
    script.onModal<TShowInv>([&](TShowInv *w) {
        check(w);
        return int(qvn::ui::mrOk);
    });
    qvn::ui::ShowModal(ShowInv);
    invs.close();
    // After the window closes, any problem the script recorded fails the test with the script's
    // own report.
    QVERIFY2(script.isClean(), qPrintable(script.problems()));
}

void TestShowInv::page()
{
    addDocument(
        db(), "A100", "I", "C1",
        {{"IvShip1", "Dock 4"}, {"IvNet", "41.00"}, {"IvTax", "0.00"}, {"IvTot", "41.00"}, {"IvBalDue", "41.00"}});
    // Judging by the checks below, the fields are code, quantity, description, unit price, a Y/N
    // flag and extension. Only the "A" line adds to the quantity total, 1234.5. The sub-total line
    // has no quantity, and DISCOUNT10 is left out by its code. The "D" line is left out by its
    // "Discount" description alone, so its 2 is not added.
    addLines(db(), "A100",
             {{"A", "1234.5", "Apple", "1.125", "Y", "1388.81"},
              {"SUB-TOTAL", "", "*** Sub-Total SUB-TOTAL $1,388.81", "", "", ""},
              {"DISCOUNT10", "2", "10% Discount", "-1", "", "-138.88"},
              {"D", "2", "Discount voucher book", "1", "N", "2.00"},
              {"", "", "Delivered Tuesday", "", "", ""}});
    // A 2000 by 4000 canvas at 96 dpi has room for the whole page. The size returned must be wider
    // than the standard preview width.
    RecordingCanvas canvas(2000, 4000, 96, 96);
    const QSize size = DrawInvoicePreview(canvas, preview("A100"));
    QVERIFY(size.width() > kPreviewPageWidth);

    const QStringList texts = canvas.texts();
    for (const char *t : {"Acme Ltd", "Ship To:", "2 High Road", "Dock 4", "Date: March 07, 2024", "Number: A100",
                          "Account Number: C1", "Payment Terms: Net 30", "Rush order", "Product Code: A", "1,234.5",
                          "1.125", "1,388.81", "Delivered Tuesday", "Total:", "41.00", "Balance Due:"})
        QVERIFY2(texts.contains(QLatin1String(t)), t);
    // The sub-total and discount lines do not count, also one told by its description alone.
    QVERIFY(texts.contains("Total Quantity: 1,234.5"));
    // Fixed anchors: the bill-to block starts at (10, 5), the ship-to block at (387, 5), and the
    // account line at x 516.
    QCOMPARE(canvas.findText("Acme Ltd")->to, QPoint(10, 5));
    QCOMPARE(canvas.findText("Ship To:")->to, QPoint(387, 5));
    QCOMPARE(canvas.findText("Account Number: C1")->to.x(), 516);
    // The unit price and extension stand on the item's last line, the quantity on its first.
    QCOMPARE(canvas.findText("1.125")->to.y(), canvas.findText("Apple")->to.y());
    QCOMPARE(canvas.findText("1,234.5")->to.y(), canvas.findText("Product Code: A")->to.y());
    // Amounts of a column end at the same x.
    const CanvasOp *ext = canvas.findText("1,388.81");
    const CanvasOp *total = canvas.findText("41.00");
    // Each character is taken as 9 pixels wide, so the right edge is start x plus length times 9.
    // For example, "41.00" is 5 characters (45 px) and "1,388.81" is 8 characters (72 px), and
    // both must end at the same x.
    QCOMPARE(ext->to.x() + int(QString("1,388.81").size()) * 9, total->to.x() + int(QString("41.00").size()) * 9);
}

void TestShowInv::paymentState_data()
{
    // For "I" rows the partial amount is IvPaid (10.00). For "Z" rows it is the total less the
    // balance, 41.00 - 11.00 = 30.00. Once a paid date is set, both types show that date and the
    // full 41.00 instead, and an open invoice shows neither line.
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("pdDate");
    QTest::addColumn<QStringList>("state");
    QTest::newRow("open") << "I"
                          << "0.00"
                          << "41.00"
                          << "" << QStringList{};
    QTest::newRow("part paid") << "I"
                               << "10.00"
                               << "31.00"
                               << "" << QStringList{"Partial Payments: 10.00"};
    QTest::newRow("partial payments row") << "Z"
                                          << "0.00"
                                          << "11.00"
                                          << "" << QStringList{"Partial Payments: 30.00"};
    QTest::newRow("paid") << "I"
                          << "41.00"
                          << "0.00"
                          << "2024/03/20" << QStringList{"Paid Date: March 20, 2024", "Paid Amount: 41.00"};
    QTest::newRow("paid partial payments row")
        << "Z"
        << "0.00"
        << "0.00"
        << "2024/03/20" << QStringList{"Paid Date: March 20, 2024", "Paid Amount: 41.00"};
}

void TestShowInv::paymentState()
{
    QFETCH(QString, tran);
    QFETCH(QString, paid);
    QFETCH(QString, balance);
    QFETCH(QString, pdDate);
    QFETCH(QStringList, state);
    addDocument(
        db(), "A100", tran, "C1",
        {{"IvNet", "41.00"}, {"IvTot", "41.00"}, {"IvPaid", paid}, {"IvBalDue", balance}, {"IvPdDate", pdDate}});
    RecordingCanvas canvas(2000, 4000, 96, 96);
    DrawInvoicePreview(canvas, preview("A100"));
    QStringList shown;
    // Only lines beginning with "Partial" or "Paid" are kept, in drawing order, so the paid rows
    // must show the date before the amount.
    for (const QString &t : canvas.texts())
        if (t.startsWith("Partial") || t.startsWith("Paid"))
            shown << t;
    QCOMPARE(shown, state);
}

void TestShowInv::caption_data()
{
    // "Z" reads as a plain invoice. "R" and "G" add their banner after two spaces, and "Q" changes
    // the word to Quote.
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("caption");
    QTest::newRow("invoice") << "I"
                             << "Quick View Invoice: A100";
    QTest::newRow("quote") << "Q"
                           << "Quick View Quote: A100";
    QTest::newRow("repeat master") << "R"
                                   << "Quick View Invoice: A100  *** REPEAT MASTER INVOICE ***";
    QTest::newRow("generated") << "G"
                               << "Quick View Invoice: A100  *** REPEAT GENERATED INVOICE ***";
    QTest::newRow("partial payments") << "Z"
                                      << "Quick View Invoice: A100";
}

void TestShowInv::caption()
{
    QFETCH(QString, tran);
    QFETCH(QString, caption);
    QCOMPARE(PreviewCaption(tran, "A100"), caption);
}

void TestShowInv::printedText_data()
{
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("emailed");
    QTest::addColumn<QString>("text");
    // A blank or single-space e-mail field shows the printed flag as YES or NO. A date shows the
    // abbreviated month in the order DateOrder chooses.
    QTest::newRow("printed") << "M"
                             << "Y"
                             << ""
                             << "Printed: YES";
    QTest::newRow("not printed") << "M"
                                 << "N"
                                 << " "
                                 << "Printed: NO";
    QTest::newRow("e-mailed, month first") << "M"
                                           << "Y"
                                           << "2024/03/20"
                                           << "Email Date: Mar 20, 2024";
    QTest::newRow("e-mailed, day first") << "D"
                                         << "Y"
                                         << "2024/03/20"
                                         << "Email Date: 20 Mar, 2024";
}

void TestShowInv::printedText()
{
    QFETCH(QString, dateOrder);
    QFETCH(QString, printed);
    QFETCH(QString, emailed);
    QFETCH(QString, text);
    // DateOrder is a global that the formatter reads, so it has to be set before the call.
    DateOrder = dateOrder;
    InvoiceHeader header;
    header.printed = printed;
    header.emDate = emailed;
    QCOMPARE(PreviewPrintedText(header), text);
}

// A100001 begins with A1000, so a lookup that matched by prefix would bring in "Other document".
// C2 has no customer record, so the name and address must stay blank instead of taking C3, the
// next customer.
void TestShowInv::windowShowsOnlyItsOwnDocument()
{
    // Receipt printer mode is what makes the pmode label carry its note.
    FormSettings.receiptPrinterMode = "Y";
    // C2 is not on file; the nearest customer after it (C3) must not show.
    addDocument(db(), "A1000", "R", "C2", {{"IvPrinted", "Y"}});
    addDocument(db(), "A100001", "I", "C1");
    addLines(db(), "A100001", {{"X", "1", "Other document", "1.00", "N", "1.00"}});
    addLines(db(), "A1000", {{"A", "1", "Own line", "1.00", "N", "1.00"}});
    showOn("A1000", [](TShowInv *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Quick View Invoice: A1000  *** REPEAT MASTER INVOICE ***"));
        QCOMPARE(w->EmailDate->text(), QStringLiteral("Printed: YES"));
        QCOMPARE(w->pmode->text(), QStringLiteral("NOTE: You are in Receipt Printer Mode (Forms Settings)"));
        QCOMPARE(w->preview().partyName, QString());
        QCOMPARE(w->preview().address[0], QString());
        QCOMPARE(int(w->preview().details.size()), 1);
        QCOMPARE(w->preview().details[0].description, QStringLiteral("Own line"));
        // Opening the window puts its customer number in the global that the aging routine reads.
        QCOMPARE(AgingCustNo, QStringLiteral("C2"));
        QVERIFY(w->TMFC->height() > 100);
        // The window is maximized exactly when the screen is at most 899 pixels wide.
        QCOMPARE(w->isMaximized(), w->screen()->geometry().width() <= 899);
        // The page paints without a document of its own in the way.
        w->TMFC->grab();
    });
}

// "+" adds 100 to the page height and "-" takes it away, stopping at zero. A hundred presses
// always reach zero from the starting height, and one "+" then gives exactly 100. This shows the
// height held at zero instead of going negative.
void TestShowInv::plusAndMinus()
{
    addDocument(db(), "A100", "I", "C1");
    showOn("A100", [](TShowInv *w) {
        const int start = w->TMFC->height();
        w->Button1->click();
        QCOMPARE(w->TMFC->height(), start + 100);
        for (int i = 0; i < 100; ++i)
            w->Button2->click();
        // Never below nothing.
        QCOMPARE(w->TMFC->height(), 0);
        // Painting at zero height must still work.
        w->TMFC->grab();
        w->Button1->click();
        QCOMPARE(w->TMFC->height(), 100);
    });
}

// QTEST_MAIN sets up a full application, which the modal windows in these tests need.
QTEST_MAIN(TestShowInv)
#include "tst_showinv.moc"
