// The e-mail and clipboard texts of an invoice as golden texts, the differences of the twins and their edge cases
// as tables; the clipboard filled only with a whole text; and the messages of a missing customer or missing lines.

#include "invoicing/documents/DocumentTest.h"

#include "documents/DocumentContext.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "invoicing/documents/InvoiceText.h"
#include "platform/ui/Dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

// Checks the plain-text invoice that InvoiceTextOf builds for e-mail and for the clipboard, and
// the two builders that read a document from the Invs table. init fills an in-memory fixture and
// source() copies it into an InvoiceTextSource, so each test must change m_header, m_customer,
// m_details or the global FormSettings before it builds the text. Golden rows compare whole texts,
// while the table-driven tests cut out one region (title, item lines or totals) by searching for a
// known line. The table-backed tests write records through the test company and then check the
// clipboard, DocEmailAddress and the texts of scripted messages. Registering InvoiceTextKind as a
// metatype lets QTest use it as a data column.
Q_DECLARE_METATYPE(InvoiceTextKind)

class TestInvoiceText : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each row starts from the same fixture
    // and the same globals.
    void init();
    // Runs after every test, so settings changed by one row cannot leak into the next.
    void cleanup();

    // Rows of kind, separator setting and the full expected text; the twins differ only in the
    // kind and in whether rules replace blank lines.
    void golden_data();
    void golden();
    // Rows that vary mode, balance sign, printed flag and the duplicate setting, each paired with
    // the lines expected above the company name.
    void titleBlock_data();
    void titleBlock();
    // Rows that run the same five detail rows through both kinds, with and without product codes.
    void itemLines_data();
    void itemLines();
    // Rows that vary the tax caption, tax rate, paid date and customer notes, each paired with the
    // tail of the text from the first total on.
    void totalsAndNotes_data();
    void totalsAndNotes();
    // The ship-to block is shown or hidden by its first line alone.
    void shipToHiddenByItsFirstLine();
    // Uses real Invs records to check when the clipboard is written and which messages appear.
    void clipboardGetsOnlyAWholeText();
    // Uses real records to check the e-mail address taken from the customer and when the
    // blank-address message appears.
    void emailAddressAndItsNote();

private:
    // The database of the current test company; valid only between init and cleanup, because
    // cleanup destroys the company.
    qvn::db::Database &db() { return m_company->db(); }
    // The invoice number is always A100, whatever m_header.ivNum holds; mode picks the document
    // type, with INV as the default.
    InvoiceTextSource source(const QString &mode = "INV") const;
    // The lines from the first that equals `from` up to the first blank line after it.
    static QStringList block(const QStringList &lines, const QString &from);

    // Owns the test company and its database; it is recreated in init and released in cleanup.
    std::unique_ptr<ManagerTestCompany> m_company;
    // The invoice head given to every built text; tests change single fields after init and before
    // calling source().
    InvoiceHeader m_header;
    // The customer record passed with the head; found is set to true so the text treats the
    // customer as on file.
    InvoiceCustomer m_customer;
    // The detail rows, in the order code, quantity, description, unit cost, taxable, extension, as
    // the golden texts show.
    std::vector<InvoiceDetail> m_details;
};

