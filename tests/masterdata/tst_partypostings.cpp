// Storing customers and vendors: the number of a new one (drawn or typed, the user id letter, "B" when taken,
// refused when that is taken too; a drawn one named as its record would have held it when it is skipped), the fields as
// the editor hands them over, a changed one, the delete guard of documents on file, and the pick record, clipboard text
// and label row of the current one.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"

#include "invoicing/Numbering.h"
#include "masterdata/PartyPostings.h"
#include "platform/db/DbError.h"
#include "platform/db/Posting.h"
#include "shell/common/PostingErrors.h"
#include "shell/maintenance/DatabaseRepair.h"

#include <QSet>
#include <QtTest>

using namespace qvn::test;
using qvn::db::Table;

namespace {

// Every party here starts from NewPartyFields with "Net 30" as default terms, which
// newStoresTheBoxesAsTyped reads back as CPayTerms; only number and name are set.
PartyFields typed(const QString &number, const QString &name)
{
    PartyFields f = NewPartyFields(QStringLiteral("Net 30"));
    f.number = number;
    f.name = name;
    return f;
}

} // namespace

// init builds a fresh data folder, engine and database before each test, so the customer counter
// holds 1000 and no customer is on file at the start of each; the engine lets a test fail inserts
// into one named table or lose a commit's reply.
class TestPartyPostings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numberForNew_data();
    void numberForNew();
    void newWithADrawnNumber();
    void newStoresTheBoxesAsTyped();
    void newWithATakenNumber_data();
    void newWithATakenNumber();
    void aFailedNewLeavesTheDrawnNumberUsed();
    void aSkippedNumberIsNamedAsItsRecordWouldHoldIt_data();
    void aSkippedNumberIsNamedAsItsRecordWouldHoldIt();
    void anEmptiedCounterKeepsWhatWasTypedUntilRepaired_data();
    void anEmptiedCounterKeepsWhatWasTypedUntilRepaired();
    void editKeepsNumberAndBalances();
    void editOfACustomerDeletedMeanwhile();
    void documentsKeepACustomer_data();
    void documentsKeepACustomer();
    void deleteCurrent();
    void pickClipboardAndLabelRow();
    void readShowsABlankLimitAsZero();
    void vendorNewAndEdit();
    void purchaseOrdersKeepAVendor_data();
    void purchaseOrdersKeepAVendor();
    void vendorPickAndLabelRow();

private:
    std::unique_ptr<DataFolder> m_data;
    std::unique_ptr<FailingInsertEngine> m_engine;
    std::unique_ptr<qvn::db::Database> m_db;
    std::unique_ptr<Table> m_customers;
    std::unique_ptr<Table> m_counter;
};

void TestPartyPostings::init()
{
    m_data = std::make_unique<DataFolder>();
    m_engine = std::make_unique<FailingInsertEngine>(m_data->path());
    m_db = std::make_unique<qvn::db::Database>(m_engine.get());
    m_db->open();
    m_customers = std::make_unique<Table>(m_db.get(), QStringLiteral("Customer"));
    m_customers->open();
    // Not opened here; the tests hand it to AddParty as it is.
    m_counter = std::make_unique<Table>(m_db.get(), QStringLiteral("ccounter"));
}

// Released in reverse order of creation: each table was given the database's raw pointer and the
// database the engine's, so none may outlive what it points to.
void TestPartyPostings::cleanup()
{
    m_counter.reset();
    m_customers.reset();
    m_db.reset();
    m_engine.reset();
    m_data.reset();
}

// A new number is the base plus the user letter; if that is taken a "B" is added, and if that is
// taken too, or there is no room for it in the field's 8 characters, the number is refused. "77"
// gives "77A", then "77AB"; "1234567" gives the 8-character "1234567A", with no room for a "B".
void TestPartyPostings::numberForNew_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("number"); // empty: refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("free") << "1001" << QStringList{} << "1001A" << "";
    QTest::newRow("taken: B") << "77" << QStringList{"77A"} << "77AB" << "";
    QTest::newRow("with B taken too") << "77" << QStringList{"77A", "77AB"} << "" << "The customer numbers 77A and 77AB are both on file already. Enter a different customer number.";
    QTest::newRow("eight characters") << "1234567" << QStringList{} << "1234567A" << "";
    QTest::newRow("eight taken, no room for B") << "1234567" << QStringList{"1234567A"} << "" << "The customer number 1234567A is on file already. Enter a different customer number.";
    // "12345678" plus "A" is 9 characters, over the field, so it is refused before any lookup; the
    // message asks for 6 characters or fewer.
    QTest::newRow("too long for the field") << "12345678" << QStringList{} << "" << "The customer number 12345678A is longer than 8 characters. Enter a customer number of 6 characters or less.";
}

