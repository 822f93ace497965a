// The purchase order's plain texts as golden texts: the e-mail and the clipboard twin of a received order with the
// duplicate line, the received date, the PO messages and the signature lines; building marks nothing; a vendor not
// on file clears the address; an order without lines stops after its head and reaches no clipboard.

#include "invoicing/documents/DocumentTest.h"

#include "platform/db/Table.h"
#include "purchasing/documents/POText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

// Every test uses a new company holding one received order, A100, with a single line. Only the
// form settings, which are globals, are reset in cleanup().
class TestPOText : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void goldenTexts_data();
    void goldenTexts();
    void vendorNotFoundClearsTheAddress();
    void noLinesNoClipboard();

private:
    qvn::db::Database &db() { return m_company->db(); }

    std::unique_ptr<ManagerTestCompany> m_company;
};

void TestPOText::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    POFormSettings.poCaption = QStringLiteral("PURCHASE ORDER");
    // With printDuplicate on and the order marked printed, "** Duplicate **" opens both texts.
    POFormSettings.printDuplicate = true;
    FormSettings.poPrintProductCodes = QStringLiteral("Y");
    POMessage1 = QStringLiteral("Deliver to the back door");
    POMessage2 = QStringLiteral("before noon");
    POMessage3 = POMessage4 = QString();
    POEmailMode = false;
    // The vendor's e-mail address carries spaces at both ends. The test expects them trimmed.
    addVendor(db(), "V1", "Supply Co", {{"CustAdd1", "9 Mill Lane"}, {"VEmailAdd", " sales@supply.example "}});
    // The order fills in the notes, ship-to, received date and both signatures, so every part of
    // the text appears.
    addRecord(db(), "PORec", {{"IvNum", "A100"}, {"IvTran", "O"}, {"IvCustNo", "V1"}, {"IvDate", "03/07/2024"}, {"IvSortDt", "2024/03/07"}, {"IvTerms", "Net 30"}, {"IvNotes", "Rush"}, {"IvNet", "36.00"}, {"IvTax", "3.60"}, {"IvTaxRt", "10"}, {"IvTot", "39.60"}, {"IvPrinted", "Y"}, {"PORecDt", "2024/03/20"}, {"IvShip1", "Dock 4"}, {"POSig1", "Signed"}, {"POSig2", "Buyer"}});
    addRecord(db(), "PODetRec", {{"DtlPONum", "A100"}, {"DtlType", "P"}, {"DtlIndexLine", "A10001"}, {"DtlPCode", "A"}, {"DtlQuan", "3"}, {"DtlDesc2", "Apple"}, {"DtlUnitPr", "12.00"}, {"DtlTaxFlag", "Y"}, {"DtlExtend", "36.00"}});
}

void TestPOText::cleanup()
{
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
}

void TestPOText::goldenTexts_data()
{
    QTest::addColumn<bool>("email");
    QTest::addColumn<QStringList>("expected");
    // Both forms share the head, the item and the foot. The clipboard text opens with a blank line
    // and puts a 42-dash rule around the item. The e-mail uses blank lines there.
    const QStringList head = {"** Duplicate **", "PURCHASE ORDER A100", " ", "Test Co", "1 Main Street", "Springfield", "555-0100", " ", "Supply Co", "9 Mill Lane", " ", "Ship To:", "Dock 4", " ", "Date: March 07, 2024", "Number: A100", "Account Number: V1", "Payment Terms: Net 30", "Rush"};
    const QStringList item = {"*** Line Item Number: 1", "Product Code: A", "Quantity: 3", "Unit Cost: $12.00",       "Taxable: Y",      "Extention: $36.00"};
    // "10% Sales Tax" follows from IvTaxRt 10. The two PO messages share one line, trailing spaces
    // included.
    const QStringList foot = {"Total: $36.00", "10% Sales Tax: $3.60", "Grand Total: $39.60", " ", "Date Received: March 20, 2024", " ", "Deliver to the back door before noon  ", " ", "Signed", "Buyer"};
    const QString rule(42, QLatin1Char('-'));
    QTest::newRow("e-mail") << true << head + QStringList{" "} + item + QStringList{"Description: Apple", " ", " "} + foot;
    QTest::newRow("clipboard") << false << QStringList{" "} + head + QStringList{rule} + item + QStringList{"Description: Apple", " ", rule} + foot;
}

void TestPOText::goldenTexts()
{
    QFETCH(bool, email);
    DialogScript script;
    std::optional<DocumentText> text;
    if (email) {
        SetPOContext("A100", "V1", "INV");
        text = BuildPOEmailText(db(), true);
        QCOMPARE(POEmailAddress, QStringLiteral("sales@supply.example"));
    } else {
        qvn::db::Table orders(&db(), "PORec");
        orders.open();
        orders.first();
        text = BuildPOClipboardText(orders);
        // The clipboard must hold exactly the built lines, joined by newlines.
        QCOMPARE(QGuiApplication::clipboard()->text(), text->lines.join('\n'));
    }
    // A complete text means that every part was built, the lines included.
    QVERIFY(text && text->complete);
    QTEST(text->lines, "expected");
    // Building a text is no e-mail: the order is not marked.
    QCOMPARE(recordFields(db(), "PORec", "ponum", "IvNum", "A100", {"IvEMDate"}), QStringList{""});
    QVERIFY(script.failures().isEmpty());
}

void TestPOText::vendorNotFoundClearsTheAddress()
{
    // A stale address is set first, to prove that a missing vendor clears it.
    POEmailAddress = QStringLiteral("old@example.com");
    SetPOContext("A100", "V9", "INV");
    DialogScript script;
    script.autoOk();
    // V9 is not on file, so no text is built and one message is shown.
    QVERIFY(!BuildPOEmailText(db(), false));
    QVERIFY(POEmailAddress.isEmpty());
    QCOMPARE(script.messageTexts(), QStringList{"Vendor not found."});
}

void TestPOText::noLinesNoClipboard()
{
    // This order has no detail lines. last() is expected to land on it, after A100.
    addRecord(db(), "PORec", {{"IvNum", "A10"}, {"IvTran", "O"}, {"IvCustNo", "V1"}, {"IvSortDt", "2024/03/07"}});
    QGuiApplication::clipboard()->setText("before");
    qvn::db::Table orders(&db(), "PORec");
    orders.open();
    orders.last();
    DialogScript script;
    script.autoOk();
    const std::optional<DocumentText> text = BuildPOClipboardText(orders);
    // A text still comes back, but marked incomplete, and the clipboard keeps its earlier
    // "before".
    QVERIFY(text && !text->complete);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(script.messageTexts(), QStringList{"Could not load PO detail lines"});
}

QTEST_MAIN(TestPOText)
#include "tst_potext.moc"