void TestInvoiceText::init()
{
    // A fresh company for each test, so records added by one table-backed test never reach
    // another.
    m_company = std::make_unique<ManagerTestCompany>();
    // Puts the document settings back before the fixture's own settings are applied on top of
    // them.
    SetDocumentSettings();
    // Product codes are on by default, which is why the golden texts show the Product Code lines.
    FormSettings.printProductCodes = true;
    // Both e-mail globals are reset here, because emailAddressAndItsNote changes them and cleanup
    // does not.
    DocEmailMode = false;
    DocEmailAddress.clear();
    m_header = {};
    m_header.ivNum = "A100";
    m_header.tran = "I";
    m_header.custNo = "C1";
    // Stored year first; the golden text prints it with the month name.
    m_header.sortDate = "2024/03/07";
    m_header.terms = "Net 30";
    m_header.notes = "Rush order";
    // Four ship-to lines; the two empty ones are dropped from the text, and an empty first line
    // hides the whole block.
    m_header.ship = {"Dock 4", "North Gate", "", ""};
    // Net is the sum of the two extensions, 36.00 + 1200.00 = 1236.00; 10% of it gives 123.60 of
    // tax, and together they make the 1359.60 total.
    m_header.net = "1236.00";
    m_header.tax = "123.60";
    m_header.taxRate = "10";
    m_header.total = "1359.60";
    m_header.paid = "0.00";
    m_header.balance = "1359.60";
    // N marks the invoice as not printed yet, so no duplicate banner appears in the golden texts.
    m_header.printed = "N";
    m_customer = {};
    m_customer.found = true;
    m_customer.number = "C1";
    m_customer.name = "Acme Ltd";
    // The empty address lines are dropped, so the customer block has three lines.
    m_customer.address = {"2 High Road", "", "Leeds", ""};
    m_customer.email = "ap@acme.example";
    // The second row's unit cost has no decimals; the golden text still prints it as $12.00.
    m_details = {{"A", "3", "Apple", "12.00", "Y", "36.00"}, {"B", "100", "Bolt cutters", "12", "N", "1200.00"}};
}

void TestInvoiceText::cleanup()
{
    // Destroys the company and its database before the next init makes a new one.
    m_company.reset();
    // A default FormSettings clears the flags tests set, such as textSeparatorLines,
    // printDuplicate and customerAging.
    FormSettings = {};
}

InvoiceTextSource TestInvoiceText::source(const QString &mode) const
{
    // The fixture is copied in, so changes made after this call do not reach the text.
    InvoiceTextSource s;
    s.number = "A100";
    s.mode = mode;
    s.header = m_header;
    s.customer = m_customer;
    s.details = m_details;
    // Aging buckets in the order current, 31-60, 61-90, over 90: 1359 plus 60 scaled by two places
    // is 1359.60; with 25 in the third bucket, the account balance line reads 1,384.60.
    s.aging = {qvn::Decimal(1359) + qvn::Decimal::fromScaled(60, 2), 0, qvn::Decimal(25), 0};
    return s;
}

QStringList TestInvoiceText::block(const QStringList &lines, const QString &from)
{
    // Only the first exact match counts, so `from` must be a whole line.
    const qsizetype start = lines.indexOf(from);
    // A missing start line gives an empty list, which makes the caller's comparison fail visibly.
    if (start < 0)
        return {};
    qsizetype end = start;
    // The text's blank lines are a single space, not empty strings; with no blank line after the
    // start, the block runs to the end.
    while (end < lines.size() && lines.at(end) != " ")
        ++end;
    // The blank line itself is excluded, so for the customer block the result is the name and its
    // address lines only.
    return lines.mid(start, end - start);
}