void TestPartyPostings::numberForNew()
{
    QFETCH(QString, base);
    QFETCH(QStringList, taken);
    QFETCH(QString, number);
    QFETCH(QString, refusal);
    // Answers from the row's list alone, so no database is read.
    const auto isTaken = [&](const QString &n) { return taken.contains(n); };
    try {
        QCOMPARE(NumberForNewParty(base, "A", isTaken, CustomerParty()), number);
        // Reached only when nothing was thrown, so a row expecting a refusal fails here; an
        // unexpected refusal fails the text comparison instead.
        QVERIFY(refusal.isEmpty());
    } catch (const PartyRefusal &r) {
        QCOMPARE(r.message().text, refusal);
        QCOMPARE(r.message().caption, QStringLiteral("Customer Number"));
    }
}

// An empty number draws the next one from ccounter: the counter holds 1000, 1001 is drawn and
// added as a new row, the letter makes "1001A", and the number box is given the number without the
// letter.
void TestPartyPostings::newWithADrawnNumber()
{
    PartyFields f = typed("", "Acme");
    QCOMPARE(AddParty(*m_customers, *m_counter, f, "A", CustomerParty()), QStringLiteral("1001A"));
    QCOMPARE(f.number, QStringLiteral("1001")); // shown in the number box
    QCOMPARE(columnOf(*m_db, "ccounter", "Ncnum"), (QStringList{"1000", "1001"}));
    QCOMPARE(m_customers->fieldByName("CustNo").asString(), QStringLiteral("1001A")); // the new one is current
    QVERIFY(!m_db->inTransaction());
}

void TestPartyPostings::newStoresTheBoxesAsTyped()
{
    // The number is trimmed, so " 42 " with letter "B" is stored as "42B", while the name keeps
    // its blanks; the "y" tax box is stored as "Y", the limit " 1,500.00 " as "1500.00", the hold
    // and note ticks as "Y" or "N", and the balance and every ageing column start at "0.00".
    PartyFields f = typed("  42 ", " Acme Tool ");
    f.shortName = "ATool";
    f.type = "Retail";
    f.taxExempt = "y";
    f.creditLimit = " 1,500.00 ";
    f.billing = {"1 Main St", "", "Springfield", ""};
    f.shipping = {"Dock 4", "", "", "Shelbyville"};
    f.phone1 = "555-0100";
    f.phone2 = "555-0101";
    f.sortCode = "WEST";
    f.email = "a@acme.com";
    f.notes = "Line one\r\nLine two";
    f.creditHold = true;
    f.notesOnStatements = true;
    AddParty(*m_customers, *m_counter, f, "B", CustomerParty());
    QCOMPARE(customerFields(*m_db, "42B", {"CustName", "CShortName", "CType",    "CTaxed",    "CCreditL",  "CPayTerms",
                                           "CustAdd1", "CustAdd3",   "CustShp1", "CustShp4",  "CustPh1",   "CustPh2",
                                           "MLSC",     "CEMailAdd",  "CNotes",   "CCredHold", "CE1",       "CE2",
                                           "CustBal",  "CAgeCur",    "CAge3060", "CAge6090",  "CAgeOver90"}),
             (QStringList{" Acme Tool ", "ATool",     "Retail",      "Y",          "1500.00",
                          "Net 30",      "1 Main St", "Springfield", "Dock 4",     "Shelbyville",
                          "555-0100",    "555-0101",  "WEST",        "a@acme.com", "Line one\r\nLine two",
                          "Y",           "N",         "Y",           "0.00",       "0.00",
                          "0.00",        "0.00",      "0.00"}));
    // A typed number draws nothing.
    QCOMPARE(columnOf(*m_db, "ccounter", "Ncnum"), QStringList{"1000"});
}

