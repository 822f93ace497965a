// The customer and vendor editors' checks on OK, in their order, with the boxes they fill, and the short-name
// rule.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"

#include "masterdata/PartyEntry.h"

#include <QtTest>

using namespace qvn::test;

// Runs without a GUI against one database that initTestCase fills once, so every row of the three
// data-driven tests sees the same three customers and two vendors; a row that needs another record
// on file has to have it added there.
class TestPartyEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shortName_data();
    void shortName();
    void checks_data();
    void checks();
    void vendorChecks_data();
    void vendorChecks();

private:
    std::unique_ptr<DataFolder> m_data;
    std::unique_ptr<qvn::db::Database> m_db;
};

void TestPartyEntry::initTestCase()
{
    m_data = std::make_unique<DataFolder>();
    m_db = std::make_unique<qvn::db::Database>(m_data->engine());
    m_db->open();
    // A typed "77" with user letter "A" becomes "77A", so this record makes the row "typed number
    // on file with the letter" refused; its name, matched whatever the case, is the one the "name
    // on file" rows reuse.
    addCustomer(*m_db, "77A", "Acme Tool Supply");
    // The record the customer edit rows change under editNo "1001A"; its name is also the one the
    // vendor row "customer name is no vendor name" must not find.
    addCustomer(*m_db, "1001A", "Smith");
    // Stored in lower case while its edit row passes editNo "55B", so the record's own name is
    // still exempt when the two numbers differ only in case.
    addCustomer(*m_db, "55b", "Lower Case Co");
    // Shares its name with customer 77A; a typed "88" with letter "A" meets this record.
    addVendor(*m_db, "88A", "Acme Tool Supply");
    // Lower-case vendor number, edited in its row under the upper-case editNo "1001A".
    addVendor(*m_db, "1001a", "Lower Case Parts");
}

// The rows fit one rule: the first letter of the name, then everything after its first blank, cut
// to 10 characters; a name with no blank, or starting with one, is only cut to 10. "Acme Tool
// Supply" gives "A" + "Tool Supply", cut to "ATool Supp".
void TestPartyEntry::shortName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortName");
    QTest::newRow("three words") << "Acme Tool Supply" << "ATool Supp";
    QTest::newRow("one word") << "Smith" << "Smith";
    QTest::newRow("one long word") << "Abcdefghijklmno" << "Abcdefghij";
    QTest::newRow("two words") << "Bo Li" << "BLi";
    // The word after the first blank is empty, so the second blank stays: "A" + " Parts".
    QTest::newRow("two blanks") << "Acme  Parts" << "A Parts";
    // The blank is the first character, so there is no first letter to take and the name comes
    // back whole, leading blank included.
    QTest::newRow("not trimmed first") << " Lead Co" << " Lead Co";
    QTest::newRow("empty") << "" << "";
}

void TestPartyEntry::shortName()
{
    QFETCH(QString, name);
    QFETCH(QString, shortName);
    QCOMPARE(ShortNameFromName(name), shortName);
}