void TestInvoiceText::golden_data()
{
    QTest::addColumn<InvoiceTextKind>("kind");
    QTest::addColumn<QString>("separators");
    QTest::addColumn<QStringList>("expected");

    // The rule lines: forty underscores in the e-mail text and forty-two hyphens on the clipboard.
    const QString u40(40, '_'), h42(42, '-');
    // Without rules, sections are divided by single-space lines; the e-mail title has three spaces
    // before the number and no blank line above it.
    QTest::newRow("e-mail") << InvoiceTextKind::Email << "N"
                            << QStringList{"I N V O I C E   A100",
                                           " ",
                                           "Test Co",
                                           "1 Main Street",
                                           "Springfield",
                                           "555-0100",
                                           " ",
                                           "Acme Ltd",
                                           "2 High Road",
                                           "Leeds",
                                           " ",
                                           "Ship To:",
                                           "Dock 4",
                                           "North Gate",
                                           " ",
                                           "Date: March 07, 2024",
                                           "Number: A100",
                                           "Account Number: C1",
                                           "Payment Terms: Net 30",
                                           "Rush order",
                                           " ",
                                           "*** Line Item Number: 1",
                                           "Product Code: A",
                                           "Quantity: 3",
                                           "Unit Cost: $12.00",
                                           "Taxable: Y",
                                           "Extention: $36.00",
                                           "Description: Apple",
                                           " ",
                                           "*** Line Item Number: 2",
                                           "Product Code: B",
                                           "Quantity: 100",
                                           "Unit Cost: $12.00",
                                           "Taxable: N",
                                           "Extention: $1,200.00",
                                           "Description: Bolt cutters",
                                           " ",
                                           " ",
                                           "Total: $1,236.00",
                                           "10% Sales Tax $123.60",
                                           "Grand Total: $1,359.60",
                                           "Paid Amount: $0.00",
                                           "Balance Due: $1,359.60",
                                           " ",
                                           "Thank you for your business   ",
                                           " ",
                                           "Total Account Balance: 1,384.60",
                                           "Current: 1,359.60",
                                           "31-60: 0.00",
                                           "61-90: 25.00",
                                           "Over 90: 0.00"};
    // With separators on, the blank lines after the company block, after ship-to, after the notes,
    // before the totals and after the balance become underscore rules. The blank lines between the
    // customer and ship-to, after each item and after the thank-you line stay as they are.
    QTest::newRow("e-mail, rules") << InvoiceTextKind::Email << "Y"
                                   << QStringList{"I N V O I C E   A100",
                                                  " ",
                                                  "Test Co",
                                                  "1 Main Street",
                                                  "Springfield",
                                                  "555-0100",
                                                  u40,
                                                  "Acme Ltd",
                                                  "2 High Road",
                                                  "Leeds",
                                                  " ",
                                                  "Ship To:",
                                                  "Dock 4",
                                                  "North Gate",
                                                  u40,
                                                  "Date: March 07, 2024",
                                                  "Number: A100",
                                                  "Account Number: C1",
                                                  "Payment Terms: Net 30",
                                                  "Rush order",
                                                  u40,
                                                  "*** Line Item Number: 1",
                                                  "Product Code: A",
                                                  "Quantity: 3",
                                                  "Unit Cost: $12.00",
                                                  "Taxable: Y",
                                                  "Extention: $36.00",
                                                  "Description: Apple",
                                                  " ",
                                                  "*** Line Item Number: 2",
                                                  "Product Code: B",
                                                  "Quantity: 100",
                                                  "Unit Cost: $12.00",
                                                  "Taxable: N",
                                                  "Extention: $1,200.00",
                                                  "Description: Bolt cutters",
                                                  " ",
                                                  u40,
                                                  "Total: $1,236.00",
                                                  "10% Sales Tax $123.60",
                                                  "Grand Total: $1,359.60",
                                                  "Paid Amount: $0.00",
                                                  "Balance Due: $1,359.60",
                                                  u40,
                                                  "Thank you for your business   ",
                                                  " ",
                                                  "Total Account Balance: 1,384.60",
                                                  "Current: 1,359.60",
                                                  "31-60: 0.00",
                                                  "61-90: 25.00",
                                                  "Over 90: 0.00"};
    // The clipboard text opens with a blank line and has a single space in its title. It puts
    // hyphen rules around the item lines even when separators are off.
    QTest::newRow("clipboard") << InvoiceTextKind::Clipboard << "N"
                               << QStringList{" ",
                                              "I N V O I C E A100",
                                              " ",
                                              "Test Co",
                                              "1 Main Street",
                                              "Springfield",
                                              "555-0100",
                                              " ",
                                              "Acme Ltd",
                                              "2 High Road",
                                              "Leeds",
                                              " ",
                                              "Ship To:",
                                              "Dock 4",
                                              "North Gate",
                                              " ",
                                              "Date: March 07, 2024",
                                              "Number: A100",
                                              "Account Number: C1",
                                              "Payment Terms: Net 30",
                                              "Rush order",
                                              h42,
                                              "*** Line Item Number: 1",
                                              "Product Code: A",
                                              "Quantity: 3",
                                              "Unit Cost: $12.00",
                                              "Taxable: Y",
                                              "Extention: $36.00",
                                              "Description: Apple",
                                              " ",
                                              "*** Line Item Number: 2",
                                              "Product Code: B",
                                              "Quantity: 100",
                                              "Unit Cost: $12.00",
                                              "Taxable: N",
                                              "Extention: $1,200.00",
                                              "Description: Bolt cutters",
                                              " ",
                                              h42,
                                              "Total: $1,236.00",
                                              "10% Sales Tax $123.60",
                                              "Grand Total: $1,359.60",
                                              "Paid Amount: $0.00",
                                              "Balance Due: $1,359.60",
                                              " ",
                                              "Thank you for your business   ",
                                              " ",
                                              "Total Account Balance: 1,384.60",
                                              "Current: 1,359.60",
                                              "31-60: 0.00",
                                              "61-90: 25.00",
                                              "Over 90: 0.00"};
    // With separators on, the clipboard uses the same hyphen rule wherever the e-mail text would
    // put an underscore rule.
    QTest::newRow("clipboard, rules") << InvoiceTextKind::Clipboard << "Y"
                                      << QStringList{" ",
                                                     "I N V O I C E A100",
                                                     " ",
                                                     "Test Co",
                                                     "1 Main Street",
                                                     "Springfield",
                                                     "555-0100",
                                                     h42,
                                                     "Acme Ltd",
                                                     "2 High Road",
                                                     "Leeds",
                                                     " ",
                                                     "Ship To:",
                                                     "Dock 4",
                                                     "North Gate",
                                                     h42,
                                                     "Date: March 07, 2024",
                                                     "Number: A100",
                                                     "Account Number: C1",
                                                     "Payment Terms: Net 30",
                                                     "Rush order",
                                                     h42,
                                                     "*** Line Item Number: 1",
                                                     "Product Code: A",
                                                     "Quantity: 3",
                                                     "Unit Cost: $12.00",
                                                     "Taxable: Y",
                                                     "Extention: $36.00",
                                                     "Description: Apple",
                                                     " ",
                                                     "*** Line Item Number: 2",
                                                     "Product Code: B",
                                                     "Quantity: 100",
                                                     "Unit Cost: $12.00",
                                                     "Taxable: N",
                                                     "Extention: $1,200.00",
                                                     "Description: Bolt cutters",
                                                     " ",
                                                     h42,
                                                     "Total: $1,236.00",
                                                     "10% Sales Tax $123.60",
                                                     "Grand Total: $1,359.60",
                                                     "Paid Amount: $0.00",
                                                     "Balance Due: $1,359.60",
                                                     h42,
                                                     "Thank you for your business   ",
                                                     " ",
                                                     "Total Account Balance: 1,384.60",
                                                     "Current: 1,359.60",
                                                     "31-60: 0.00",
                                                     "61-90: 25.00",
                                                     "Over 90: 0.00"};
}