// A typed "77" meets 77A, or 77A and 77AB, already on file.
void TestPartyPostings::newWithATakenNumber_data()
{
    QTest::addColumn<QStringList>("onFile");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("77A on file") << QStringList{"77A"} << "77AB";
    QTest::newRow("77A and 77AB on file") << QStringList{"77A", "77AB"} << "";
}

void TestPartyPostings::newWithATakenNumber()
{
    QFETCH(QStringList, onFile);
    QFETCH(QString, stored);
    for (const QString &n : onFile)
        addCustomer(*m_db, n, "Other " + n);
    PartyFields f = typed("77", "Acme");
    try {
        QCOMPARE(AddParty(*m_customers, *m_counter, f, "A", CustomerParty()), stored);
    } catch (const PartyRefusal &) {
        QVERIFY(stored.isEmpty());
    }
    // One record more only when stored; a refusal adds none and leaves no transaction open.
    QCOMPARE(columnOf(*m_db, "Customer", "CustNo").size(), onFile.size() + (stored.isEmpty() ? 0 : 1));
    QVERIFY(!m_db->inTransaction());
}

// The draw survives a failed insert: 1001 stays used, no customer is stored, and the next new
// customer gets 1002A.
void TestPartyPostings::aFailedNewLeavesTheDrawnNumberUsed()
{
    m_engine->failInsertInto = "Customer";
    PartyFields f = typed("", "Acme");
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, AddParty(*m_customers, *m_counter, f, "A", CustomerParty()));
    QVERIFY(!m_db->inTransaction());
    QCOMPARE(m_customers->state(), Table::State::Browse); // the failed record is dropped, not left half-written
    QVERIFY(columnOf(*m_db, "Customer", "CustNo").isEmpty());
    QCOMPARE(columnOf(*m_db, "ccounter", "Ncnum"), (QStringList{"1000", "1001"}));
    m_engine->failInsertInto.clear();
    f = typed("", "Acme");
    QCOMPARE(AddParty(*m_customers, *m_counter, f, "A", CustomerParty()), QStringLiteral("1002A"));
}

void TestPartyPostings::aSkippedNumberIsNamedAsItsRecordWouldHoldIt_data()
{
    QTest::addColumn<QStringList>("onFile");
    QTest::addColumn<QString>("skipped");
    // With nothing on file the drawn 1001 would have been stored as 1001A; with 1001A on file it
    // would have become 1001AB, and that is the number the message names.
    QTest::newRow("the user id letter behind it") << QStringList{} << "1001A";
    QTest::newRow("a B behind a number on file") << QStringList{"1001A"} << "1001AB";
}

// The commit of a new customer with a drawn number never reaches the server: the number is skipped, and the message
// names it as the customer's record would have held it.
void TestPartyPostings::aSkippedNumberIsNamedAsItsRecordWouldHoldIt()
{
    QFETCH(QStringList, onFile);
    QFETCH(QString, skipped);
    for (const QString &n : onFile)
        addCustomer(*m_db, n, "Other " + n);
    // The commit is dropped before it reaches the server, so the error's outcome must be
    // NotStored.
    m_engine->loseCommitReply = LostCommitReply::BeforeCommit;
    PartyFields f = typed("", "Acme");
    try {
        AddParty(*m_customers, *m_counter, f, "A", CustomerParty());
        QFAIL("a commit that never reached the server was taken as stored");
    } catch (const qvn::db::DbError &e) {
        QCOMPARE(e.outcome(), qvn::db::DbError::Outcome::NotStored);
        QVERIFY2(e.message().endsWith(QLatin1Char(' ') + qvn::db::Posting::skippedNumberText(skipped)),
                 qPrintable(e.message()));
    }
}

void TestPartyPostings::editKeepsNumberAndBalances()
{
    // A blank stored limit, a balance and an ageing amount that the edit must keep.
    addCustomer(*m_db, "1001A", "Acme", {{"CustBal", "5.00"}, {"CAgeOver90", "1.00"}, {"CCreditL", ""}});
    // The typed number is ignored on edit; the record keeps the number passed to SaveEditedParty,
    // and the blank limit is stored as "0.00".
    PartyFields f = typed("changed", "Acme Ltd");
    f.creditLimit = "";
    QVERIFY(SaveEditedParty(*m_customers, "1001A", f, CustomerParty()));
    QCOMPARE(customerFields(*m_db, "1001A", {"CustNo", "CustName", "CCreditL", "CustBal", "CAgeOver90"}),
             (QStringList{"1001A", "Acme Ltd", "0.00", "5.00", "1.00"}));
    // After the save the table is left on its custno index.
    QCOMPARE(m_customers->indexName(), QStringLiteral("custno"));
    QVERIFY(!m_db->inTransaction());
}

