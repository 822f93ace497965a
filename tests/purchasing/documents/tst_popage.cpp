// The purchase order page on the recording canvas and as a PDF read back with poppler's tools: titles and the
// duplicate banner by mode, the lines of exactly one order (ten-character numbers, "U1" beside "U101"), the
// totals with the received date, the PO messages and signature lines, nothing off the page, a missing header that
// prints nothing, a vendor not on file, the printed mark only after a whole job, and the PDF's file, properties
// and texts (no banner, no mark, a number holding "/").

#include "invoicing/documents/DocumentTest.h"
#include "support/PrintedPages.h"
#include "support/Tools.h"

#include "platform/core/Conversion.h"
#include "platform/print/Canvas.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "purchasing/documents/ShowPO.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/session/DataModule.h"

#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

// Every test gets a new test company, and init() puts the global form settings into a known state
// that each test then adjusts. The settings are globals and outlive each test, so cleanup() resets
// them.
class TestPOPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void printedPages_data();
    void printedPages();

    void titles_data();
    void titles();
    void linesOfExactlyOneOrder();
    void totalsMessagesAndSignatures_data();
    void totalsMessagesAndSignatures();
    void nothingOffThePage();
    void headerNotFoundPrintsNothing();
    void vendorNotFound();
    void markOnlyAfterAWholeJob();
    void pdfReadBack();
    void quickView();
    void quickViewReportsABadAmountOnce();

private:
    qvn::db::Database &db() { return m_company->db(); }
    void addOrder(const QString &number, FieldValues more = {});
    void addLine(const QString &number, int k, const QString &code, const QString &quantity);
    // SetPOContext selects the order, vendor and mode. When LoadPOForDocument returns nothing,
    // nothing is drawn and the returned canvas stays empty.
    std::unique_ptr<RecordingCanvas> render(const QString &number, const QString &mode = "INV",
                                            const QString &vendNo = "V1");

    std::unique_ptr<ManagerTestCompany> m_company;
};

void TestPOPage::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    POFormSettings.poCaption = QStringLiteral("PURCHASE ORDER");
    POFormSettings.newPOPrintFlag = QStringLiteral("Y");
    POFormSettings.printPOQtyTotal = QStringLiteral("Y");
    POMessage1 = QStringLiteral("Deliver to the back door");
    POMessage2 = POMessage3 = POMessage4 = QString();
    BarCodesOnPO = BarCodePONos = QStringLiteral("N");
    POBatchMode = POPdfMode = false;
    // Vendor V1 is the one addOrder assigns by default, so every order finds its vendor unless a
    // test overrides it.
    addVendor(db(), "V1", "Supply Co", {{"CustAdd1", "9 Mill Lane"}});
}

void TestPOPage::cleanup()
{
    // The shared printer is destroyed first, so a printer made by one test is never reused by the
    // next.
    DestroySharedPrinter();
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
}

// Starts from one complete order in vendor V1's name. Each override replaces the default field of
// the same name. A PORecDt of " " stands for an order not yet received.
void TestPOPage::addOrder(const QString &number, FieldValues more)
{
    FieldValues values = {
        {"IvNum", number},          {"IvTran", "O"},       {"IvCustNo", "V1"}, {"IvDate", "03/07/2024"},
        {"IvSortDt", "2024/03/07"}, {"IvTerms", "Net 30"}, {"IvNet", "36.00"}, {"IvTax", "3.60"},
        {"IvTot", "39.60"},         {"IvPrinted", "N"},    {"PORecDt", " "},   {"POSig1", "Signed: J. Smith"},
        {"POSig2", "Buyer"}};
    for (const auto &[field, value] : more)
        for (auto &[f, v] : values)
            if (f == field)
                v = value;
    addRecord(db(), "PORec", values);
}