void TestInvoiceText::golden()
{
    QFETCH(InvoiceTextKind, kind);
    QFETCH(QString, separators);
    QFETCH(QStringList, expected);
    // The setting is a Y/N string, so the data rows pass it as text.
    FormSettings.textSeparatorLines = separators;
    // The caption follows the rate and a percent sign in the tax line, giving "10% Sales Tax
    // $123.60".
    TaxCaption = "Sales Tax";
    const InvoiceText text = InvoiceTextOf(kind, source());
    // complete is checked apart from the lines, because a head-only text can still have lines.
    QVERIFY(text.complete);
    // An exact comparison, so the trailing spaces after the thank-you line and the blank line
    // between the two item blocks count.
    QCOMPARE(text.lines, expected);
}

void TestInvoiceText::titleBlock_data()
{
    QTest::addColumn<InvoiceTextKind>("kind");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QStringList>("expected");

    // A negative balance puts a credit banner and a blank line above the usual title.
    QTest::newRow("credit") << InvoiceTextKind::Email << "INV"
                            << "-5.00"
                            << "N" << true << QStringList{"C R E D I T", " ", "I N V O I C E   A100", " "};
    // A printed invoice with duplicates on gets a banner directly above the title, with no blank
    // line between them.
    QTest::newRow("reprint, duplicate on")
        << InvoiceTextKind::Email << "INV"
        << "5.00"
        << "Y" << true << QStringList{"** Duplicate **", "I N V O I C E   A100", " "};
    // With duplicates off, a reprint looks like a first print; this clipboard row still starts
    // with its blank line.
    QTest::newRow("reprint, duplicate off") << InvoiceTextKind::Clipboard << "INV"
                                            << "5.00"
                                            << "Y" << false << QStringList{" ", "I N V O I C E A100", " "};
    // A quote title has no number, and a printed quote gets no duplicate banner even with the
    // setting on.
    QTest::newRow("quote never a duplicate") << InvoiceTextKind::Email << "QUO"
                                             << "5.00"
                                             << "Y" << true << QStringList{"Q U O T E", " "};
    // A negative balance marks a quote as a credit too; on the clipboard the leading blank line
    // comes before the banner.
    QTest::newRow("credit quote") << InvoiceTextKind::Clipboard << "QUO"
                                  << "-5.00"
                                  << "N" << true << QStringList{" ", "C R E D I T", " ", "Q U O T E", " "};
}