void TestPartyPostings::editOfACustomerDeletedMeanwhile()
{
    addCustomer(*m_db, "1001A", "Acme");
    // A number no longer on file makes the save return false and adds no record.
    QVERIFY(!SaveEditedParty(*m_customers, "1002A", typed("", "Ghost"), CustomerParty()));
    QCOMPARE(columnOf(*m_db, "Customer", "CustName"), QStringList{"Acme"});
    QVERIFY(!m_db->inTransaction());
}

void TestPartyPostings::documentsKeepACustomer_data()
{
    // IvTran of a second document, for 1001A; every kind in the rows keeps the customer.
    QTest::addColumn<QString>("tran"); // empty: no document
    QTest::addColumn<bool>("kept");
    QTest::newRow("no documents") << "" << false;
    QTest::newRow("invoice") << "I" << true;
    QTest::newRow("quote only") << "Q" << true;
    QTest::newRow("repeat master only") << "R" << true;
    QTest::newRow("payment") << "X" << true;
    QTest::newRow("deposit") << "D" << true;
}

void TestPartyPostings::documentsKeepACustomer()
{
    QFETCH(QString, tran);
    QFETCH(bool, kept);
    addCustomer(*m_db, "1001A", "Acme");
    // An invoice of another customer is on file in every row, so the "no documents" row shows that
    // only 1001A's own documents count.
    addRecord(*m_db, "Invs", {{"IvNum", "A5"}, {"IvCustNo", "1002A"}, {"IvTran", "I"}});
    if (!tran.isEmpty())
        addRecord(*m_db, "Invs", {{"IvNum", "A6"}, {"IvCustNo", "1001A"}, {"IvTran", tran}});
    // The number is matched with its surrounding blanks trimmed.
    QCOMPARE(PartyHasDocuments(*m_db, " 1001A ", CustomerParty()), kept);
}

void TestPartyPostings::deleteCurrent()
{
    addCustomer(*m_db, "1001A", "Acme");
    addCustomer(*m_db, "1002A", "Baker");
    // After refresh, first makes 1001A current, as the remaining 1002A shows; only the current
    // record is deleted.
    m_customers->refresh();
    m_customers->first();
    DeleteCurrentParty(*m_customers);
    QCOMPARE(columnOf(*m_db, "Customer", "CustNo"), QStringList{"1002A"});
    QVERIFY(!m_db->inTransaction());
}

void TestPartyPostings::pickClipboardAndLabelRow()
{
    // Stored with a leading blank in the number and a 40-character name.
    addCustomer(*m_db, " 1001A", QString(40, 'N'),
                {{"CShortName", "Short"},
                 {"CCreditL", "500.00"},
                 {"CustPh1", "555-0100"},
                 {"MLSC", "WEST "},
                 {"CType", "Retail"},
                 {"CPayTerms", "Net 30"},
                 {"CCredHold", "Y"},
                 {"CTaxed", "Y"},
                 {"CustAdd1", "1 Main St"},
                 {"CustAdd3", "Springfield"},
                 {"CEMailAdd", "a@acme.com"}});
    m_customers->refresh();
    m_customers->first();
    const PartyPick p = PickOf(*m_customers, CustomerParty());
    // The pick trims the number, while the label row below keeps " 1001A" as stored; a customer's
    // name keeps all 40 characters.
    QCOMPARE(p.CustNo, QStringLiteral("1001A"));
    QCOMPARE(p.CustName, QString(40, 'N'));
    // MLSC keeps its trailing blank, and Taxable is the reverse of CTaxed: "Y" gives "N".
    QCOMPARE((QStringList{p.CShortName, p.CCreditL, p.CustPh1, p.MLSC, p.CType, p.CPayTerms, p.CreditHold, p.Taxable}),
             (QStringList{"Short", "500.00", "555-0100", "WEST ", "Retail", "Net 30", "Y", "N"}));
    // Name, four address lines with the blank ones kept as empty lines, phone and e-mail, joined
    // by CRLF.
    QCOMPARE(PartyClipboardText(*m_customers, CustomerParty()),
             QString(40, 'N') + "\r\n1 Main St\r\n\r\nSpringfield\r\n\r\n555-0100\r\na@acme.com");
    // Kind "C" marks a customer row.
    QCOMPARE(PartyLabelRow(*m_customers, CustomerParty()),
             (LabelRow{" 1001A", QString(40, 'N'), "WEST ", "Retail", "C"}));
}