// Each row fills a PartyFields, runs the customer check once and compares the refusal and three
// fields afterwards, because the check writes defaults into the fields it is given. The rows fix
// the order: the credit limit comes first ("limit not a number" is refused for the limit though
// the name is blank, leaving short name and tax box untouched); a blank tax box becomes "N" before
// the name check; the short name is filled after the blank-name check but before the e-mail,
// number and duplicate-name checks.
void TestPartyEntry::checks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("enabled"); // the number box: a new customer
    // "0" on the new rows; on edit rows the number of the record being edited, whose own name the
    // duplicate check passes over.
    QTest::addColumn<QString>("editNo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("te");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("caption"); // of the refusal; empty: accepted
    // Object name of the box given the focus on a refusal; empty when accepted.
    QTest::addColumn<QString>("focus");
    // This and the next two columns are what the check leaves in the fields it was given.
    QTest::addColumn<QString>("shortAfter");
    QTest::addColumn<QString>("limitAfter");
    QTest::addColumn<QString>("teAfter");

    // A blank limit becomes "0.00", a blank tax box "N", and the short name is built from "Jones
    // Bros" as "J" + "Bros".
    QTest::newRow("new, blanks filled") << "" << true << "0" << "Jones Bros" << "" << " " << "" << "" << "" << "" << "JBros" << "0.00" << "N";
    // A limit is refused only when it is not a number: "-50" stays as typed, and a typed "0" on
    // other rows is not rewritten as "0.00".
    QTest::newRow("negative limit") << "" << true << "0" << "Jones" << "" << "-50" << "Y" << "" << "" << "" << "Jones" << "-50" << "Y";
    QTest::newRow("typed short name kept") << "" << true << "0" << "Jones" << "JJ" << "100.00" << "N" << "" << "" << "" << "JJ" << "100.00" << "N";
    // A thousands comma is refused, and the refusal comes before the short name is filled.
    QTest::newRow("limit with a comma") << "" << true << "0" << "Jones" << "" << "1,000.00" << "N" << "" << "Invalid Credit Limit" << "CLimit" << "" << "1,000.00" << "N";
    QTest::newRow("limit not a number") << "" << true << "0" << "" << "" << "abc" << "" << "" << "Invalid Credit Limit" << "CLimit" << "" << "abc" << "";
    QTest::newRow("no name") << "" << true << "0" << "   " << "" << "0" << "" << "" << "Customer Name" << "CName" << "" << "0" << "N";
    QTest::newRow("e-mail without a full stop") << "" << true << "0" << "Jones" << "" << "0" << "N" << "jo@example" << "Customer E-Mail Address" << "EMadd" << "Jones" << "0" << "N";
    QTest::newRow("e-mail without an at sign") << "" << true << "0" << "Jones" << "" << "0" << "N" << "jo.example.com" << "Customer E-Mail Address" << "EMadd" << "Jones" << "0" << "N";
    QTest::newRow("two addresses with a semicolon") << "" << true << "0" << "Jones" << "" << "0" << "N" << "a@b.com;c@d.com" << "" << "" << "Jones" << "0" << "N";
    // Only a semicolon may separate two addresses; a comma gets its own caption.
    QTest::newRow("two addresses with a comma") << "" << true << "0" << "Jones" << "" << "0" << "N" << "a@b.com,c@d.com" << "Invalid e-mail address." << "EMadd" << "Jones" << "0" << "N";
    QTest::newRow("typed number on file with the letter") << "77" << true << "0" << "Jones" << "" << "0" << "N" << "" << "Customer Number" << "CNo" << "Jones" << "0" << "N";
    // Length is measured on what was typed, before the letter is added: 7 characters refused, 6
    // accepted.
    QTest::newRow("typed number of 7 characters") << "1234567" << true << "0" << "Jones" << "" << "0" << "N" << "" << "Customer Number" << "CNo" << "Jones" << "0" << "N";
    QTest::newRow("typed number of 6 characters") << "123456" << true << "0" << "Jones" << "" << "0" << "N" << "" << "" << "" << "Jones" << "0" << "N";
    // The name matches "Acme Tool Supply" in spite of case, and the short name was already filled
    // from it when the refusal came.
    QTest::newRow("new with a name on file") << "" << true << "0" << "acme tool supply" << "" << "0" << "N" << "" << "Customer Name Exists" << "CName" << "atool supp" << "0" << "N";
    QTest::newRow("edit keeps its own name") << "1001A" << false << "1001A" << "Smith" << "Smith" << "0" << "N" << "" << "" << "" << "Smith" << "0" << "N";
    // With the number box disabled the length rule is not applied, so an 8-character number
    // passes.
    QTest::newRow("edit of a long number") << "1234567A" << false << "1234567A" << "Jones" << "Jones" << "0" << "N" << "" << "" << "" << "Jones" << "0" << "N";
    // Another customer's name is refused on edit as well; the typed short name is kept.
    QTest::newRow("edit to another's name") << "1001A" << false << "1001A" << "Acme Tool Supply" << "ATool" << "0" << "N" << "" << "Customer Name Exists" << "CName" << "ATool" << "0" << "N";
    QTest::newRow("edit of a lower-case number") << "55b" << false << "55B" << "Lower Case Co" << "LCase" << "0" << "N" << "" << "" << "" << "LCase" << "0" << "N";
}