void TestInvoiceText::titleBlock()
{
    QFETCH(InvoiceTextKind, kind);
    QFETCH(QString, mode);
    QFETCH(QString, balance);
    QFETCH(QString, printed);
    QFETCH(bool, duplicate);
    QFETCH(QStringList, expected);
    // Both flags come from the row, so printed status and the duplicate setting are tested
    // together.
    FormSettings.printDuplicate = duplicate;
    m_header.balance = balance;
    m_header.printed = printed;
    const InvoiceText text = InvoiceTextOf(kind, source(mode));
    // Everything before the company name is the title block. If "Test Co" were missing, indexOf
    // would give -1 and mid would return the whole text, so the comparison would fail.
    QCOMPARE(text.lines.mid(0, text.lines.indexOf("Test Co")), expected);
}

void TestInvoiceText::itemLines_data()
{
    QTest::addColumn<InvoiceTextKind>("kind");
    QTest::addColumn<bool>("codes");
    QTest::addColumn<QStringList>("expected");

    // A one-character description is left out whole; the rows after it keep their numbers.
    QTest::newRow("e-mail") << InvoiceTextKind::Email << false
                            << QStringList{"*** Line Item Number: 1",
                                           "Quantity: 2.5",
                                           "Unit Cost: $1.00",
                                           "Taxable: N",
                                           "Extention: $2.50",
                                           "Description: Pears",
                                           " ",
                                           "Delivered Tuesday",
                                           " ",
                                           "*** Line Item Number: 4",
                                           "Quantity: 1,234.125",
                                           "Unit Cost: $1.00",
                                           "Taxable: Y",
                                           "Extention: $1,234.13",
                                           "Description: Nails",
                                           " ",
                                           "*** Line Item Number: 5",
                                           "Quantity: 3",
                                           "Description: Free sample",
                                           " "};
    // Turning codes on adds one Product Code line right after each numbered heading and changes
    // nothing else.
    QTest::newRow("e-mail, codes") << InvoiceTextKind::Email << true
                                   << QStringList{"*** Line Item Number: 1",
                                                  "Product Code: P",
                                                  "Quantity: 2.5",
                                                  "Unit Cost: $1.00",
                                                  "Taxable: N",
                                                  "Extention: $2.50",
                                                  "Description: Pears",
                                                  " ",
                                                  "Delivered Tuesday",
                                                  " ",
                                                  "*** Line Item Number: 4",
                                                  "Product Code: N",
                                                  "Quantity: 1,234.125",
                                                  "Unit Cost: $1.00",
                                                  "Taxable: Y",
                                                  "Extention: $1,234.13",
                                                  "Description: Nails",
                                                  " ",
                                                  "*** Line Item Number: 5",
                                                  "Product Code: F",
                                                  "Quantity: 3",
                                                  "Description: Free sample",
                                                  " "};
    // The clipboard matches the e-mail text for full rows but prints the quantity-only row without
    // heading or labels, so its list is shorter.
    QTest::newRow("clipboard") << InvoiceTextKind::Clipboard << false
                               << QStringList{"*** Line Item Number: 1",
                                              "Quantity: 2.5",
                                              "Unit Cost: $1.00",
                                              "Taxable: N",
                                              "Extention: $2.50",
                                              "Description: Pears",
                                              " ",
                                              "Delivered Tuesday",
                                              " ",
                                              "*** Line Item Number: 4",
                                              "Quantity: 1,234.125",
                                              "Unit Cost: $1.00",
                                              "Taxable: Y",
                                              "Extention: $1,234.13",
                                              "Description: Nails",
                                              " ",
                                              "Quantity: 3",
                                              "Free sample",
                                              " "};
}