void TestPartyPostings::readShowsABlankLimitAsZero()
{
    addCustomer(*m_db, "1001A", "Acme", {{"CCreditL", " "}, {"CE1", "Y"}, {"CE2", "y"}, {"CTaxed", "Y"}});
    m_customers->refresh();
    m_customers->first();
    const PartyFields f = ReadPartyFields(*m_customers, CustomerParty());
    // A stored " " reads back as "0.00".
    QCOMPARE(f.creditLimit, QStringLiteral("0.00"));
    QCOMPARE(f.number, QStringLiteral("1001A"));
    QCOMPARE(f.taxExempt, QStringLiteral("Y"));
    QVERIFY(f.notesOnInvoices);
    QVERIFY(!f.notesOnStatements); // only "Y" ticks a box
}

void TestPartyPostings::vendorNewAndEdit()
{
    // Vendors have their own table and counter, VenCount with the column nvnum.
    Table vendors(m_db.get(), QStringLiteral("Vendors"));
    vendors.open();
    Table counter(m_db.get(), QStringLiteral("VenCount"));
    PartyFields f = typed("", "Parts Supply");
    f.creditLimit = "999"; // no box of the vendor editor: vendors keep 0.00
    f.email = "p@parts.com";
    f.notesOnInvoices = true;
    f.notesOnStatements = true;
    QCOMPARE(AddParty(vendors, counter, f, "A", VendorParty()), QStringLiteral("1001A"));
    // The draw came from VenCount; the customer counter still holds only 1000.
    QCOMPARE(columnOf(*m_db, "VenCount", "nvnum"), (QStringList{"1000", "1001"}));
    QCOMPARE(columnOf(*m_db, "ccounter", "Ncnum"), QStringList{"1000"});
    const QStringList fields{"CustName", "CCreditL", "VEmailAdd", "CE1", "CE2", "CustBal", "CTaxed"};
    // A new vendor's CTaxed is "N", CE1 and CE2 follow the two ticks, and the e-mail goes to
    // VEmailAdd.
    QCOMPARE(vendorFields(*m_db, "1001A", fields),
             (QStringList{"Parts Supply", "0.00", "p@parts.com", "Y", "N", "0.00", "N"}));
    f = typed("77", "Other Parts");
    addVendor(*m_db, "77A", "Taken");
    // The same "B" rule as for customers; 77AB becomes the current record, which ReadPartyFields
    // reads next.
    QCOMPARE(AddParty(vendors, counter, f, "A", VendorParty()), QStringLiteral("77AB"));

    f = ReadPartyFields(vendors, VendorParty());
    QCOMPARE(f.email, QString()); // the current one is 77AB
    f.name = "Other Parts Ltd";
    QVERIFY(SaveEditedParty(vendors, "77AB", f, VendorParty()));
    QCOMPARE(vendorFields(*m_db, "77AB", {"CustName", "CCreditL"}), (QStringList{"Other Parts Ltd", "0.00"}));
    // After a vendor save the table is left on its vnum index.
    QCOMPARE(vendors.indexName(), QStringLiteral("vnum"));
    QVERIFY(!m_db->inTransaction());
}

void TestPartyPostings::purchaseOrdersKeepAVendor_data()
{
    QTest::addColumn<QString>("received"); // PORecDt of the vendor's order; "-": no order
    QTest::addColumn<bool>("kept");
    QTest::newRow("no purchase order") << "-" << false;
    QTest::newRow("open purchase order") << "" << true;
    QTest::newRow("received purchase order") << "2024/03/07" << true;
}