void TestPartyEntry::checks()
{
    QFETCH(QString, number);
    QFETCH(bool, enabled);
    QFETCH(QString, editNo);
    QFETCH(QString, name);
    QFETCH(QString, shortName);
    QFETCH(QString, limit);
    QFETCH(QString, te);
    QFETCH(QString, email);
    QFETCH(QString, caption);
    QFETCH(QString, focus);
    QFETCH(QString, shortAfter);
    QFETCH(QString, limitAfter);
    QFETCH(QString, teAfter);

    PartyFields f;
    f.number = number;
    f.name = name;
    f.shortName = shortName;
    f.creditLimit = limit;
    f.taxExempt = te;
    f.email = email;
    // "A" is the user id letter added to a typed number.
    const std::optional<EntryRefusal> refusal = CheckPartyEntry(f, enabled, editNo, "A", *m_db, CustomerParty());
    QCOMPARE(refusal ? refusal->message.caption : QString(), caption);
    QCOMPARE(refusal ? refusal->focus : QString(), focus);
    QCOMPARE(f.shortName, shortAfter);
    QCOMPARE(f.creditLimit, limitAfter);
    QCOMPARE(f.taxExempt, teAfter);
    // The message text is compared only for the length refusal; the other rows compare caption and
    // focus alone.
    if (caption == QLatin1String("Customer Number") && number.size() > 6)
        QCOMPARE(refusal->message.text,
                 QStringLiteral("Please enter a customer number that is 6 characters or less in length."));
}

// Vendor rows compare the refusal's text as well, with vendor wording, and show that only vendor
// records count as on file.
void TestPartyEntry::vendorChecks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("enabled"); // the number box: a new vendor
    QTest::addColumn<QString>("editNo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("text"); // of the refusal; empty: accepted
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus");

    QTest::newRow("new, no credit limit to check") << "" << true << "0" << "Jones Parts" << "" << "" << "" << "";
    // A name of one blank counts as none.
    QTest::newRow("no name") << "" << true << "0" << " " << "" << "You need a vendor name." << "Vendor Name" << "CName";
    QTest::newRow("e-mail without a full stop") << "" << true << "0" << "Jones" << "jo@example" << "Invalid email address. The vendor e-mail address is not a valid email address." << "Vendor E-Mail Address" << "EMadd";
    QTest::newRow("two addresses with a comma") << "" << true << "0" << "Jones" << "a@b.com,c@d.com" << "Do not use a comma in the email address. If you are trying to enter 2 email addresses then use a " "SEMI-COLON ( ; ) to seperate them." << "Invalid e-mail address." << "EMadd";
    QTest::newRow("typed number on file with the letter") << "88" << true << "0" << "Jones" << "" << "That vendor number already exists. You will need to use a different number." << "Vendor Number" << "CNo";
    QTest::newRow("typed number of 7 characters") << "1234567" << true << "0" << "Jones" << "" << "Please enter a vendor number that is 6 characters or less in length." << "Vendor Number" << "CNo";
    QTest::newRow("new with a name on file") << "" << true << "0" << "ACME TOOL SUPPLY" << "" << "This vendor name already exists." << "Vendor Name Exists" << "CName";
    QTest::newRow("customer name is no vendor name") << "" << true << "0" << "Smith" << "" << "" << "" << "";
    // The stored number is lower case and editNo upper case; the record's own name is still
    // exempt.
    QTest::newRow("edit of a vendor of a lower-case user letter") << "1001a" << false << "1001A" << "Lower Case Parts" << "" << "" << "" << "";
}

void TestPartyEntry::vendorChecks()
{
    QFETCH(QString, number);
    QFETCH(bool, enabled);
    QFETCH(QString, editNo);
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(QString, focus);

    PartyFields f;
    f.number = number;
    f.name = name;
    f.email = email;
    f.creditLimit = QStringLiteral("abc"); // vendors have no credit limit box: nothing to refuse
    const std::optional<EntryRefusal> refusal = CheckPartyEntry(f, enabled, editNo, "A", *m_db, VendorParty());
    QCOMPARE(refusal ? refusal->message.text : QString(), text);
    QCOMPARE(refusal ? refusal->message.caption : QString(), caption);
    QCOMPARE(refusal ? refusal->focus : QString(), focus);
    // A blank tax box becomes "N" for vendors too, on every row.
    QCOMPARE(f.taxExempt, QStringLiteral("N"));
}

// The checks need no widgets, so no GUI application is started.
QTEST_GUILESS_MAIN(TestPartyEntry)
#include "tst_partyentry.moc"