void TestInvoiceText::itemLines()
{
    QFETCH(InvoiceTextKind, kind);
    QFETCH(bool, codes);
    QFETCH(QStringList, expected);
    // Overrides the Y that init set, so a false row really hides the codes.
    FormSettings.printProductCodes = codes;
    // Row three has a one-character description and is left out; the next row still prints as
    // number 4. Its quantity 1234.125 is printed grouped with all three decimals.
    m_details = {{"P", "2.5", "Pears", "1", "N", "2.50"},
                 {"", "", "Delivered Tuesday", "", "", ""},
                 {"X", "1", "X", "1", "N", "1.00"},
                 {"N", "1234.125", "Nails", "1.00", "Y", "1234.13"},
                 {"F", "3", "Free sample", "", "", ""}};
    const QStringList lines = InvoiceTextOf(kind, source()).lines;
    // Adding 2 skips the notes line and the one line that follows it, whether that line is a blank
    // line or a rule.
    const qsizetype from = lines.indexOf("Rush order") + 2;
    // Only as many lines as expected are compared, so the totals after the items do not take part.
    QCOMPARE(lines.mid(from, expected.size()), expected);
}

void TestInvoiceText::totalsAndNotes_data()
{
    QTest::addColumn<QString>("taxCaption");
    QTest::addColumn<QString>("taxRate");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("pdDate");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QStringList>("expected");

    // An empty caption and an empty rate leave out the tax line altogether, so Grand Total follows
    // Total directly.
    QTest::newRow("no tax line") << ""
                                 << ""
                                 << "0.00"
                                 << "" << false
                                 << QStringList{"Total: $1,236.00",
                                                "Grand Total: $1,359.60",
                                                "Paid Amount: $0.00",
                                                "Balance Due: $1,359.60",
                                                " ",
                                                "Thank you for your business   "};
    // A caption without a rate still prints the tax line, with no percentage in front of it.
    QTest::newRow("caption without a rate")
        << "VAT"
        << ""
        << "0.00"
        << "" << false
        << QStringList{"Total: $1,236.00",       "VAT $0.00", "Grand Total: $1,359.60",        "Paid Amount: $0.00",
                       "Balance Due: $1,359.60", " ",         "Thank you for your business   "};
    // A paid date adds its line between Grand Total and Paid Amount, and printable notes add a
    // line after Balance Due.
    QTest::newRow("paid, with notes") << ""
                                      << ""
                                      << "0.00"
                                      << "2024/03/20" << true
                                      << QStringList{"Total: $1,236.00",
                                                     "Grand Total: $1,359.60",
                                                     "Paid Date: 2024/03/20",
                                                     "Paid Amount: $0.00",
                                                     "Balance Due: $1,359.60",
                                                     "Notes: Call before delivery",
                                                     " ",
                                                     "Thank you for your business   "};
}