void TestPOPage::addLine(const QString &number, int k, const QString &code, const QString &quantity)
{
    addRecord(db(), "PODetRec", {{"DtlPONum", number}, {"DtlType", "P"}, {"DtlIndexLine", number + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'))}, {"DtlPCode", code}, {"DtlQuan", quantity}, {"DtlDesc2", code + " item"}, {"DtlUnitPr", "12.00"}, {"DtlTaxFlag", "Y"}, {"DtlExtend", "36.00"}});
}

std::unique_ptr<RecordingCanvas> TestPOPage::render(const QString &number, const QString &mode, const QString &vendNo)
{
    auto canvas = std::make_unique<RecordingCanvas>();
    SetPOContext(number, vendNo, mode);
    if (const std::optional<PODocument> doc = LoadPOForDocument())
        DrawDocumentPage(*canvas, POPageOf(*doc), PageTarget::Printer);
    return canvas;
}

void TestPOPage::titles_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("duplicateSetting");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("banner");
    // Rows pair a mode, the order's printed flag and the duplicate setting with the expected
    // title, caption and banner. The banner appears only on an "INV" reprint with the setting "Y".
    // A file copy ("FCP") shows none.
    QTest::newRow("first print") << "INV" << "N" << "Y" << "PO - A100" << "PURCHASE ORDER" << false;
    QTest::newRow("reprint, flag on") << "INV" << "Y" << "Y" << "PO - A100" << "PURCHASE ORDER" << true;
    QTest::newRow("reprint, flag off") << "INV" << "Y" << "N" << "PO - A100" << "PURCHASE ORDER" << false;
    QTest::newRow("file copy of a reprint") << "FCP" << "Y" << "Y" << "PO File Copy - A100" << "FILE COPY" << false;
}

void TestPOPage::titles()
{
    QFETCH(QString, mode);
    QFETCH(QString, printed);
    QFETCH(QString, duplicateSetting);
    POFormSettings.newPOPrintFlag = duplicateSetting;
    addOrder("A100", {{"IvPrinted", printed}});
    addLine("A100", 1, "A", "3");
    DialogScript script;
    const auto canvas = render("A100", mode);
    // The first recorded operation carries the document title, for example "PO - A100".
    QTEST(canvas->ops().first().text, "title");
    QFETCH(QString, caption);
    QVERIFY(canvas->findText(caption));
    QFETCH(bool, banner);
    QCOMPARE(canvas->findText("** Duplicate **") != nullptr, banner);
    QVERIFY(canvas->findText("A100"));
    // The script records any dialog raised during the render. None may fail.
    QVERIFY(script.failures().isEmpty());
}

void TestPOPage::linesOfExactlyOneOrder()
{
    // The numbers overlap as prefixes: "U1" begins "U101", and "U12345678" begins the
    // ten-character "U123456789". Each render must show its own line and not the other's.
    addOrder("U1");
    addOrder("U101");
    addOrder("U123456789");
    addOrder("U12345678");
    addLine("U1", 1, "ONE", "1");
    addLine("U101", 1, "HUNDRED", "2");
    addLine("U123456789", 1, "TEN", "3");
    addLine("U12345678", 1, "NINE", "4");
    DialogScript script;
    for (const auto &[number, code, other] : {std::tuple{"U1", "ONE", "HUNDRED"},
                                              {"U101", "HUNDRED", "ONE"},
                                              {"U123456789", "TEN", "NINE"},
                                              {"U12345678", "NINE", "TEN"}}) {
        const auto canvas = render(number);
        QVERIFY2(canvas->findText(QString::fromLatin1(code) + " item"), number);
        QVERIFY2(!canvas->findText(QString::fromLatin1(other) + " item"), number);
        // POItemLines holds the lines loaded for the latest render, and it must hold exactly one
        // for each order.
        QCOMPARE(POItemLines.size(), 1);
    }
}

void TestPOPage::totalsMessagesAndSignatures_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("taxCaption");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("receivedText"); // empty: none
    QTest::addColumn<bool>("taxLine");
    // A received value of " " means not received. The tax caption and amount vary on their own, to
    // show when a tax line appears.
    QTest::newRow("open, taxed") << " " << "Sales Tax:" << "3.60" << "" << true;
    QTest::newRow("received") << "2024/03/20" << "Sales Tax:" << "3.60" << "Date Received: March 20, 2024" << true;
    QTest::newRow("no caption, no tax") << " " << "" << "0.00" << "" << false;
    QTest::newRow("no caption, tax") << " " << "" << "3.60" << "" << true;
}

void TestPOPage::totalsMessagesAndSignatures()
{
    QFETCH(QString, received);
    QFETCH(QString, tax);
    QFETCH(QString, receivedText);
    QFETCH(bool, taxLine);
    // The caption is set from the data tag rather than fetched. It matches the rows' taxCaption
    // column: "Sales Tax:" for the first two rows and empty for the rest.
    TaxCaption = QTest::currentDataTag() == QLatin1String("open, taxed") ||
                         QTest::currentDataTag() == QLatin1String("received")
                     ? QStringLiteral("Sales Tax:")
                     : QString();
    addOrder("A100", {{"PORecDt", received}, {"IvTax", tax}});
    addLine("A100", 1, "A", "3");
    addLine("A100", 2, "B", "1.5");
    DialogScript script;
    const auto canvas = render("A100");
    const CanvasOp *grand = canvas->findText("Grand Total:");
    QVERIFY(grand);
    // "$3.60" appears whenever the tax is nonzero, even with no caption. With a tax of 0.00 and no
    // caption, the tax line is absent.
    QCOMPARE(canvas->findText("$3.60") != nullptr, taxLine);
    if (receivedText.isEmpty()) {
        QVERIFY(!canvas->findTextContaining("Date Received: "));
    } else {
        const CanvasOp *date = canvas->findText(receivedText);
        QVERIFY(date);
        // The received date is printed on the same line as the grand total.
        QCOMPARE(date->to.y(), grand->to.y());
    }
    // Quantities 3 and 1.5 add up to 4.5. The total is printed because init() sets printPOQtyTotal
    // to "Y".
    QVERIFY(canvas->findText("Total Quantity: 4.5"));
    QVERIFY(canvas->findText("Deliver to the back door"));
    const CanvasOp *sig1 = canvas->findText("Signed: J. Smith");
    const CanvasOp *sig2 = canvas->findText("Buyer");
    QVERIFY(sig1 && sig2);
    // The first signature sits above the second, a smaller y being higher on the page, and both
    // are inside the page.
    QVERIFY(sig1->to.y() < sig2->to.y() && sig2->to.y() < canvas->pageHeight());
}

void TestPOPage::nothingOffThePage()
{
    // Turns on every optional part: shading, totals moved down, product codes, a blank line
    // between items, bar codes and a received date. The 60 lines force a second page.
    FormSettings.useShading = FormSettings.moveDownTotals = true;
    FormSettings.poPrintProductCodes = POFormSettings.skipLineBetweenItems = QStringLiteral("Y");
    BarCodesOnPO = BarCodePONos = QStringLiteral("Y");
    addOrder("A100", {{"IvShip1", "Dock 4"}, {"PORecDt", "2024/03/20"}});
    for (int k = 1; k <= 60; ++k)
        addLine("A100", k, QStringLiteral("P%1").arg(k), "2");
    DialogScript script;
    // Answers any message box with OK, so the render runs to its end.
    script.autoOk();
    const auto canvas = render("A100");
    // A final EndDoc shows that the document was closed rather than abandoned.
    QVERIFY(canvas->ops().last().kind == CanvasOp::EndDoc);
    QVERIFY(canvas->findText("Continued on page number 2 ..."));
    const QRect page(0, 0, canvas->pageWidth(), canvas->pageHeight());
    for (const CanvasOp &op : canvas->ops()) {
        if (op.kind == CanvasOp::TextOut)
            QVERIFY2(page.contains(op.to) && op.to.y() + 2 * op.font.size <= page.bottom(), qPrintable(op.text));
        if (op.kind == CanvasOp::LineTo || op.kind == CanvasOp::Rectangle)
            QVERIFY(page.contains(op.to) && page.contains(op.from));
    }
}

void TestPOPage::headerNotFoundPrintsNothing()
{
    // Only "A1000" exists while "A100" is requested. A lookup matching by prefix would wrongly
    // find it. Instead nothing is drawn and one message is shown.
    addOrder("A1000");
    DialogScript script;
    script.autoOk();
    const auto canvas = render("A100");
    QVERIFY(canvas->ops().isEmpty());
    QCOMPARE(script.messageTexts(), QStringList{"Did not find invoice header record."});
}

void TestPOPage::vendorNotFound()
{
    // The order points to V9, which is not on file. The page still prints through the totals, with
    // a warning in place of the vendor.
    addOrder("A100", {{"IvCustNo", "V9"}});
    addLine("A100", 1, "A", "3");
    DialogScript script;
    script.autoOk();
    const auto canvas = render("A100", "INV", "V9");
    QCOMPARE(script.messageTexts(), QStringList{"I do not find this Vendor number in your customer database."});
    QVERIFY(canvas->findText("** INVALID VENDOR NUMBER **"));
    QVERIFY(canvas->findText("Grand Total:"));
}

void TestPOPage::markOnlyAfterAWholeJob()
{
    // Of two unmarked orders only A101 is printed, so any mark on A100 would be a wrong one.
    addOrder("A100");
    addOrder("A101");
    addLine("A101", 1, "A", "3");
    SetPOContext("A101", "V1", "INV");
    // Without a printer the job fails before it begins: no mark.
    QVERIFY_THROWS_EXCEPTION(qvn::print::CanvasError, PrintPOToPrinter());
    // Both orders remain unmarked after the job failed.
    QCOMPARE(columnOf(db(), "PORec", "IvPrinted"), (QStringList{"N", "N"}));
    CreateSharedPrinter(nullptr);
    const QString pdf = m_company->dir->filePath("printed.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    // "3O.00" has a letter O in place of a zero, so converting it fails partway through the job.
    // The mark must stay unset.
    editRecord(db(), "PORec", "ponum", "IvNum", "A101", {{"IvNet", "3O.00"}});
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, PrintPOToPrinter());
    QCOMPARE(columnOf(db(), "PORec", "IvPrinted"), (QStringList{"N", "N"}));
    editRecord(db(), "PORec", "ponum", "IvNum", "A101", {{"IvNet", "36.00"}});
    // With the amount restored, the job completes and the status names the output file. Only the
    // printed order changes to "Y".
    QCOMPARE(PrintPOToPrinter(), QStringLiteral("Document: A101 was sent to the file \"%1\".").arg(pdf));
    QCOMPARE(columnOf(db(), "PORec", "IvPrinted"), (QStringList{"N", "Y"}));
    QVERIFY(QFileInfo(pdf).size() > 0);
}

void TestPOPage::printedPages_data()
{
    QTest::addColumn<bool>("printer"); // the shared printer printing to a file, else the order's PDF
    QTest::newRow("printer to a file") << true;
    QTest::newRow("PDF") << false;
}

// An order of two pages with the shipped margins of 0: every word a quarter inch inside the paper, none in another's
// place, on both paths.
void TestPOPage::printedPages()
{
    QFETCH(bool, printer);
    FormSettings.leftMargin = "0";
    FormSettings.topMargin = "0";
    addOrder("A200");
    // Forty-five lines with five-digit quantities make an order longer than one page.
    for (int k = 1; k <= 45; ++k)
        addLine("A200", k, QStringLiteral("PART-%1").arg(k), "12345");
    SetPOContext("A200", "V1", "INV");
    QString path;
    if (printer) {
        path = m_company->dir->filePath("order.pdf");
        CreateSharedPrinter(nullptr);
        SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter()->setOutputFileName(path);
        // One path prints through the shared printer into a file. The other writes the order's own
        // PDF, whose name comes back in POMyPdf.
        PrintPOToPrinter();
    } else {
        PrintPOToPdf();
        path = POMyPdf.FileName;
    }
    // The regular expression takes one digit, so the page count must be 2 to 9.
    QVERIFY(toolOutput("pdfinfo", {path}).contains(QRegularExpression("Pages:\\s+[2-9]\\n")));
    QVN_VERIFY_PRINTED_PAGES(path);
}

void TestPOPage::pdfReadBack()
{
    for (const char *tool : {"pdfinfo", "pdftotext"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    // The order is already marked as printed, yet the PDF must show no duplicate banner. Its
    // number holds "/".
    addOrder("A1/2", {{"IvPrinted", "Y"}});
    addLine("A1/2", 1, "A", "3");
    SetPOContext("A1/2", "V1", "INV");
    DialogScript script;
    const QString status = PrintPOToPdf();
    // The slash is dropped from the file name, giving "PO-A12.pdf" in UlsFolder. The subject and
    // the printed number keep "A1/2".
    QCOMPARE(POMyPdf.FileName, UlsFolder() + "/PO-A12.pdf");
    QVERIFY(status.startsWith("Send to PDF file " + POMyPdf.FileName + " complete. ("));
    const QString info = toolOutput("pdfinfo", {POMyPdf.FileName});
    QVERIFY(info.contains(QRegularExpression("Pages:\\s+1\\n")));
    QVERIFY(info.contains(QRegularExpression("Subject:\\s+PURCHASE ORDER A1/2\\n")));
    QVERIFY(info.contains(QRegularExpression("Author:\\s+Test Co\\n")));
    const QString text = toolOutput("pdftotext", {"-layout", POMyPdf.FileName, "-"});
    for (const char *expected : {"PURCHASE ORDER", "Supply Co", "9 Mill Lane", "Date: March 07, 2024", "Number: A1/2",
                                 "A item", "Grand Total:", "Signed: J. Smith"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY(!text.contains("Duplicate"));
    // Writing the PDF leaves the single order's flag at "Y", as it began.
    QCOMPARE(columnOf(db(), "PORec", "IvPrinted"), QStringList{"Y"});
    QVERIFY(script.failures().isEmpty());
}

void TestPOPage::quickView()
{
    // Vendor V0 is not on file, while V01 is. A lookup taking the nearest key would find "Nearest
    // Vendor".
    addOrder("A100", {{"PORecDt", "2024/03/20"}, {"IvCustNo", "V0"}});
    addOrder("A1000");
    addLine("A100", 1, "A", "3");
    addLine("A1000", 1, "B", "4");
    addVendor(db(), "V01", "Nearest Vendor");
    qvn::db::Table orders(&db(), "PORec");
    orders.open();
    orders.first();
    // A received date of " " means none. The header is built from the table's first record.
    const DocumentPreview p = LoadPOPreview(db(), DocumentHeaderOf(orders), " ", "A100");
    // A vendor not on file shows no name, not the nearest vendor's.
    QCOMPARE(p.partyName, QString());
    // Only A100's line is loaded, not that of "A1000", which begins with the same characters.
    QCOMPARE(int(p.details.size()), 1);
    QCOMPARE(p.details[0].code, QStringLiteral("A"));
    qvn::print::RecordingCanvas canvas;
    canvas.beginDoc(QString());
    const DocumentPreview received = LoadPOPreview(db(), DocumentHeaderOf(orders), "2024/03/20", "A100");
    DrawDocumentPreview(canvas, received);
    canvas.endDoc();
    const CanvasOp *grand = canvas.findText("Grand Total:");
    const CanvasOp *date = canvas.findText("Date Received: March 20, 2024");
    QVERIFY(grand && date);
    QCOMPARE(date->to.y(), grand->to.y());
    // The purchase order preview shows no balance line.
    QVERIFY(!canvas.findTextContaining("Balance"));
}

void TestPOPage::quickViewReportsABadAmountOnce()
{
    // The net amount "3O.00" cannot be converted, and each repaint of the view meets it again.
    addOrder("A100", {{"IvNet", "3O.00"}});
    addLine("A100", 1, "A", "3");
    // ShowPO is a global form. It is deleted and nulled at the end, so no later test sees it.
    ShowPO = new TShowPO;
    DataModule1->POTbl->open();
    DataModule1->POTbl->first();
    PODocNumber = "A100";
    DialogScript script;
    script.autoOk();
    // Runs when the view is shown modally. It repaints twice and then closes with OK, so the bad
    // amount is met twice.
    script.onModal<TShowPO>([](TShowPO *w) {
        w->TMFC->repaint();
        w->TMFC->repaint();
        return int(qvn::ui::mrOk);
    });
    qvn::ui::ShowModal(ShowPO);
    // Two repaints still produce only one message.
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(ShowPO->windowTitle(), QStringLiteral("Quick View Purchase Order: A100"));
    DataModule1->POTbl->close();
    delete ShowPO;
    ShowPO = nullptr;
}

QTEST_MAIN(TestPOPage)
#include "tst_popage.moc"