void TestPartyPostings::purchaseOrdersKeepAVendor()
{
    QFETCH(QString, received);
    QFETCH(bool, kept);
    addVendor(*m_db, "501A", "Parts Supply");
    // An invoice carrying the vendor's number does not keep the vendor; only a PORec row does,
    // open or received.
    addRecord(*m_db, "Invs", {{"IvNum", "A5"}, {"IvCustNo", "501A"}, {"IvTran", "I"}}); // a customer's number
    if (received != QLatin1String("-"))
        addRecord(*m_db, "PORec", {{"IvNum", "A7"}, {"IvCustNo", "501A"}, {"PORecDt", received}});
    // The trailing blank is trimmed before matching.
    QCOMPARE(PartyHasDocuments(*m_db, "501A ", VendorParty()), kept);
}

void TestPartyPostings::vendorPickAndLabelRow()
{
    addVendor(*m_db, "501A", QString(40, 'V'), {{"CTaxed", "N"}, {"CCredHold", "Y"}, {"VEmailAdd", "p@parts.com"}});
    Table vendors(m_db.get(), QStringLiteral("Vendors"));
    vendors.open();
    const PartyPick p = PickOf(vendors, VendorParty());
    // In the pick a vendor's name is cut to 35 characters, where a customer's keeps 40.
    QCOMPARE(p.CustName, QString(35, 'V'));
    // Taxable reverses CTaxed for vendors too: "N" gives "Y".
    QCOMPARE(p.Taxable, QStringLiteral("Y"));
    QCOMPARE(p.CreditHold, QStringLiteral("Y"));
    QVERIFY(PartyClipboardText(vendors, VendorParty()).endsWith("\r\np@parts.com"));
    QCOMPARE(PartyLabelRow(vendors, VendorParty()).kind, QStringLiteral("V"));
}

void TestPartyPostings::anEmptiedCounterKeepsWhatWasTypedUntilRepaired_data()
{
    QTest::addColumn<QString>("holds"); // empty: the counter table emptied
    QTest::newRow("emptied") << QString();
    // A counter row whose value is not a number.
    QTest::newRow("no number") << QStringLiteral("abc");
}

void TestPartyPostings::anEmptiedCounterKeepsWhatWasTypedUntilRepaired()
{
    QFETCH(QString, holds);
    PartyFields first = typed("", "Acme");
    // The first draw uses 1001, which the repair must find in use.
    QCOMPARE(AddParty(*m_customers, *m_counter, first, "A", CustomerParty()), QStringLiteral("1001A"));
    m_counter->emptyTable();
    if (!holds.isEmpty()) {
        m_counter->append();
        m_counter->fieldByName(QStringLiteral("Ncnum")).setAsString(holds);
        m_counter->post();
    }
    PartyFields f = typed("", "Bolt Ltd");
    try {
        // The draw cannot use the counter, so the add throws before anything is stored.
        AddParty(*m_customers, *m_counter, f, "A", CustomerParty());
        QFAIL("a number was drawn from a counter without one");
    } catch (const qvn::db::DbError &e) {
        // The table and what to do are named; nothing was stored, so the editor keeps what was typed.
        QCOMPARE(e.message(), CounterUnusableText(QStringLiteral("ccounter")));
        QVERIFY(e.message().contains(QLatin1String("ccounter")));
        QVERIFY(e.message().contains(QLatin1String("Rebuild Data Files")));
        QVERIFY(KeepsTyped(e));
    }
    // Only the first customer is on file after the refused add.
    QCOMPARE(columnOf(*m_db, QStringLiteral("Customer"), QStringLiteral("CustName")), QStringList{"Acme"});
    // Repaired from the highest number in use, the counter gives the next free one.
    m_counter->close();
    // The next line checks that index 1 is ccounter's entry.
    const CounterTable &customers = CounterTables().at(1);
    QCOMPARE(QString::fromLatin1(customers.table), QStringLiteral("ccounter"));
    // The repair returns 1001, the highest number in use, taken from 1001A, so the next draw is
    // 1002 and the customer refused above is stored with the same fields as 1002A.
    QCOMPARE(CompactCounter(*m_db, customers), QStringLiteral("1001"));
    QCOMPARE(AddParty(*m_customers, *m_counter, f, "A", CustomerParty()), QStringLiteral("1002A"));
}

// Postings need no widgets, so no GUI application is started.
QTEST_GUILESS_MAIN(TestPartyPostings)
#include "tst_partypostings.moc"