void TestInvoiceText::totalsAndNotes()
{
    QFETCH(QString, taxCaption);
    QFETCH(QString, taxRate);
    QFETCH(QString, tax);
    QFETCH(QString, pdDate);
    QFETCH(bool, notes);
    QFETCH(QStringList, expected);
    // With aging off the text ends at the thank-you line, so the slice taken from the first total
    // runs to the true end.
    FormSettings.customerAging = false;
    TaxCaption = taxCaption;
    m_header.taxRate = taxRate;
    m_header.tax = tax;
    m_header.pdDate = pdDate;
    // The notes text is always set; only this flag decides whether it is printed.
    m_customer.printNotes = notes;
    m_customer.notes = "Call before delivery";
    const QStringList lines = InvoiceTextOf(InvoiceTextKind::Email, source()).lines;
    // mid from the index of the first total to the end compares the whole tail; a missing total
    // would give -1 and compare the entire text.
    QCOMPARE(lines.mid(lines.indexOf("Total: $1,236.00")), expected);
}

void TestInvoiceText::shipToHiddenByItsFirstLine()
{
    // Only the first ship line is empty; the other three are filled, yet none of them may appear.
    m_header.ship = {"", "North Gate", "Bay 2", "Leeds"};
    const QStringList lines = InvoiceTextOf(InvoiceTextKind::Email, source()).lines;
    // Each ship line is checked on its own, so a partly hidden block would fail too.
    QVERIFY(!lines.contains("Ship To:") && !lines.contains("North Gate") && !lines.contains("Bay 2"));
    // The customer block ends at its blank line with no ship-to after it. Leeds appears here from
    // the customer address, which is why that line is checked through block and not by contains.
    QCOMPARE(block(lines, "Acme Ltd"), (QStringList{"Acme Ltd", "2 High Road", "Leeds"}));
}

void TestInvoiceText::clipboardGetsOnlyAWholeText()
{
    // The address field is stored with spaces around it, the same way as in
    // emailAddressAndItsNote.
    addCustomer(db(), "C1", "Acme Ltd", {{"CustAdd1", "2 High Road"}, {"CEmailAdd", " ap@acme.example "}});
    // A100 is a full invoice, A101 a quote with no lines, and A102 belongs to C9, which is not on
    // file. The test expects the ino index to visit them in that order.
    addDocument(db(), "A100", "I", "C1", {{"IvNet", "36.00"}, {"IvTot", "36.00"}, {"IvBalDue", "36.00"}});
    addLines(db(), "A100", {{"A", "3", "Apple", "12.00", "N", "36.00"}});
    addDocument(db(), "A101", "Q", "C1");
    addDocument(db(), "A102", "I", "C9");
    qvn::db::Table invs(&db(), "Invs");
    invs.setIndexName("ino");
    invs.open();
    // A marker text, so the test can tell whether the builder wrote the clipboard.
    QGuiApplication::clipboard()->setText("before");
    // autoOk closes the message boxes without a user, and messageTexts keeps their texts for the
    // checks at the end.
    DialogScript script;
    script.autoOk();

    invs.first();
    // Besides returning the text, the builder sets the document globals, which the DocNumber check
    // reads.
    std::optional<InvoiceText> text = BuildInvoiceClipboardText(invs);
    QVERIFY(text && text->complete);
    QCOMPARE(DocNumber, QStringLiteral("A100"));
    // The clipboard holds exactly the returned lines joined by newlines, with no trailing newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), text->lines.join('\n'));
    QVERIFY(QGuiApplication::clipboard()->text().contains("Description: Apple"));

    // A quote without lines: its head only, and nothing on the clipboard.
    QGuiApplication::clipboard()->setText("before");
    invs.next();
    text = BuildInvoiceClipboardText(invs);
    // A text without detail lines is returned but marked incomplete.
    QVERIFY(text && !text->complete);
    QCOMPARE(DocMode, QStringLiteral("QUO"));
    // The head ends at the rule that would open the item lines, and no totals follow it.
    QCOMPARE(text->lines.last(), QString(42, '-'));
    QVERIFY(!text->lines.contains("Total: $0.00"));
    // An incomplete text leaves the clipboard untouched.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // A customer no longer on file: no text.
    invs.next();
    // A missing customer gives no text at all, not an incomplete one.
    QVERIFY(!BuildInvoiceClipboardText(invs));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // One message per failed document, in order: the quote's missing lines first, then A102's
    // missing customer.
    QCOMPARE(script.messageTexts(), (QStringList{"Could not load detail lines", "Customer not found."}));
}

void TestInvoiceText::emailAddressAndItsNote()
{
    // The stored address has spaces around it; the check below expects them trimmed away.
    addCustomer(db(), "C1", "Acme Ltd", {{"CEmailAdd", " ap@acme.example "}});
    // C2 has no e-mail address, which triggers the blank-address message.
    addCustomer(db(), "C2", "Blank Ltd");
    addDocument(db(), "A100", "I", "C1");
    addLines(db(), "A100", {{"A", "3", "Apple", "12.00", "N", "36.00"}});
    addDocument(db(), "A101", "I", "C2");
    addLines(db(), "A101", {{"A", "3", "Apple", "12.00", "N", "36.00"}});
    qvn::db::Table invs(&db(), "Invs");
    invs.setIndexName("ino");
    invs.open();
    DialogScript script;
    script.autoOk();

    invs.first();
    // The context is set for each document along with moving the table, so the two must name the
    // same document.
    SetDocumentContext("A100", "I", "C1");
    // The second argument asks for the blank-address message. C1 has an address, so no message
    // appears either way.
    QVERIFY(BuildInvoiceEmailText(invs, true));
    QCOMPARE(DocEmailAddress, QStringLiteral("ap@acme.example"));
    invs.next();
    SetDocumentContext("A101", "I", "C2");
    // C2's address is blank, but with the message turned off the build succeeds and records
    // nothing.
    QVERIFY(BuildInvoiceEmailText(invs, false));
    // The blank address replaces A100's address, so no earlier value remains.
    QCOMPARE(DocEmailAddress, QString());
    QVERIFY(script.messageTexts().isEmpty());
    // In e-mail mode a blank address shows no message even when one is asked for.
    DocEmailMode = true;
    QVERIFY(BuildInvoiceEmailText(invs, true));
    QVERIFY(script.messageTexts().isEmpty());
    DocEmailMode = false;
    // Outside e-mail mode, with the message asked for, the blank address shows it once and the
    // build still succeeds.
    QVERIFY(BuildInvoiceEmailText(invs, true));
    QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kBlankEmailAddressText)});
    // A customer not on file leaves no address of an earlier document behind.
    DocEmailAddress = "earlier@example.com";
    // The context names C9 while the table still sits on A101, and the build fails.
    SetDocumentContext("A101", "I", "C9");
    QVERIFY(!BuildInvoiceEmailText(invs, true));
    // The failed build clears the address that was set above it.
    QCOMPARE(DocEmailAddress, QString());
}

// Builds the test executable with a QApplication, which the clipboard tests need.
QTEST_MAIN(TestInvoiceText)
#include "tst_invoicetext.moc"
